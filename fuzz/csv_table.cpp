// Parses arbitrary bytes as a comma-separated table and reads every cell.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/files/csv_table.h"
#include "core/memory/mem_alloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(MemAlloc(size + 1));
  if (!text) return 0;
  if (size > 0) std::memcpy(text, data, size);
  text[size] = '\0';
  CCsvTable table;
  table.Parse(text);
  size_t total = 0;
  // Both loops run one index past each end: a table of 2 rows is asked for rows -1, 0, 1 and 2.
  // GetCell must therefore return a terminated string even outside the table, since strlen reads
  // it.
  for (int32_t r = -1; r <= table.Rows(); ++r) {
    for (int32_t c = -1; c <= table.Columns(); ++c) {
      total += std::strlen(table.GetCell(r, c));
      float v = 0;
      table.GetFloat(r, c, &v);
    }
    table.IsRowEmpty(r);
  }
  return total > size ? 1 : 0;
}
