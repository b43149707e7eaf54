/*
 * Turns the bytes of a level.cell file into a NavCellFile and back, checks such a record tree and
 * prints it as text. The reader and the writer walk the same layout: header, then the whole block
 * of region records, then each region's cell list in the same region order. The reader refuses
 * only what breaks the record structure, so a file it accepts can still have bad geometry or
 * unmatched portals. The checker looks for those in the filled records, changes nothing in them
 * and adds one text line per finding.
 */
#include "ai/nav/nav_cell_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/text/format_text.h"
#include "foundation/level/package_format.h"

namespace {

constexpr uint8_t kMagic[4] = {'C', 'E', 'L', 0};

// Declared apart from its definition because GCC does not accept the attribute in this place on a
// definition. With it the compiler checks each call's arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

// The side value of (px, pz) against the segment from (ax, az) to (bx, bz).
float Side(float ax, float az, float bx, float bz, float px, float pz) {
  // Above 0 on the inner side, 0 on the line. From (0, 0) to (4, 0), the point (1, 2) gives 4 * 2
  // - 0 * 1 = 8 and the point (1, -2) gives -8.
  return (bx - ax) * (pz - az) - (bz - az) * (px - ax);
}

// Compares without a tolerance: ends that differ in the last bit are different edges, while -0 and
// +0 are equal.
bool SameEdgeReversed(const NavCellRecord& a, const NavCellRecord& b) {
  return a.ax == b.bx && a.az == b.bz && a.bx == b.ax && a.bz == b.az;
}

bool SameEdge(const NavCellRecord& a, const NavCellRecord& b) {
  return a.ax == b.ax && a.az == b.az && a.bx == b.bx && a.bz == b.bz;
}

// Whether two edges lie on one line and overlap over more than a point.
bool Overlaps(const NavCellRecord& a, const NavCellRecord& b) {
  // Both ends of b must give exactly 0, so edges that are only nearly in line do not count as
  // overlapping.
  if (Side(a.ax, a.az, a.bx, a.bz, b.ax, b.az) != 0.0f || Side(a.ax, a.az, a.bx, a.bz, b.bx, b.bz) != 0.0f)
    return false;
  const float dx = a.bx - a.ax, dz = a.bz - a.az;
  const float length = dx * dx + dz * dz;
  // An edge without length passes the line test above for any b, since its side values are all 0;
  // leaving here avoids the division by 0.
  if (length == 0.0f) return false;
  // t0 and t1 place b's ends along a, with 0 at a's start and 1 at its end. For a from (0, 0) to
  // (4, 0) and b from (6, 0) to (2, 0) they are 1.5 and 0.5; swapped and clipped they leave 0.5 to
  // 1, an overlap. A b from (4, 0) to (6, 0) leaves 1 to 1, a mere touch, which is false.
  float t0 = ((b.ax - a.ax) * dx + (b.az - a.az) * dz) / length;
  float t1 = ((b.bx - a.ax) * dx + (b.bz - a.az) * dz) / length;
  if (t0 > t1) std::swap(t0, t1);
  const float low = t0 > 0.0f ? t0 : 0.0f;
  const float high = t1 < 1.0f ? t1 : 1.0f;
  return high > low;
}

}  // namespace

int NavCellFile::CellCount() const {
  int total = 0;
  for (const NavRegionRecord& region : regions) total += static_cast<int>(region.cells.size());
  return total;
}

