#pragma once
// A text of comma-separated lines cut in place into a grid of cells. Every
// comma separates fields and every other character belongs to a cell; a line
// ends at a line feed, a carriage return, or either pair of the two. A text
// that ends with a line break has a last, empty line. Cells that a short line
// does not fill are empty.
#include <cstdint>

class CCsvTable {
 public:
  CCsvTable() { Init(); }
  ~CCsvTable() { Free(); }
  CCsvTable(const CCsvTable&) = delete;
  CCsvTable& operator=(const CCsvTable&) = delete;

  void Init();
  // Takes the text (a terminated block from MemAlloc, owned from now on),
  // measures it, allocates the cells and splits it.
  void Parse(char* text);
  // Reads a file through a file stream in text mode and parses it; false when
  // it does not open.
  bool Load(const char* fileName);
  // The cell's text; the empty text when out of range or empty.
  const char* GetCell(int32_t row, int32_t column) const;
  // False when out of range or the cell is empty (the value is unchanged);
  // otherwise the cell read as a decimal number (leading blanks skipped,
  // reading stops at the first character that does not fit; hexadecimal,
  // infinity and not-a-number read as 0).
  bool GetFloat(int32_t row, int32_t column, float* value) const;
  // True when every cell of the row is empty (out of range counts as empty).
  bool IsRowEmpty(int32_t row) const;
  void Free();

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }

 private:
  char* text_ = nullptr;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  char** cells_ = nullptr;
};
