/*
 * Wraps the dynamic loader, turning each failure into null and a message.
 */
#include "platform/module.h"

#include <dlfcn.h>

namespace platform {

void* openModule(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) error = ::dlerror();
  return module;
}

void* moduleSymbol(void* module, const char* name, std::string& error) {
  ::dlerror();
  void* symbol = ::dlsym(module, name);
  if (!symbol) error = std::string(name) + " not found in the importer module";
  return symbol;
}

}  // namespace platform
