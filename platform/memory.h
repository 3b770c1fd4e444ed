// How much memory the machine has, for refusing scenes it cannot hold before allocating them.
#pragma once

#include <cstdint>

namespace platform {

// Physical memory in bytes; 0 when it cannot be found.
uint64_t physicalMemoryBytes();

}  // namespace platform
