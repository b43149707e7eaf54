// The front end's data files in a level: read only from a package that
// carries them, never looked for on the disc.
#include "shell/front_end_files.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "shell/shell_state.h"

namespace {

// Asks ShouldReadFrontEndFile about several names with and without a small package mounted, and
// expects yes only while a mounted package holds that name.
TEST(FrontEndFilesTest, ALevelReadsTheListsOnlyFromAPackageThatCarriesThem) {
  // The cases describe a level, so the shell must not be active when they run.
  ASSERT_FALSE(CShellState::Get().IsActive());
  uint8_t bytes[4] = {'a', '\n', 'b', '\n'};
  PackageEntry entries[1];
  // Entries are found by name hash, and "CREDITS.DAT" must find this one too, so case does not
  // matter.
  entries[0].nameHash = CrcString(0, "credits.dat");
  entries[0].size = sizeof bytes;
  entries[0].data = bytes;
  PackageDirectory directory{1, entries};
  struct Case {
    const char* name;
    bool mounted;
    bool read;
  };
  const Case cases[] = {{"credits.dat", false, false},     {"battledrills.dat", false, false},
                        {"credits.dat", true, true},       {"CREDITS.DAT", true, true},
                        {"battledrills.dat", true, false}, {nullptr, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name != nullptr ? c.name : "(null)")
                                    << (c.mounted ? " mounted" : ""));
    // Mounted for one case at a time, so the unmounted cases cannot see the entry.
    if (c.mounted) MountPackage(&directory);
    EXPECT_EQ(ShouldReadFrontEndFile(c.name), c.read);
    if (c.mounted) UnmountPackage(&directory);
  }
}

}  // namespace