// Clears the output first and fills it as it goes, so after a false return it may hold part of a
// file and must not be used. The reason and magic outputs may both be null.
bool ReadCellFile(const uint8_t* data, size_t size, NavCellFile* out, std::string* why, bool* wrongMagic) {
  auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (wrongMagic != nullptr) *wrongMagic = false;
  *out = NavCellFile{};
  // Null data and a file shorter than the header also count as a wrong magic. The size test must
  // come before memcmp, which reads the first four bytes.
  if (data == nullptr || size < kCellFileHeaderBytes || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    if (wrongMagic != nullptr) *wrongMagic = true;
    return fail("the file does not start with \"CEL\" and a 0 byte");
  }
  const int32_t regions = static_cast<int16_t>(LoadLE16(data + 4));
  const int32_t cells = static_cast<int16_t>(LoadLE16(data + 6));
  if (regions < 0) return fail(Format("negative region count %d", regions));
  if (cells < 0) return fail(Format("negative cell count %d", cells));
  size_t at = kCellFileHeaderBytes;
  // Compares against the bytes left rather than adding to the offset; the header test guarantees
  // that the subtraction cannot wrap. It also runs before the resize, so storage is only made for
  // records the file really holds.
  if (size - at < static_cast<size_t>(regions) * kCellFileRegionBytes)
    return fail(Format("the file ends inside the %d region records", regions));
  out->declaredCells = static_cast<int16_t>(cells);
  out->regions.resize(static_cast<size_t>(regions));
  for (NavRegionRecord& region : out->regions) {
    const char* name = reinterpret_cast<const char*>(data + at);
    // The bounded length keeps a name that fills all 32 bytes from running on into the flags.
    region.name.assign(name, strnlen(name, kCellFileNameBytes));
    region.flags = static_cast<int16_t>(LoadLE16(data + at + 32));
    region.height = LoadLEF32(data + at + 34);
    at += kCellFileRegionBytes;
  }
  int32_t total = 0;
  for (int32_t r = 0; r < regions; ++r) {
    if (at >= size) return fail(Format("the file ends before the cell count of region %d", r));
    // Sign extension matters here: a byte of 0xFF is -1, becomes 0 below, and the next region's
    // count byte follows at once.
    int32_t count = static_cast<int8_t>(data[at]);
    ++at;
    if (count < 0) count = 0;
    if (size - at < static_cast<size_t>(count) * kCellFileCellBytes)
      return fail(Format("the file ends inside the cell records of region %d", r));
    // Tested after each region, so with 10 declared cells, regions of 6 and 5 fail at the second
    // (11). A sum below the declared count is accepted.
    total += count;
    if (total > cells)
      return fail(Format("the regions hold more than the %d cells the header declares", cells));
    std::vector<NavCellRecord>& list = out->regions[static_cast<size_t>(r)].cells;
    list.resize(static_cast<size_t>(count));
    for (NavCellRecord& cell : list) {
      cell.neighbour = static_cast<int16_t>(LoadLE16(data + at));
      cell.flags = LoadLE16(data + at + 2);
      cell.heightValue = LoadLEF32(data + at + 4);
      cell.ax = LoadLEF32(data + at + 8);
      cell.az = LoadLEF32(data + at + 12);
      cell.bx = LoadLEF32(data + at + 16);
      cell.bz = LoadLEF32(data + at + 20);
      // Only the upper bound is tested, because negative numbers mean no neighbour. The region
      // count is known by now, so a cell may name a region whose own cells come later.
      if (cell.neighbour >= regions)
        return fail(
            Format("a cell of region %d names neighbour %d of %d regions", r, cell.neighbour, regions));
      at += kCellFileCellBytes;
    }
  }
  return true;
}

// Tests no limits itself: the caller must keep the region count and the declared count within a
// signed 16-bit number and each region within 127 cells.
std::vector<uint8_t> WriteCellFile(const NavCellFile& file) {
  const int total = file.CellCount();
  // Keeps the reader's running total within the header: 10 declared with 12 present writes 12,
  // while 20 declared stays 20.
  const int declared = file.declaredCells > total ? file.declaredCells : total;
  // The zero fill supplies the padding and the ending 0 byte of names shorter than the field. The
  // region block gets its full size here, so the cell lists can simply be appended after it.
  std::vector<uint8_t> bytes(kCellFileHeaderBytes + file.regions.size() * kCellFileRegionBytes, 0);
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  StoreLE16(bytes.data() + 4, static_cast<uint16_t>(file.regions.size()));
  StoreLE16(bytes.data() + 6, static_cast<uint16_t>(declared));
  size_t at = kCellFileHeaderBytes;
  for (const NavRegionRecord& region : file.regions) {
    std::memcpy(bytes.data() + at, region.name.data(),
                region.name.size() < kCellFileNameBytes ? region.name.size() : kCellFileNameBytes);
    StoreLE16(bytes.data() + at + 32, static_cast<uint16_t>(region.flags));
    StoreLEF32(bytes.data() + at + 34, region.height);
    at += kCellFileRegionBytes;
  }
  for (const NavRegionRecord& region : file.regions) {
    bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(region.cells.size())));
    for (const NavCellRecord& cell : region.cells) {
      uint8_t record[kCellFileCellBytes];
      StoreLE16(record, static_cast<uint16_t>(cell.neighbour));
      StoreLE16(record + 2, cell.flags);
      StoreLEF32(record + 4, cell.heightValue);
      StoreLEF32(record + 8, cell.ax);
      StoreLEF32(record + 12, cell.az);
      StoreLEF32(record + 16, cell.bx);
      StoreLEF32(record + 20, cell.bz);
      bytes.insert(bytes.end(), record, record + kCellFileCellBytes);
    }
  }
  return bytes;
}

