// Inputs on which assimp 5.2 loops until memory runs out rather than failing, found by fuzzing;
// they are refused before assimp sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of the start of a file enough to tell whether the checks below apply to it.
inline constexpr size_t kTrapSniffBytes = 65536;

// True when assimp would read `head` (the start of a file) as COLLADA.
bool looksLikeCollada(const uint8_t* head, size_t size);

// Why assimp cannot be given this COLLADA document; empty when it can. An index list (<p>,
// <h>, <v>, <vcount>) holding anything but digits and spaces makes its reader repeat the
// index it stopped at for ever.
std::string colladaTrap(const uint8_t* data, size_t size);

// Why assimp cannot be given a file that starts with `head` and is `fileSize` bytes long;
// empty when it can. A PLY or OFF header that claims more records than the file's bytes can
// hold makes assimp make room for all of them and read on for minutes; a PLY header with no
// end_header, or a control character in a header line, makes it read for ever, and a property
// of a type outside the format's list makes it abort on a binary body; a binary glTF whose
// first chunk is longer than the file makes it make room for gigabytes. Header lines assimp
// merely skips (any it does not know) are no reason.
std::string headerTrap(const uint8_t* head, size_t headSize, int64_t fileSize);

// True when `head` starts an OFF file (OFF, COFF, NOFF, STOFF).
bool looksLikeOff(const uint8_t* head, size_t size);

// Why assimp cannot be given this OFF file; empty when it can. A face whose corner is not one
// of the file's vertices makes assimp's reader read past its vertex array, and a face of no
// corners past its face array.
std::string offTrap(const uint8_t* data, size_t size);
