/*
 * Turns the text of a level's navigation into region cells and footprint outlines, checks them,
 * and produces the bytes and package entries that hold them. Parsing runs in two stages: the lines
 * are first gathered into polygons, and only when the whole text has been read are the edges
 * linked, because an edge may border a region written further down. A parse stops at the first bad
 * line, while the check gathers its findings so that they can be reported together. Compiling runs
 * both in that order and hands out results only when neither complains; entering the outlines into
 * a package is a separate step for the caller.
 */
#include "content/nav_source.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_outlines.h"
#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

// A corner together with the edge that leaves it. Both kinds of polygon accept the same fields,
// but the wall mark takes effect only in regions and the id only in outlines.
struct Corner {
  float x = 0.0f, z = 0.0f;
  uint32_t flags = 0;
  float heightValue = 0.0f;
  bool wall = false;
  std::string id;
};

// One region or outline as written, before any linking. Height and flags keep their zeros for an
// outline, whose opening line may carry nothing after the name.
struct Polygon {
  bool outline = false;
  std::string name;
  float height = 0.0f;
  int32_t flags = 0;
  std::vector<Corner> corners;
};

// Accepts a word only when the number uses it up entirely, so "1.5m" is refused; on failure the
// target keeps its old value.
bool NavParseFloat(const std::string& word, float* value) {
  char* end = nullptr;
  const float parsed = std::strtof(word.c_str(), &end);
  if (word.empty() || *end != '\0') return false;
  *value = parsed;
  return true;
}

