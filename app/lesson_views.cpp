// The views for a lesson: how the batches, the texture coordinates and the normals are drawn,
// and the GL calls a frame makes.
#include "app/frmMain.h"
#include "platform/files.h"
#include "render/text_panel.h"

namespace {

// T goes from the textures to the coordinates, to the checker and back.
SceneLook nextTexCoordLook(SceneLook look) {
  if (look == SceneLook::TexCoords) return SceneLook::Checker;
  if (look == SceneLook::Checker) return SceneLook::Textured;
  return SceneLook::TexCoords;
}

std::string listingText(const std::vector<std::string>& listing) {
  std::string text;
  for (const std::string& line : listing) text += line + "\n";
  return text;
}

}  // namespace

void frmMain::switchView(int keyCode) {
  if (keyCode == kKeyB)
    view.look = view.look == SceneLook::Batches ? SceneLook::Textured : SceneLook::Batches;
  if (keyCode == kKeyT) view.look = nextTexCoordLook(view.look);
  if (keyCode == kKeyN) view.normalsShown = !view.normalsShown;
  if (keyCode == kKeyC) view.callsShown = !view.callsShown;
}

void frmMain::drawCalls() {
  if (!view.callsShown || !fpsFontReady) return;
  int width = 0, height = 0;
  backend->clientSize(window, width, height);
  std::vector<PanelRow> rows;
  for (const std::string& line : listingThatFits(foldCalls(frameCalls), panelRowsThatFit(height)))
    rows.push_back({line, ""});
  drawPanel(rows, PanelCorner::kTopRight);
}

void frmMain::writeTrace() {
  const std::string text = listingText(foldCalls(frameCalls));
  std::string error;
  if (!platform::replaceFile(traceFile, text.data(), text.size(), &error))
    writeLog("Trace(" + traceFile + "): " + error);
  traceFile.clear();
}
