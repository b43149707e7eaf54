/*
 * Loads title sections from files in a folder and checks that failure comes back as a null
 * pointer, a zero size and an error text, not as an exception. A missing file leaves the error
 * empty, which tells it apart from one that is there but unreadable.
 */
#include "platform/title_image/title_sections.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/temp_drive_fixture.h"

namespace {

class TitleSectionsTest : public TempDriveTest {};

}  // namespace

TEST_F(TitleSectionsTest, SectionsThatCannotBeReadAreReportedNotThrown) {
  WriteHost('D', "title/legal.sec", "picture");
  std::filesystem::create_directories(Host('D', "title/diskerror.sec"));  // a folder in its place
  platform::FolderTitleSections sections(Host('D', "title").string());
  size_t size = 0;
  const uint8_t* legal = sections.LoadSection("legal", &size);
  ASSERT_NE(legal, nullptr);
  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(sections.FreeSection("legal"));

  const uint8_t* picture = nullptr;
  EXPECT_NO_THROW(picture = sections.LoadSection("diskerror", &size));
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(sections.LastLoadError().find("diskerror.sec' is not a plain file"), std::string::npos)
      << sections.LastLoadError();

  EXPECT_EQ(sections.LoadSection("missing", &size), nullptr);
  EXPECT_EQ(sections.LastLoadError(), "");  // simply absent
  // The only successful load was freed above, and failed loads do not count.
  EXPECT_EQ(sections.LoadedCount(), 0u);
}
