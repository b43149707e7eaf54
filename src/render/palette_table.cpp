/*
 * Keeps one shared reference to a caller's palette array, replacing pointer and count together so
 * that a null pointer never comes with a positive count.
 */
#include "render/palette_table.h"

#include "core/debug/call_trace.h"

namespace {
PaletteTable g_table;
}  // namespace

void SetPaletteTable(const uint8_t* palettes, int32_t count) {
  TraceCall("SetPaletteTable");
  g_table = palettes != nullptr && count > 0 ? PaletteTable{palettes, count} : PaletteTable{};
}

void ReleasePaletteTable() {
  TraceCall("ReleasePaletteTable");
  g_table = PaletteTable{};
}

const PaletteTable& GetPaletteTable() { return g_table; }