// Base 0 lets the prefix choose the notation: "0x20" is 32, but a leading zero means octal, so
// "010" is 8. A number too big for the type comes back clamped to its limit, which the narrow
// ranges passed in here then refuse.
bool ParseInteger(const std::string& word, long long low, long long high, long long* value) {
  char* end = nullptr;
  const long long parsed = std::strtoll(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// An edge as a key that tells exact coordinates apart (-0 counts as +0, as
// the loader's comparison sees it).
using EdgeKey = std::tuple<float, float, float, float>;
// The key has a direction: swapping the two ends gives the key under which a bordering region
// holds the same edge.
EdgeKey KeyOf(float ax, float az, float bx, float bz) {
  auto plain = [](float v) { return v == 0.0f ? 0.0f : v; };
  return EdgeKey{plain(ax), plain(az), plain(bx), plain(bz)};
}

}  // namespace

// Empties the output first and fills it only after the last line has parsed, so a failure leaves
// it empty.
bool ParseNavSource(const std::string& text, const std::string& fileName, NavSource* out,
                    std::string* error) {
  *out = NavSource{};
  std::vector<Polygon> polygons;
  // Points into the vector above, which may move its elements when it grows. That is harmless
  // because a new polygon is added only while none is open, and the pointer is taken afresh right
  // after.
  Polygon* open = nullptr;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = fileName + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // A comment is recognised only at the start of a line; in "corner 1 2 # note" the "#" is taken
    // for a field name and refused.
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& verb = words[0];
    if (verb == "region" || verb == "outline") {
      if (open != nullptr) return fail("'" + open->name + "' has no 'end'");
      if (words.size() < 2) return fail("'" + verb + "' needs a name");
      polygons.emplace_back();
      open = &polygons.back();
      open->outline = verb == "outline";
      open->name = words[1];
      // Fields come as name and value pairs, and a repeated field overwrites the earlier one.
      for (size_t i = 2; i < words.size(); i += 2) {
        if (open->outline) return fail("an outline takes no fields");
        if (i + 1 >= words.size()) return fail("'" + words[i] + "' has no value");
        long long flags = 0;
        if (words[i] == "height") {
          if (!NavParseFloat(words[i + 1], &open->height)) return fail("bad height '" + words[i + 1] + "'");
        } else if (words[i] == "flags") {
          // The range covers both the signed and the unsigned spelling of 16 bits: "0xFFFF" and
          // "-1" both end up as -1 once narrowed for the record.
          if (!ParseInteger(words[i + 1], -32768, 65535, &flags))
            return fail("bad flags '" + words[i + 1] + "'");
          open->flags = static_cast<int32_t>(flags);
        } else {
          return fail("unknown region field '" + words[i] + "'");
        }
      }
    } else if (verb == "corner") {
      if (open == nullptr) return fail("a corner outside a region or outline");
      Corner corner;
      if (words.size() < 3 || !NavParseFloat(words[1], &corner.x) || !NavParseFloat(words[2], &corner.z))
        return fail("a corner needs X and Z");
      // "wall" stands alone while the other fields take a value, so the step varies: in "corner 1
      // 2 wall flags 0x40" the loop takes word 3 alone, then words 4 and 5 together.
      for (size_t i = 3; i < words.size(); ++i) {
        long long flags = 0;
        if (words[i] == "wall") {
          corner.wall = true;
          continue;
        }
        if (i + 1 >= words.size()) return fail("'" + words[i] + "' has no value");
        const std::string& value = words[++i];
        if (words[i - 1] == "flags") {
          if (!ParseInteger(value, 0, 65535, &flags)) return fail("bad flags '" + value + "'");
          corner.flags = static_cast<uint32_t>(flags);
        } else if (words[i - 1] == "height") {
          if (!NavParseFloat(value, &corner.heightValue)) return fail("bad height '" + value + "'");
        } else if (words[i - 1] == "id") {
          corner.id = value;
        } else {
          return fail("unknown corner field '" + words[i - 1] + "'");
        }
      }
      open->corners.push_back(corner);
    } else if (verb == "end" && words.size() == 1) {
      if (open == nullptr) return fail("'end' without a region or outline");
      open = nullptr;
    } else {
      return fail("unknown or malformed instruction '" + verb + "'");
    }
  }
  if (open != nullptr) return fail("'" + open->name + "' has no 'end'");

  // Regions in the order written; edges held reversed by another region
  // become portals unless a side is marked as a wall.
  std::vector<const Polygon*> regions;
  // Outlines are left out before numbering, so that a position in this list equals the position in
  // the output's regions, which is what a neighbour index refers to.
  for (const Polygon& polygon : polygons) {
    if (polygon.outline) continue;
    regions.push_back(&polygon);
  }
  // Several regions may hold the same directed edge, hence a multimap. Equal keys keep their
  // insertion order, so the earliest suitable region becomes the neighbour.
  std::multimap<EdgeKey, std::pair<int, bool>> edges;  // key -> region, wall mark
  for (size_t r = 0; r < regions.size(); ++r) {
    const std::vector<Corner>& corners = regions[r]->corners;
    for (size_t i = 0; i < corners.size(); ++i) {
      const Corner& a = corners[i];
      // The remainder closes the polygon: with four corners, edge 3 runs from corner 3 back to
      // corner 0.
      const Corner& b = corners[(i + 1) % corners.size()];
      edges.emplace(KeyOf(a.x, a.z, b.x, b.z), std::make_pair(static_cast<int>(r), a.wall));
    }
  }
  for (size_t r = 0; r < regions.size(); ++r) {
    const Polygon& polygon = *regions[r];
    NavRegionRecord record;
    record.name = polygon.name;
    record.flags = static_cast<int16_t>(polygon.flags);
    record.height = polygon.height;
    for (size_t i = 0; i < polygon.corners.size(); ++i) {
      const Corner& a = polygon.corners[i];
      const Corner& b = polygon.corners[(i + 1) % polygon.corners.size()];
      NavCellRecord cell;
      cell.flags = static_cast<uint16_t>(a.flags);
      cell.heightValue = a.heightValue;
      cell.ax = a.x;
      cell.az = a.z;
      cell.bx = b.x;
      cell.bz = b.z;
      // Looks for this edge run backwards. If region 0 has (4,0) to (4,3) and region 1 has (4,3)
      // to (4,0), each finds the other. A wall mark on this side skips the search, one on the far
      // side skips that candidate, and a region never becomes its own neighbour.
      auto [first, last] = edges.equal_range(KeyOf(b.x, b.z, a.x, a.z));
      for (auto it = first; it != last && !a.wall; ++it) {
        if (it->second.first == static_cast<int>(r) || it->second.second) continue;
        cell.neighbour = static_cast<int16_t>(it->second.first);
        break;
      }
      record.cells.push_back(cell);
    }
    out->cells.regions.push_back(record);
  }
  // The narrowing cannot hold more than 32767; CheckNavSource counts again and reports such a
  // level, so compiling refuses it.
  out->cells.declaredCells = static_cast<int16_t>(out->cells.CellCount());

  for (const Polygon& polygon : polygons) {
    if (!polygon.outline) continue;
    NavOutlineSource outline;
    outline.name = polygon.name;
    outline.key = CrcString(0, polygon.name.c_str());
    for (size_t i = 0; i < polygon.corners.size(); ++i) {
      const Corner& a = polygon.corners[i];
      const Corner& b = polygon.corners[(i + 1) % polygon.corners.size()];
      NavOutlineEdgeSource edge;
      edge.x0 = a.x;
      edge.z0 = a.z;
      edge.x1 = b.x;
      edge.z1 = b.z;
      edge.heightValue = a.heightValue;
      edge.flags = a.flags;
      // Default ids count from zero: the third corner of outline "crate" hashes "crate_2".
      const std::string id = a.id.empty() ? polygon.name + "_" + std::to_string(i) : a.id;
      edge.cellId = CrcString(0, id.c_str());
      outline.edges.push_back(edge);
    }
    out->outlines.push_back(outline);
  }
  return true;
}

