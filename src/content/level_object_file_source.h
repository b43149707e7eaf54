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
// "place X,Y,Z[,H]" (an upright 4x4 placement matrix at the point, 64 bytes,
// turned by the heading H in degrees: 0 faces +z, 90 faces +x),
// "vehicle_physics NAME" (the 272-byte physics block of a sample vehicle:
// "jeep"), "zeros N" (N zero bytes), "pad N" (zeros up to N bytes) and "at OFFSET"
// followed by one field (written at that payload offset).
//
// The unit records are checked against one another: two units ('SLDR',
// 'CIVL', 'VHCL') of one entity id, a script group ('GRPD') naming an
// entity id no unit has, and a soldier or civilian whose spawn node is a
// waypoint path ('MPAT') without points are refused.
#include <cstdint>
#include <string>
#include <vector>

// The level object file the text describes; false with a reason naming the
// line when the text is malformed or its unit records are refused.
bool BuildLevelObjectFileFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);
