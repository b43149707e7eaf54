#pragma once
// A fixture for level-package tests: temporary drives with an empty main
// texture pack, the call trace on, a counter of disk errors, and a sample
// package written by the package writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "content/package_writer.h"
#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "platform/fs/temp_drive_fixture.h"

// Disk errors reported since the test began.
int DiskErrors();
// The traced calls among `names`, in the order they ran.
std::vector<std::string> TracedCalls(const std::vector<std::string>& names);
bool Traced(const std::string& name);
// Incompressible bytes (a fixed pseudo-random sequence).
std::vector<uint8_t> Noise(size_t size);

// Offsets of the sample package's records.
struct SamplePackage {
  uint32_t nodeSection = 0;      // two scene-node records
  uint32_t soundSection = 0;     // two sound-bank records, the first with data
  uint32_t graphicsData = 0;     // offset of the sample bytes in the graphics block
  std::vector<uint8_t> graphicsBytes;
};

class LevelPackageTest : public TempDriveTest {
 public:

  // A writer holding the sample content: two scene nodes (the first pointing
  // at the second), two sound banks, resident files "menu.ui" and
  // "bonus.dat", loading files "cell.dat", "occ.dat", 40000 bytes of noise in
  // "noise.dat" and the collision data,
  // and a graphics block of 6000 bytes.
  static LevelPackageWriter SampleWriter(SamplePackage* sample);
  void WritePackage(const std::string& name, const std::vector<uint8_t>& bytes, char drive = 'D');
  // Contents of a mounted file opened by name through CFileStream ("" when it
  // does not open).
  static std::string ReadMounted(const char* name);
  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

 protected:
  void SetUp() override;
  void TearDown() override;

  DiskErrorHandler previousHandler_ = nullptr;
};