// Appends to the findings without clearing them, so the caller must pass an empty list if
// emptiness is to mean success.
void CheckNavSource(const NavSource& source, std::vector<std::string>* findings) {
  for (const NavRegionRecord& region : source.cells.regions)
    if (region.cells.size() > static_cast<size_t>(kCellFileMaxRegionCells))
      findings->push_back("region '" + region.name + "' has " + std::to_string(region.cells.size()) +
                          " cells; at most 127 fit");
  if (source.cells.CellCount() > 32767) findings->push_back("the level has more than 32767 cells");
  if (source.cells.regions.size() > 32767) findings->push_back("the level has more than 32767 regions");
  CheckCellFile(source.cells, findings, true);
  // A stair mark belongs on a stair portal: an opening into the staircase
  // that carries bit 8 and no passage bit. A passage bit would make it a
  // cell every walk crosses, which a move order never picks as its target,
  // so no order could send a team up the stairs.
  for (const NavRegionRecord& region : source.cells.regions) {
    for (size_t i = 0; i < region.cells.size(); ++i) {
      const NavCellRecord& cell = region.cells[i];
      if ((cell.flags & nav_cell_flag::kStair) == 0) continue;
      if (cell.neighbour < 0 || (cell.flags & nav_cell_flag::kMark8) == 0 ||
          (cell.flags & nav_cell_flag::kPassageMask) != 0)
        findings->push_back("region '" + region.name + "' cell " + std::to_string(i) +
                            ": a stair mark needs a portal with bit 8 and no passage bit");
    }
  }
  for (const NavOutlineSource& outline : source.outlines) {
    const size_t count = outline.edges.size();
    if (count < 3 || count > static_cast<size_t>(kNavOutlineMaxEdges))
      findings->push_back("outline '" + outline.name + "' has " + std::to_string(count) +
                          " edges; an outline has 3 to 255");
    for (size_t i = 0; i < count; ++i) {
      const NavOutlineEdgeSource& edge = outline.edges[i];
      // Tests every corner against the edge's line, not just the next one. For the edge (0,0) to
      // (2,0), corner (2,2) gives 2*2 - 0*2 = 4, on the left as required; wound the other way, the
      // edge (0,0) to (0,2) gives 0*2 - 2*2 = -4 and is reported. Corners on the line give 0 and
      // pass.
      for (const NavOutlineEdgeSource& corner : outline.edges) {
        const float side =
            (edge.x1 - edge.x0) * (corner.z0 - edge.z0) - (edge.z1 - edge.z0) * (corner.x0 - edge.x0);
        if (side < 0.0f) {
          findings->push_back("outline '" + outline.name + "': not convex, or wound the wrong way, at edge " +
                              std::to_string(i));
          // One finding per edge is enough, however many corners lie outside it.
          break;
        }
      }
    }
    // Compares only with the outlines before this one, so a pair is reported once. The hashes are
    // compared, not the names, since the key is all that the package table stores.
    for (size_t j = 0; j < source.outlines.size() && &source.outlines[j] != &outline; ++j)
      if (source.outlines[j].key == outline.key)
        findings->push_back("two outlines are named '" + outline.name + "'");
  }
}

