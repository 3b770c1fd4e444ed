// The entry points of texcoord-import.so.
#include "import/import_module.h"

extern "C" {

// Answers from this module's own build of the constant, so a mismatch with the caller's value
// shows.
__attribute__((visibility("default"))) int texcoordImportAbi() {
  return kImportModuleAbi;
}

// Assigns over `*result`, which must already be constructed; a null `control` becomes a default
// one.
__attribute__((visibility("default"))) void texcoordImportModel(const char* path,
                                                                const ImportOptions* options,
                                                                const ImportControl* control,
                                                                ImportResult* result) {
  *result = importModel(path, *options, control ? *control : ImportControl{});
}

}  // extern "C"
