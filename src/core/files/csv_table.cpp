#include "core/files/csv_table.h"

#include <cstring>

#include "core/files/file_stream.h"
#include "core/files/text_scanner.h"
#include "core/memory/mem_alloc.h"

namespace {

const char kEmpty[1] = {'\0'};

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// Length of the line break at `p` (0 when none): one character, or two for a
// line feed and carriage return in either order.
int BreakLength(const char* p) {
  if (!IsBreak(p[0])) return 0;
  if (IsBreak(p[1]) && p[1] != p[0]) return 2;
  return 1;
}

}  // namespace

void CCsvTable::Init() {
  text_ = nullptr;
  cells_ = nullptr;
  rows_ = 0;
  columns_ = 0;
}

void CCsvTable::Free() {
  MemFree(text_);
  MemFree(cells_);
  Init();
}

void CCsvTable::Parse(char* text) {
  if (text == text_) text_ = nullptr;  // parsing the own text again must not free it
  Free();
  text_ = text;
  if (!text_) return;

  // Measure.
  int64_t rows = 0, columns = 0;
  for (const char* p = text_;;) {
    ++rows;
    int64_t fields = 1;
    while (*p && !IsBreak(*p)) {
      if (*p == ',') ++fields;
      ++p;
    }
    if (fields > columns) columns = fields;
    if (!*p) break;
    p += BreakLength(p);
  }
  if (rows * columns > 0x7FFFFFF) {
    // Far beyond any table: keep the text, give no cells.
    return;
  }
  rows_ = static_cast<int32_t>(rows);
  columns_ = static_cast<int32_t>(columns);
  const size_t count = static_cast<size_t>(rows * columns);
  cells_ = static_cast<char**>(MemAlloc(count * sizeof(char*)));
  if (!cells_) {
    rows_ = columns_ = 0;
    return;
  }
  char* end = text_ + std::strlen(text_);
  for (size_t i = 0; i < count; ++i) cells_[i] = end;

  // Split.
  char* p = text_;
  for (int32_t r = 0; r < rows_; ++r) {
    char** row = cells_ + static_cast<size_t>(r) * static_cast<size_t>(columns_);
    int32_t c = 0;
    row[c] = p;
    while (*p && !IsBreak(*p)) {
      if (*p == ',') {
        *p = '\0';
        row[++c] = p + 1;
      }
      ++p;
    }
    if (!*p) break;
    const int length = BreakLength(p);
    for (int k = 0; k < length; ++k) *p++ = '\0';
  }
}

bool CCsvTable::Load(const char* fileName) {
  CFileStream stream(fileName, "rt");
  if (!stream.IsOpen()) return false;
  const uint32_t size = stream.GetSize();
  char* text = static_cast<char*>(MemAlloc(size_t{size} + 1));
  if (!text) return false;
  const size_t read = stream.Read(text, 1, size);
  text[read] = '\0';
  Parse(text);
  stream.Close();
  return true;
}

const char* CCsvTable::GetCell(int32_t row, int32_t column) const {
  if (!text_ || !cells_ || row < 0 || column < 0 || row >= rows_ || column >= columns_) return kEmpty;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

bool CCsvTable::GetFloat(int32_t row, int32_t column, float* value) const {
  const char* cell = GetCell(row, column);
  if (!cell[0] || !value) return false;
  // Decimal numbers only; a cell that does not start with one reads as 0.
  float number = 0.0f;
  if (ScanString(cell, "%f", &number) != 1) number = 0.0f;
  *value = number;
  return true;
}

bool CCsvTable::IsRowEmpty(int32_t row) const {
  for (int32_t c = 0; c < columns_; ++c) {
    if (GetCell(row, c)[0]) return false;
  }
  return true;
}
