// A clause of ours after a reason from elsewhere reads as one sentence: the reason's final full
// stop goes, nothing else of it does.
#include <gtest/gtest.h>

#include "app/messages.h"
#include "import/model_import.h"
#include "tests/support/model_files.h"

TEST(Messages, OurClauseReplacesTheFinalFullStopOnly) {
  const struct {
    const char* text;
    const char* joined;
  } cases[] = {
      {"m.obj: OBJ-file is too small.", "m.obj: OBJ-file is too small; the scene shown stays"},
      {"m.obj: no faces to import", "m.obj: no faces to import; the scene shown stays"},
      {"a.ply: bad header. ", "a.ply: bad header; the scene shown stays"},
      {"a.x: unexpected end of file...", "a.x: unexpected end of file...; the scene shown stays"},
      {"v1.2: version 1.2", "v1.2: version 1.2; the scene shown stays"},
      {"s.fbx: \"name.\"", "s.fbx: \"name.\"; the scene shown stays"},
      {".", "the scene shown stays"},
      {"", "the scene shown stays"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thenClause(c.text, "the scene shown stays"), c.joined) << '"' << c.text << '"';
}

// The importer's own reasons end in a full stop; ours never doubles it.
TEST(Messages, TheImportersReasonAndOursMakeOneSentence) {
  TempDir dir;
  writeText(dir, "mm.obj", "v 1 2 3\n");
  const ImportResult s = importModel(dir.file("mm.obj"), {});
  ASSERT_FALSE(s.ok);
  const std::string line = thenClause(s.error, "the scene shown stays");
  EXPECT_EQ(line.find(".;"), std::string::npos) << line;
  EXPECT_NE(line.find("too small; the scene shown stays"), std::string::npos) << line;
}
