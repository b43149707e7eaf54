#pragma once
// A fixture that maps the drives D:, T:, U: and Z: to fresh folders below the
// system's temporary folder and restores the platform state afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

class TempDriveTest : public ::testing::Test {
 protected:
  // A random tag per process keeps parallel test runs apart.
  static uint32_t ProcessTag() {
    static const uint32_t tag = std::random_device{}();
    return tag;
  }

  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::filesystem::temp_directory_path() /
            ("files_test_" + std::to_string(ProcessTag()) + "_" + std::to_string(counter++) + "_" +
             std::string(info ? info->name() : "x"));
    std::filesystem::remove_all(base_);
    for (const char* d : {"D", "T", "U", "Z"}) std::filesystem::create_directories(base_ / d);
    platform::Drives().Reset();
    for (char d : {'D', 'T', 'U', 'Z'}) platform::Drives().SetRoot(d, (base_ / std::string(1, d)).string());
    platform::Files().Faults() = platform::FaultPlan{};
    platform::Files().SetFixedTime(std::nullopt);
  }
  void TearDown() override {
    // Complete whatever a test left queued, so no routine outlives it.
    while (platform::Files().PendingRequests() > 0) platform::Files().AlertableSleep(0);
    platform::Files().Faults() = platform::FaultPlan{};
    platform::Files().SetFixedTime(std::nullopt);
    platform::Drives().Reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Host path of a file below a drive's folder ('/' separated).
  std::filesystem::path Host(char drive, const std::string& relative) const {
    return base_ / std::string(1, drive) / relative;
  }
  void WriteHost(char drive, const std::string& relative, const std::string& bytes) const {
    const auto path = Host(drive, relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ReadHost(char drive, const std::string& relative) const {
    std::ifstream in(Host(drive, relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool ExistsHost(char drive, const std::string& relative) const {
    return std::filesystem::exists(Host(drive, relative));
  }

  std::filesystem::path base_;
};
