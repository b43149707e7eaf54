#pragma once
// A text form of level object files for the data tools. One instruction a
// line; blank lines and lines starting with '#' are skipped:
//
//   name TEXT                 a name of the header
//   chunk TAG FIELD...        a chunk; its payload is the fields in order
//
// Fields: "u32 N" (decimal or 0x hexadecimal), "i32 N" (signed), "u16 N",
// "f32 X", "u8 N", "count8 N" (a signed 8-bit count in a 4-byte slot),
// "hash TEXT" (CrcString of the text), "text TEXT" (the text and a 0 byte),
// "place X,Y,Z" (an upright 4x4 placement matrix at the point, 64 bytes),
// "zeros N" (N zero bytes), "pad N" (zeros up to N bytes) and "at OFFSET"
// followed by one field (written at that payload offset).
#include <cstdint>
#include <string>
#include <vector>

// The level object file the text describes; false with a reason naming the
// line when the text is malformed.
bool BuildLevelObjectFileFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);
