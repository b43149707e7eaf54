// The console's debug list on the sample "outpost": an overlay list window
// 100 high of the level's objects in name order, as many rows a page as the
// console font's lines fit below the window's 20-unit margin, each page
// further paged as the list's page-down key pages it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "render/font.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class OverlayDebugListSampleLevelTest : public SampleLevelLogTest {};

struct ShownPage {
  int objects = -1, first = -1, last = -1, rows = -1, selected = -1;
  std::vector<std::string> names;
  int marked = -1;  // the row marked as selected, from the page's first
};

ShownPage ReadPage(const std::string& printed) {
  ShownPage page;
  std::istringstream lines(printed);
  const std::string row_tag = "HUD.DebugList: ";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(row_tag);
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + row_tag.size());
    if (std::sscanf(rest.c_str(), "%d objects, rows %d to %d of %d shown, selected %d", &page.objects, &page.first,
                    &page.last, &page.rows, &page.selected) == 5) {
      continue;
    }
    const size_t colour = rest.rfind(" (colour ");
    if (rest.size() < 2 || colour == std::string::npos) continue;
    if (rest[0] == '>') page.marked = static_cast<int>(page.names.size());
    page.names.push_back(rest.substr(2, colour - 2));
  }
  return page;
}

TEST_F(OverlayDebugListSampleLevelTest, TheLevelsObjectsAreListedInNameOrderAPageAtATime) {
  StartUp();
  EnterGame("outpost");
  Frame(10);
  // The names as the list holds them (at most 32 characters), in byte order;
  // equal names keep the order they came in.
  std::vector<std::string> sorted;
  for (const CCore* core : CSpawnManager::Get().cores) {
    if (core != nullptr) sorted.emplace_back(core->GetName(), strnlen(core->GetName(), 32));
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
  const CFont* console_font = CFontManager::Find("CONSOLE");
  ASSERT_NE(console_font, nullptr);
  const int line_height = console_font->GetLineHeight(true);
  ASSERT_GT(line_height, 0);
  const int rows = (100 - 20) / line_height;
  ASSERT_GE(rows, 1);
  ASSERT_GT(sorted.size(), static_cast<size_t>(3 * rows)) << "the outpost holds more than three pages";

  int previous_first = -1;
  for (const char* command : {"HUD.DebugList", "HUD.DebugList 1", "HUD.DebugList 2"}) {
    const ShownPage page = ReadPage(Console(command));
    EXPECT_EQ(page.objects, static_cast<int>(sorted.size())) << command;
    EXPECT_EQ(page.rows, rows) << command << ", line height " << line_height;
    ASSERT_GE(page.first, 0) << command;
    ASSERT_EQ(page.names.size(), static_cast<size_t>(rows)) << command;
    EXPECT_EQ(page.last, page.first + rows - 1) << command;
    EXPECT_GT(page.first, previous_first) << command << ": each page down shows rows further on";
    previous_first = page.first;
    for (size_t i = 0; i < page.names.size(); ++i) {
      EXPECT_EQ(page.names[i], sorted[static_cast<size_t>(page.first) + i]) << command << " row " << i;
    }
    // The selected entry is on the page and marked.
    EXPECT_GE(page.selected, page.first) << command;
    EXPECT_LE(page.selected, page.last) << command;
    EXPECT_EQ(page.marked, page.selected - page.first) << command;
  }
  // A page below 0 lists nothing.
  const std::string printed = Console("HUD.DebugList -1");
  EXPECT_NE(printed.find("usage: HUD.DebugList [PAGE]"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("objects, rows"), std::string::npos) << printed;
  ReturnToShell();
  Quit();
}

}  // namespace
