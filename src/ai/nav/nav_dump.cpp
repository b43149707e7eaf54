/*
 * Writes the navigation world into one string, through a small printf-style appender. Regions are
 * named by their position in the level list, so the links between cells and the grid lines refer
 * back to the numbered region entries. Nothing in the world is changed.
 */
#include "ai/nav/nav_dump.h"

#include <cstdarg>

#include "ai/nav/nav_world.h"
#include "core/text/format_text.h"

namespace {

// The attribute lets the compiler check the arguments against the format; 2 and 3 are the
// positions of the format and of the first value, counted from 1.
void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  text += FormatTextV(format, args);
  va_end(args);
}

int PositionOf(const CNavWorld* world, const CNavRegion* region) {
  // A region outside the level list gives -1, and the text then shows that number.
  for (int i = 0; i < world->LevelRegionCount(); ++i)
    if (world->LevelRegionAt(i) == region) return i;
  return -1;
}

}  // namespace

std::string DumpNavWorld(const CNavWorld* world) {
  std::string text;
  Append(text, "regions %d, cells %d, extent x %g, extent z %g\n", world->LevelRegionCount(),
         world->LevelCellCount(), static_cast<double>(world->ExtentX()),
         static_cast<double>(world->ExtentZ()));
  for (int r = 0; r < world->LevelRegionCount(); ++r) {
    const CNavRegion* region = world->LevelRegionAt(r);
    Append(text, "region %d id 0x%08X flags 0x%08X height %g\n", r, region->GetId(), region->Flags(),
           static_cast<double>(region->GetHeight()));
    for (int i = 0; i < region->GetCellCount(); ++i) {
      const CNavCell* cell = region->GetCell(i);
      Append(text, "  cell %d id 0x%08X flags 0x%04X", i, cell->Id(), cell->CellFlags());
      // Three cases: no neighbour is a wall, twin index 255 is a link without a twin, and any
      // other index names the twin cell.
      if (cell->Neighbour() == nullptr)
        text += " wall\n";
      else if (cell->TwinIndex() == 255)
        Append(text, " -> region %d, no twin\n", PositionOf(world, cell->Neighbour()));
      else
        Append(text, " -> region %d cell %d\n", PositionOf(world, cell->Neighbour()), cell->TwinIndex());
    }
  }
  for (int row = 0; row < CNavWorld::kGridSize; ++row) {
    for (int column = 0; column < CNavWorld::kGridSize; ++column) {
      const CList<CNavRegion*>& bucket = world->GridList(row, column);
      if (bucket.IsEmpty()) continue;
      Append(text, "grid %d %d:", row, column);
      for (const CNavRegion* region : bucket) Append(text, " %d", PositionOf(world, region));
      text += "\n";
    }
  }
  return text;
}
