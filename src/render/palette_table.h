#pragma once
// The palette table of the palette meshes: the palettes of the level
// package's section 8, set when a package is mounted and emptied when it is
// released. The palettes stay in the package image; the table only refers to
// them, so it must be emptied before the image goes.
#include <cstdint>

struct PaletteTable {
  const uint8_t* palettes = nullptr;
  int32_t count = 0;
};

// Makes the package's palettes the table (a null array or a count below 1
// leaves the table empty).
void SetPaletteTable(const uint8_t* palettes, int32_t count);
// Empties the table (the package release).
void ReleasePaletteTable();
const PaletteTable& GetPaletteTable();
