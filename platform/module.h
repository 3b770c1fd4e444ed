// Shared modules loaded at run time.
#pragma once

#include <string>

namespace platform {

// Loads the module at `path` for the rest of the run; null with the reason in `error`.
void* openModule(const std::string& path, std::string& error);

// The address of `name` in `module`; null with the reason in `error`.
void* moduleSymbol(void* module, const char* name, std::string& error);

}  // namespace platform
