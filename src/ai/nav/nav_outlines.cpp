/*
 * Keeps a single table of navigation outlines and reads their edges on demand. Either form of
 * SetNavOutlines empties the table first, then fills it from a package image or from native
 * entries; a failed check goes through Refuse, which logs the reason and leaves the table empty.
 * The entries are copied but their edge bytes are not, so the image or the caller's edges must
 * outlive the installed table. The lookups hand out pointers into the table, which the next
 * install or clear makes stale.
 */
#include "ai/nav/nav_outlines.h"

#include "ai/nav/nav_flags.h"
#include "core/containers/array.h"
#include "core/debug/log.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

namespace {

// A static inside a function is built on first use, so callers need not care about initialization
// order.
CArray<NavOutline, 16>& Table() {
  static CArray<NavOutline, 16> table;
  return table;
}

bool Refuse(const char* why, int32_t entry) {
  LOG_ERROR(kNavLog, "navigation outline table refused: entry %d %s", entry, why);
  ClearNavOutlines();
  return false;
}

}  // namespace

NavOutlineEdge NavOutlineEdgeAt(const NavOutline& outline, int index) {
  // The index is not checked here; edge 2 starts at byte 72.
  const uint8_t* p = outline.edges + static_cast<size_t>(index) * kNavOutlineEdgeBytes;
  NavOutlineEdge edge;
  edge.first = Vector3{LoadLEF32(p), LoadLEF32(p + 4), LoadLEF32(p + 8)};
  edge.second = Vector3{LoadLEF32(p + 12), LoadLEF32(p + 16), LoadLEF32(p + 20)};
  edge.heightValue = LoadLEF32(p + 24);
  edge.flags = LoadLE32(p + 28);
  edge.cellId = LoadLE32(p + 32);
  return edge;
}

bool SetNavOutlines(const PackageImage& image, uint32_t tableOffset, int32_t count) {
  ClearNavOutlines();
  if (count <= 0) return true;
  if (count > CArray<NavOutline>::kMaxElements) return Refuse("is past the largest table", count);
  // The product is taken in 64 bits so that a large count cannot wrap and pass the bounds test.
  if (!image.Contains(tableOffset, uint64_t{kNavOutlineEntryBytes} * static_cast<uint32_t>(count)))
    return Refuse("lies outside the package", 0);
  CArray<NavOutline, 16>& table = Table();
  if (!table.Reserve(count)) return Refuse("finds no memory", 0);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = tableOffset + kNavOutlineEntryBytes * static_cast<uint32_t>(i);
    NavOutline outline;
    outline.key = image.U32(at);
    outline.count = static_cast<int32_t>(image.U32(at + 4));
    if (outline.count < 0 || outline.count > kNavOutlineMaxEdges)
      return Refuse("has an edge count outside 0 to 255", i);
    // An entry of no edges keeps a null edge address and its pointer word is not looked at.
    if (outline.count > 0) {
      // The edge pointer is a relocated word; a plain word is a null pointer.
      const uint32_t edges = image.PointerAt(at + 8);
      const uint8_t* address =
          edges != kNullImageOffset
              ? image.At(edges, uint64_t{kNavOutlineEdgeBytes} * static_cast<uint32_t>(outline.count))
              : nullptr;
      if (address == nullptr) return Refuse("has edges outside the package", i);
      outline.edges = address;
    }
    table.Add(outline);
  }
  LOG_INFO(kNavLog, "%d navigation outlines installed", count);
  return true;
}

bool SetNavOutlines(const NavOutline* entries, int32_t count) {
  ClearNavOutlines();
  if (count <= 0 || entries == nullptr) return true;
  // Every entry is checked before the first is added.
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].count < 0 || entries[i].count > kNavOutlineMaxEdges)
      return Refuse("has an edge count outside 0 to 255", i);
    if (entries[i].count > 0 && entries[i].edges == nullptr) return Refuse("has no edges", i);
  }
  CArray<NavOutline, 16>& table = Table();
  if (!table.Reserve(count)) return Refuse("finds no memory", 0);
  for (int32_t i = 0; i < count; ++i) table.Add(entries[i]);
  return true;
}

void ClearNavOutlines() { Table().Free(); }

int NavOutlineCount() { return Table().Count(); }

const NavOutline* FindNavOutline(uint32_t key) {
  for (const NavOutline& outline : Table())
    if (outline.key == key) return &outline;
  return nullptr;
}

const NavOutline* NavOutlineAt(int index) {
  return index >= 0 && index < Table().Count() ? &Table()[index] : nullptr;
}

uint16_t ConvertOutlineEdgeFlags(uint32_t flags) {
  using namespace nav_cell_flag;
  // The mask drops all four end marks, which are then set again from the input, exchanged. 0x0405
  // becomes 0x0805. A strong mark hides the weak one of the same end.
  uint32_t out = flags & 0x33FFu;
  if ((flags & kEndA) != 0)
    out |= kEndB;
  else if ((flags & kEndAWeak) != 0)
    out |= kEndBWeak;
  if ((flags & kEndB) != 0)
    out |= kEndA;
  else if ((flags & kEndBWeak) != 0)
    out |= kEndAWeak;
  return static_cast<uint16_t>(out);
}
