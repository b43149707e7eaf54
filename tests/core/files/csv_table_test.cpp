/*
 * Checks how a CSV table splits text into cells and reads them as text or as numbers. Parse takes
 * a heap block holding the text, and Load fills the table from a file on the test drive. Lookups
 * outside the table give an empty string instead of failing, so the tests query such cells
 * directly.
 */
#include "core/files/csv_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/mem_alloc.h"
#include "platform/fs/temp_drive_fixture.h"

namespace {

// Copies the text with its terminator into a MemAlloc block to hand over to Parse. The tests don't
// free it themselves.
char* Owned(const std::string& text) {
  char* block = static_cast<char*>(MemAlloc(text.size() + 1));
  std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

TEST(CsvTable, CellsOfShortLinesAreEmpty) {
  CCsvTable t;
  t.Parse(Owned("a,b\nc"));
  EXPECT_EQ(t.Rows(), 2);
  EXPECT_EQ(t.Columns(), 2);
  EXPECT_STREQ(t.GetCell(0, 0), "a");
  EXPECT_STREQ(t.GetCell(0, 1), "b");
  EXPECT_STREQ(t.GetCell(1, 0), "c");
  EXPECT_STREQ(t.GetCell(1, 1), "");
  EXPECT_STREQ(t.GetCell(2, 0), "");
  EXPECT_STREQ(t.GetCell(-1, 0), "");
  EXPECT_STREQ(t.GetCell(0, 2), "");
}

TEST(CsvTable, LineBreaksOfOneOrTwoCharacters) {
  // Two different break characters in a row count as one break, in either order, and a lone one
  // counts as well. Two equal ones are two breaks, as the blank row further down shows.
  const char* texts[] = {"x,1\r\ny,2\n", "x,1\n\ry,2\r", "x,1\ry,2\n"};
  for (const char* text : texts) {
    CCsvTable t;
    t.Parse(Owned(text));
    EXPECT_EQ(t.Rows(), 3) << text;
    EXPECT_STREQ(t.GetCell(1, 0), "y");
    EXPECT_STREQ(t.GetCell(1, 1), "2");
    EXPECT_FALSE(t.IsRowEmpty(1));
    EXPECT_TRUE(t.IsRowEmpty(2));  // the trailing break adds an empty row
    EXPECT_TRUE(t.IsRowEmpty(7));
  }
  CCsvTable blank;
  blank.Parse(Owned("a\n\nb"));
  EXPECT_EQ(blank.Rows(), 3);  // two line feeds are two breaks
  EXPECT_TRUE(blank.IsRowEmpty(1));
}

TEST(CsvTable, FieldsAreTakenAsTheyAre) {
  CCsvTable t;
  // Quotes do not protect a comma and spaces are kept, so this line splits into five cells: "a
  // then b" then 2.5 with its spaces, an empty cell and -1e2x.
  t.Parse(Owned("\"a,b\", 2.5 ,,-1e2x"));
  EXPECT_EQ(t.Columns(), 5);
  EXPECT_STREQ(t.GetCell(0, 0), "\"a");
  EXPECT_STREQ(t.GetCell(0, 2), " 2.5 ");
  float v = 7.0f;
  EXPECT_TRUE(t.GetFloat(0, 2, &v));
  EXPECT_EQ(v, 2.5f);
  EXPECT_FALSE(t.GetFloat(0, 3, &v));  // empty: unchanged
  EXPECT_EQ(v, 2.5f);
  EXPECT_FALSE(t.GetFloat(3, 0, &v));
  EXPECT_TRUE(t.GetFloat(0, 4, &v));
  EXPECT_EQ(v, -100.0f);
}

TEST(CsvTable, CellsReadAsDecimalNumbersOnly) {
  struct Case {
    const char* cell;
    float value;
  } cases[] = {
      {"12", 12.0f},  {"-0.25", -0.25f}, {"+3.", 3.0f},
      {".5e1", 5.0f}, {"  7x", 7.0f},    {"1e", 0.0f} /* as a "%f" read: no exponent digits, no number */,
      {"0x1A", 0.0f}, {"inf", 0.0f},     {"-INF", 0.0f},
      {"nan", 0.0f},  {"NaN(1)", 0.0f},  {"abc", 0.0f},
      {" ", 0.0f},    {"-", 0.0f},       {"1e-2", 0.01f},
  };
  // GetFloat returns true for all of these because the cells are not empty, and the 99 is
  // overwritten even when no number is found. The standard strtof would accept 0x1A, inf and nan,
  // so it cannot simply be used here.
  for (const Case& c : cases) {
    CCsvTable t;
    t.Parse(Owned(c.cell));
    float v = 99.0f;
    EXPECT_TRUE(t.GetFloat(0, 0, &v)) << c.cell;
    EXPECT_EQ(v, c.value) << c.cell;
  }
}

TEST(CsvTable, EmptyAndFreedTables) {
  CCsvTable t;
  EXPECT_STREQ(t.GetCell(0, 0), "");
  EXPECT_TRUE(t.IsRowEmpty(0));
  // Empty text still makes one row with one empty cell, unlike a table that was never parsed or
  // has been freed.
  t.Parse(Owned(""));
  EXPECT_EQ(t.Rows(), 1);
  EXPECT_EQ(t.Columns(), 1);
  EXPECT_STREQ(t.GetCell(0, 0), "");
  t.Free();
  EXPECT_EQ(t.Rows(), 0);
  EXPECT_STREQ(t.GetCell(0, 0), "");
}

using CsvTableFileTest = TempDriveTest;

TEST_F(CsvTableFileTest, LoadsThroughTheStreamsInTextMode) {
  // Written and loaded with different case and separators, which the lookup has to bridge. The
  // trailing break accounts for the third row.
  WriteHost('D', "Cine/shot.csv", "t,x\r\n0.5,3\r\n");
  CCsvTable t;
  ASSERT_TRUE(t.Load("cine\\SHOT.csv"));
  EXPECT_EQ(t.Rows(), 3);
  float v = 0;
  EXPECT_TRUE(t.GetFloat(1, 0, &v));
  EXPECT_EQ(v, 0.5f);
  EXPECT_STREQ(t.GetCell(1, 1), "3");
  CCsvTable missing;
  EXPECT_FALSE(missing.Load("cine\\none.csv"));
  EXPECT_FALSE(missing.Load("bare.csv"));
}

}  // namespace
