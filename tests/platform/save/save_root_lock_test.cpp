/*
 * Checks that the save root lock admits one holder at a time, even between two objects in one
 * process, and that unusable storage gives kFailed rather than kInUse.
 */
#include "platform/save/save_root_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/temp_drive_fixture.h"

namespace {

using Result = platform::SaveRootLock::Result;

class SaveRootLockTest : public TempDriveTest {};

}  // namespace

TEST_F(SaveRootLockTest, OneHolderAtATime) {
  platform::SaveRootLock first;
  platform::SaveRootLock second;
  std::string error;
  ASSERT_EQ(first.Acquire("U:\\", &error), Result::kLocked) << error;
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.Acquire("U:\\", &error), Result::kInUse);
  EXPECT_NE(error.find("in use by another copy of the game"), std::string::npos) << error;
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.Acquire("U:\\", &error), Result::kLocked);
  // The lock file exists while the second object holds the lock; a release need not delete it for
  // the next Acquire to succeed.
  EXPECT_TRUE(ExistsHost('U', ".lock"));
}

TEST_F(SaveRootLockTest, AnUnmappedOrUnusableStorageFails) {
  platform::SaveRootLock lock;
  std::string error;
  platform::Drives().ClearRoot('U');
  EXPECT_EQ(lock.Acquire("U:\\", &error), Result::kFailed);
  // A folder in place of the lock file.
  platform::Drives().SetRoot('U', Host('U', "").string());
  // A directory cannot serve as the lock file, and the error has to name the path that is in the
  // way.
  std::filesystem::create_directories(Host('U', ".lock"));
  EXPECT_EQ(lock.Acquire("U:\\", &error), Result::kFailed);
  EXPECT_NE(error.find(".lock"), std::string::npos) << error;
}