// Each edge is two points of three floats, with the middle coordinate zero, then height value,
// flags and cell id, all little-endian. The second edge's cell id thus lies at byte 36 + 32 = 68.
std::vector<uint8_t> NavOutlineEdgeBytes(const NavOutlineSource& outline) {
  std::vector<uint8_t> bytes(outline.edges.size() * kNavOutlineEdgeBytes, 0);
  uint8_t* p = bytes.data();
  for (const NavOutlineEdgeSource& edge : outline.edges) {
    StoreLEF32(p, edge.x0);
    StoreLEF32(p + 4, 0.0f);
    StoreLEF32(p + 8, edge.z0);
    StoreLEF32(p + 12, edge.x1);
    StoreLEF32(p + 16, 0.0f);
    StoreLEF32(p + 20, edge.z1);
    StoreLEF32(p + 24, edge.heightValue);
    StoreLE32(p + 28, edge.flags);
    StoreLE32(p + 32, edge.cellId);
    p += kNavOutlineEdgeBytes;
  }
  return bytes;
}

// Adds no section at all when there are no outlines. Otherwise each table entry holds the key, the
// edge count and a pointer to an edge block allocated separately.
void AddNavOutlinesToPackage(LevelPackageWriter& writer, const std::vector<NavOutlineSource>& outlines) {
  if (outlines.empty()) return;
  const int section = package_section::kNavOutlines;
  const uint32_t table = writer.AddSection(section, static_cast<int32_t>(outlines.size()));
  for (size_t i = 0; i < outlines.size(); ++i) {
    const uint32_t entry = table + static_cast<uint32_t>(i) * kNavOutlineEntryBytes;
    const std::vector<uint8_t> edges = NavOutlineEdgeBytes(outlines[i]);
    writer.PutU32(entry, outlines[i].key);
    writer.PutU32(entry + 4, static_cast<uint32_t>(outlines[i].edges.size()));
    // An outline without edges gets no block, and its pointer field is not written.
    if (edges.empty()) continue;
    const uint32_t at = writer.Allocate(static_cast<uint32_t>(edges.size()), 4);
    writer.PutBytes(at, edges.data(), edges.size());
    writer.PutPointer(entry + 8, at);
  }
}

// The two outputs are written only on success and the error only on failure, so a caller's earlier
// results survive a refused source.
bool CompileNavSource(const std::string& text, const std::string& fileName, std::vector<uint8_t>* cellFile,
                      std::vector<NavOutlineSource>* outlines, std::string* error) {
  NavSource source;
  if (!ParseNavSource(text, fileName, &source, error)) return false;
  std::vector<std::string> findings;
  CheckNavSource(source, &findings);
  if (!findings.empty()) {
    *error = fileName + ":";
    for (const std::string& finding : findings) *error += "\n  " + finding;
    return false;
  }
  *cellFile = WriteCellFile(source.cells);
  *outlines = source.outlines;
  return true;
}
