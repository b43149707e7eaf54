#pragma once
// The level package's table of navigation outlines: the footprints that
// placed objects (props, buildings, vehicles) turn into obstacle regions.
//
// In the package image the table is an array of 12-byte entries {u32 key,
// i32 edge count, 32-bit pointer to the edges}, the pointer a relocated image
// offset; an edge is 36 bytes {first point (3 floats), second point (3
// floats), float height value, u32 flags, u32 cell id}, little-endian. An
// outline's corners turn the same way as a floor region's; the obstacle cells
// made from it run the other way (A is an edge's second point).
//
// Installing the table checks every entry against the image (an edge count of
// 0 to 255, the edges inside the image) and keeps a native table whose edge
// addresses point into the image; a damaged table is refused whole. The
// level teardown (CNavWorld::Reset) forgets it.
#include <cstdint>
#include <string>

#include "core/math/math_types.h"

class PackageImage;

inline constexpr uint32_t kNavOutlineEntryBytes = 12;
inline constexpr uint32_t kNavOutlineEdgeBytes = 36;
inline constexpr int32_t kNavOutlineMaxEdges = 255;

struct NavOutline {
  uint32_t key = 0;
  int32_t count = 0;
  const uint8_t* edges = nullptr;  // count x 36 bytes
};

struct NavOutlineEdge {
  Vector3 first;
  Vector3 second;
  float heightValue;
  uint32_t flags;
  uint32_t cellId;
};

// Edge `index` (0 to count - 1) of an outline, read field by field.
NavOutlineEdge NavOutlineEdgeAt(const NavOutline& outline, int index);

// Installs the table of `count` entries at `tableOffset` of the image. False,
// with the reason logged and an empty table, when an entry does not check.
bool SetNavOutlines(const PackageImage& image, uint32_t tableOffset, int32_t count);
// Installs a table given as native entries (copied; the edges are not). False,
// installing nothing, when an entry has an edge count outside 0 to 255 or no
// edges for its count.
bool SetNavOutlines(const NavOutline* entries, int32_t count);
void ClearNavOutlines();
int NavOutlineCount();
// The first entry whose key equals the argument, or null.
const NavOutline* FindNavOutline(uint32_t key);
// The entry at the index, or null outside the table.
const NavOutline* NavOutlineAt(int index);

// The obstacle cell flags of an outline edge's flags: the bits of 0x33FF kept
// and the end marks exchanged with the ends (0x400 and 0x800, else 0x4000 and
// 0x8000).
uint16_t ConvertOutlineEdgeFlags(uint32_t flags);
