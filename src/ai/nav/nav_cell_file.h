#pragma once
// The level's navigation file "level.cell" (little-endian, read field by
// field):
//
//   0     4        magic "CEL" and a 0 byte
//   4     2        signed region count R
//   6     2        signed total cell count C
//   8     38 x R   region records: name (32 bytes, ending with a 0 byte),
//                  signed 16-bit flags, float height
//   then, per region in order: a signed 8-bit cell count n (a negative count
//   counts as 0) and n cell records of 24 bytes: signed 16-bit neighbour
//   region number (-1 none), 16-bit flags, float height value, A.x, A.z,
//   B.x, B.z.
//
// One reader serves the game's loader, the data tool and the dump: it refuses
// a file whose records do not hold together (counts adding up past C, a
// neighbour number of R or more, a negative R or C, a file ending inside a
// record), and a check reports what a sound level must also keep to: convex
// regions wound so that cross(B - A, P - A) >= 0 inside, at least three cells
// and at most 127 a region, names of at most 31 characters, and every shared
// edge written reversed, bit for bit, in both regions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kCellFileHeaderBytes = 8;
inline constexpr uint32_t kCellFileRegionBytes = 38;
inline constexpr uint32_t kCellFileCellBytes = 24;
inline constexpr uint32_t kCellFileNameBytes = 32;
// A region's cell count is a signed byte.
inline constexpr int kCellFileMaxRegionCells = 127;

struct NavCellRecord {
  int16_t neighbour = -1;
  uint16_t flags = 0;
  float heightValue = 0.0f;
  float ax = 0.0f, az = 0.0f, bx = 0.0f, bz = 0.0f;
};

struct NavRegionRecord {
  // The name's bytes up to its 0 byte, at most 32 (a name that fills the
  // field has no 0 byte).
  std::string name;
  int16_t flags = 0;
  float height = 0.0f;
  std::vector<NavCellRecord> cells;
};

struct NavCellFile {
  // The total cell count the header declares (at least the sum of the
  // regions' counts).
  int16_t declaredCells = 0;
  std::vector<NavRegionRecord> regions;

  int CellCount() const;
};

// Reads a whole file. False with the reason when the magic is wrong or the
// records do not hold together; `wrongMagic` tells the first case.
bool ReadCellFile(const uint8_t* data, size_t size, NavCellFile* out, std::string* why,
                  bool* wrongMagic = nullptr);
// The file's bytes. The declared cell count is raised to the sum of the
// regions' counts when it is lower.
std::vector<uint8_t> WriteCellFile(const NavCellFile& file);
// Appends a line for everything a sound level must keep to and this one does
// not (see the file comment); empty for a sound file. Only the thorough check
// (the data tool's) compares every pair of edges for partial overlaps.
void CheckCellFile(const NavCellFile& file, std::vector<std::string>* findings, bool thorough);
// The file as text: the regions with their flags and heights, and every cell
// with its ends, flags, height value and neighbour.
std::string DumpCellFile(const NavCellFile& file);
