// The importer as a module the viewer loads only when it opens a model file, so that the
// default start never pays for assimp.
#pragma once

#include "import/model_import.h"

// The module's file, in the program folder.
inline constexpr const char* kImportModuleFile = "texcoord-import.so";

// Raised whenever ImportResult or ImportOptions change shape, so an old module is refused.
inline constexpr int kImportModuleAbi = 4;

// The module's entry points, by name.
inline constexpr const char* kImportAbiSymbol = "texcoordImportAbi";
inline constexpr const char* kImportModelSymbol = "texcoordImportModel";

using ImportAbiFunction = int (*)();
// Imports the model at `path` into `result` as `options` say, followed and stopped through
// `control` (null: neither).
using ImportModelFunction = void (*)(const char* path, const ImportOptions* options,
                                     const ImportControl* control, ImportResult* result);