// Appends to the findings without clearing them. The record tree need not come from the reader, so
// neighbour numbers are range-tested again before they are used as indices.
void CheckCellFile(const NavCellFile& file, std::vector<std::string>* findings, bool thorough) {
  auto note = [findings](std::string line) { findings->push_back(std::move(line)); };
  const int region_count = static_cast<int>(file.regions.size());
  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& region = file.regions[static_cast<size_t>(r)];
    const char* name = region.name.c_str();
    const int cells = static_cast<int>(region.cells.size());
    if (region.name.empty()) note(Format("region %d has no name", r));
    if (region.name.size() >= kCellFileNameBytes)
      note(Format("region %d: the name '%.32s' is longer than 31 characters", r, name));
    for (int other = 0; other < r; ++other)
      if (file.regions[static_cast<size_t>(other)].name == region.name)
        note(Format("regions %d and %d are both named '%s'", other, r, name));
    if (cells < 3) note(Format("region '%s' has %d cells; a floor needs at least 3", name, cells));
    if (cells > kCellFileMaxRegionCells)
      note(Format("region '%s' has %d cells; at most %d fit", name, cells, kCellFileMaxRegionCells));
    for (int i = 0; i < cells; ++i) {
      const NavCellRecord& cell = region.cells[static_cast<size_t>(i)];
      // The last cell's successor is cell 0, which makes the chain test below also check that the
      // outline closes. With no cells the loop body never runs, so the remainder by 0 is not
      // reached.
      const NavCellRecord& next = region.cells[static_cast<size_t>((i + 1) % cells)];
      if (cell.ax == cell.bx && cell.az == cell.bz)
        note(Format("region '%s': cell %d has no length", name, i));
      if (cell.bx != next.ax || cell.bz != next.az)
        note(Format("region '%s': cell %d does not end where cell %d starts", name, i, (i + 1) % cells));
      // Convex and wound the right way round: every corner on the inside of
      // every cell.
      for (int j = 0; j < cells; ++j) {
        // Testing the A ends is enough, since in a closed chain each B end is the next cell's A
        // end. In a square wound the wrong way, the cell (0, 0) to (0, 4) sees the corner (4, 4)
        // at 0 * 4 - 4 * 4 = -16 and is reported. Corners in line with the cell give 0 and pass.
        const NavCellRecord& corner = region.cells[static_cast<size_t>(j)];
        if (Side(cell.ax, cell.az, cell.bx, cell.bz, corner.ax, corner.az) < 0.0f) {
          note(Format("region '%s': corner %d lies outside cell %d (not convex, or wound the wrong way)",
                      name, j, i));
          // One finding per cell is enough; a region wound the wrong way would otherwise report
          // nearly every pair.
          break;
        }
      }
    }
  }
  // Shared edges: a portal's neighbour holds the same edge reversed, and an
  // edge two regions hold reversed leads from each into the other or from
  // neither (a wall between them).
  struct EdgeAt {
    int region;
    size_t cell;
  };
  auto key = [](float ax, float az, float bx, float bz) {
    // -0 and +0 compare equal, as the loader's twin test sees them.
    auto plain = [](float v) { return v == 0.0f ? 0.0f : v; };
    ax = plain(ax);
    az = plain(az);
    bx = plain(bx);
    bz = plain(bz);
    uint32_t bits[4];
    std::memcpy(&bits[0], &ax, 4);
    std::memcpy(&bits[1], &az, 4);
    std::memcpy(&bits[2], &bx, 4);
    std::memcpy(&bits[3], &bz, 4);
    // The length is passed because the coordinates' bytes may be 0, as all four of 0.0f are; a
    // 0-terminated copy would cut the key short.
    return std::string(reinterpret_cast<const char*>(bits), sizeof bits);
  };
  // A multimap, because several regions may hold the same directed edge. It must be complete
  // before the next loop, which looks up edges of later regions too.
  std::unordered_multimap<std::string, EdgeAt> edges;
  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& region = file.regions[static_cast<size_t>(r)];
    for (size_t i = 0; i < region.cells.size(); ++i) {
      const NavCellRecord& cell = region.cells[i];
      edges.emplace(key(cell.ax, cell.az, cell.bx, cell.bz), EdgeAt{r, i});
    }
  }
  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& region = file.regions[static_cast<size_t>(r)];
    for (size_t i = 0; i < region.cells.size(); ++i) {
      const NavCellRecord& cell = region.cells[i];
      bool twin_in_neighbour = false;
      auto reversed = edges.equal_range(key(cell.bx, cell.bz, cell.ax, cell.az));
      for (auto it = reversed.first; it != reversed.second; ++it) {
        const EdgeAt& other = it->second;
        if (other.region == cell.neighbour) twin_in_neighbour = true;
        // A shared edge is a portal on both sides or a wall on both sides.
        const bool names_other = cell.neighbour == other.region;
        const bool named_back =
            file.regions[static_cast<size_t>(other.region)].cells[other.cell].neighbour == r;
        // Both regions find each other's edge, so only the lower number reports the pair. If
        // region 0 leads into 1 but region 1 has a wall there, true differs from false and the
        // line is written once, at r = 0.
        if (other.region > r && names_other != named_back)
          note(Format("regions '%s' and '%s' share cells %zu and %zu, but only one leads into the other",
                      region.name.c_str(), file.regions[static_cast<size_t>(other.region)].name.c_str(), i,
                      other.cell));
      }
      if (cell.neighbour >= 0 && cell.neighbour < region_count && !twin_in_neighbour)
        note(Format("region '%s': portal cell %zu has no reversed twin in '%s'", region.name.c_str(), i,
                    file.regions[static_cast<size_t>(cell.neighbour)].name.c_str()));
      // Two regions with the same edge in the same direction have their insides on the same side
      // of it, hence the overlap. The range also holds this very cell, which the region comparison
      // drops.
      auto same = edges.equal_range(key(cell.ax, cell.az, cell.bx, cell.bz));
      for (auto it = same.first; it != same.second; ++it)
        if (it->second.region > r)
          note(Format("regions '%s' and '%s' overlap along cells %zu and %zu (the same direction)",
                      region.name.c_str(), file.regions[static_cast<size_t>(it->second.region)].name.c_str(),
                      i, it->second.cell));
    }
  }
  // The rest compares each cell with the cells of all later regions, so its cost grows with the
  // square of the cell count.
  if (!thorough) return;
  // Edges along one line that overlap without matching end for end cannot be
  // linked as twins.
  for (int r = 0; r < region_count; ++r) {
    const NavRegionRecord& region = file.regions[static_cast<size_t>(r)];
    for (size_t i = 0; i < region.cells.size(); ++i) {
      const NavCellRecord& cell = region.cells[i];
      for (int o = r + 1; o < region_count; ++o) {
        const NavRegionRecord& other_region = file.regions[static_cast<size_t>(o)];
        for (size_t j = 0; j < other_region.cells.size(); ++j) {
          const NavCellRecord& other = other_region.cells[j];
          // Full matches are left out because the indexed pass above has dealt with them. An edge
          // (0, 0) to (4, 0) against (2, 0) to (0, 0) shares its first half only and is reported.
          if (!SameEdgeReversed(cell, other) && !SameEdge(cell, other) && Overlaps(cell, other))
            note(Format(
                "regions '%s' and '%s' share part of cells %zu and %zu; shared edges must match end for end",
                region.name.c_str(), other_region.name.c_str(), i, j));
        }
      }
    }
  }
}

