// How many cores this process may run on, for splitting work over threads.
#pragma once

namespace platform {

// The cores in the process's affinity mask (what taskset or a container allows), at most the
// machine's hardware threads; at least 1.
int usableCores();

}  // namespace platform
