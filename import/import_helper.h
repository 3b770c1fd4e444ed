// The helper program the import runs in, as its parent and it both see it: its command line,
// the descriptors it is handed, its bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/model_import.h"
#include "platform/child_process.h"

// The sealed file holding the model's bytes (for an import from memory), and the pieces of the
// shared file the helper leaves its result in (kResultPieces of them, from kHelperResult on),
// as the helper's descriptors. Its messages go to platform::kChildMessages.
inline constexpr int kHelperInput = 4;
inline constexpr int kHelperResult = 5;

// The first argument: what the second names.
inline constexpr const char* kHelperFromFile = "file";      // the model's path
inline constexpr const char* kHelperFromMemory = "memory";  // the name of the bytes handed in

// The options as arguments after the first two, and back; false with why for arguments that
// are not of them.
void appendHelperOptions(const ImportOptions& options, std::vector<std::string>& args);
bool parseHelperOptions(const std::vector<std::string>& args, ImportOptions& options,
                        std::string& error);

// The bounds of an import of a model of `storedBytes` (the bytes a file really holds, never a
// sparse length): the address space beyond the helper's own start (the options' budget, or one
// from the size), CPU time growing with the size up to a ceiling, and twice that of wall time.
platform::ChildLimits importLimits(int64_t storedBytes, const ImportOptions& options);