std::string DumpCellFile(const NavCellFile& file) {
  std::string text = Format("level.cell: %zu regions, %d cells (%d declared)\n", file.regions.size(),
                            file.CellCount(), file.declaredCells);
  for (size_t r = 0; r < file.regions.size(); ++r) {
    const NavRegionRecord& region = file.regions[r];
    // The cast to unsigned keeps negative flags at four hex digits; a sign-extended -1 would print
    // as 0xFFFFFFFF.
    text +=
        Format("region %zu '%s' flags 0x%04X height %g cells %zu\n", r, region.name.c_str(),
               static_cast<uint16_t>(region.flags), static_cast<double>(region.height), region.cells.size());
    for (size_t i = 0; i < region.cells.size(); ++i) {
      const NavCellRecord& cell = region.cells[i];
      std::string neighbour = "wall";
      // A neighbour number outside the region list is printed as a wall too, so the dump also
      // works on records that were never checked.
      if (cell.neighbour >= 0 && static_cast<size_t>(cell.neighbour) < file.regions.size())
        neighbour = "-> '" + file.regions[static_cast<size_t>(cell.neighbour)].name + "'";
      text += Format("  cell %zu (%g, %g) -> (%g, %g) flags 0x%04X height %g %s\n", i,
                     static_cast<double>(cell.ax), static_cast<double>(cell.az), static_cast<double>(cell.bx),
                     static_cast<double>(cell.bz), cell.flags, static_cast<double>(cell.heightValue),
                     neighbour.c_str());
    }
  }
  return text;
}
