// Keys as Windows virtual-key codes, the codes the key table is indexed by.
#pragma once

// The key table: one slot per virtual-key code.
inline constexpr int kKeySlots = 256;

namespace platform {

// Windows virtual-key code (0-255) for an FLTK key (Fl::event_key()), or -1 for a key
// that has none. Letters map to their capitals whatever the Shift state.
int virtualKeyFromFltk(int fltkKey);

}  // namespace platform
