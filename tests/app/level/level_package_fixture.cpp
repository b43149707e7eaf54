/*
 * Gives level-package tests a known starting state, a sample package to load and ways to look at
 * what a load did. SetUp makes the drives, resets the globals and turns the call trace on; a test
 * then writes a package with WritePackage, loads it, and checks mounted files, traced calls and
 * the error count. TearDown undoes this with the drives last. The trace and the error counter are
 * global, so SetUp clears both.
 */
#include "level_package_fixture.h"

#include <algorithm>

#include "app/level/loading_screen.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "content/texture_pack_writer.h"
#include "core/debug/call_trace.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"

namespace {
int g_disk_errors = 0;
void CountDiskError() { ++g_disk_errors; }
}  // namespace

int DiskErrors() { return g_disk_errors; }

std::vector<std::string> TracedCalls(const std::vector<std::string>& names) {
  std::vector<std::string> calls;
  // Repeated calls are kept, so a comparison with an expected list also fails when a step runs
  // twice.
  for (const std::string& call : CallTrace())
    if (std::find(names.begin(), names.end(), call) != names.end()) calls.push_back(call);
  return calls;
}

bool Traced(const std::string& name) {
  const std::vector<std::string>& trace = CallTrace();
  return std::find(trace.begin(), trace.end(), name) != trace.end();
}

std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    // Unsigned overflow wraps, so every run gets the same bytes. The first x is 87628868, whose
    // top byte is 5.
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

void LevelPackageTest::SetUp() {
  TempDriveTest::SetUp();
  ResetAsyncFileSectorSizes();
  g_disk_errors = 0;
  previousHandler_ = SetDiskErrorHandler(&CountDiskError);
  CSoundSystem::Create();
  ShutdownLevelPackage();
  CloseLoadingScreen();
  // The main texture pack every new package loads; it fills nothing.
  const std::vector<uint8_t> pack = BuildTexturePack({});
  WriteHost('D', "main.tex", std::string(pack.begin(), pack.end()));
  // Cleared and enabled last, so the trace holds nothing from the set-up above.
  ClearCallTrace();
  SetCallTraceEnabled(true);
}

void LevelPackageTest::TearDown() {
  SetCallTraceEnabled(false);
  ClearCallTrace();
  ShutdownLevelPackage();
  CloseLoadingScreen();
  CCinematicManager::Get().UnloadCinematics();
  SetDiskErrorHandler(previousHandler_);
  ResetAsyncFileSectorSizes();
  TempDriveTest::TearDown();
}

LevelPackageWriter LevelPackageTest::SampleWriter(SamplePackage* sample) {
  LevelPackageWriter w;
  // Node records are 208 bytes apart, so the second one starts at nodeSection + 208.
  sample->nodeSection = w.AddSection(package_section::kSceneNodes, 2);
  w.PutU32(sample->nodeSection + 12, 0x1234);
  w.PutPointer(sample->nodeSection + 20, sample->nodeSection + 208);  // first child
  w.PutPointer(sample->nodeSection + 208 + 16, sample->nodeSection);  // parent
  sample->soundSection = w.AddSection(package_section::kSoundBanks, 2);
  const uint32_t bank = w.Allocate(32, 16);
  w.PutU32(sample->soundSection, 111);
  w.PutPointer(sample->soundSection + 4, bank);
  w.PutU32(sample->soundSection + 8, 32);
  w.PutU32(sample->soundSection + 12, 222);  // no data
  w.AddResidentFile("menu.ui", Bytes("menu layout"));
  w.AddResidentFile("bonus.dat", Bytes("bonus list"));
  w.AddLoadingFile("cell.dat", std::vector<uint8_t>(5000, 7));
  w.AddLoadingFile("occ.dat", Bytes("occlusion"));
  w.AddLoadingFile("noise.dat", Noise(40000));
  w.SetCollisionData(Bytes("collision soup"));
  sample->graphicsBytes.resize(6000);
  // The cast keeps the low eight bits: i = 37 gives 259, stored as 3.
  for (size_t i = 0; i < sample->graphicsBytes.size(); ++i) sample->graphicsBytes[i] = static_cast<uint8_t>(i * 7);
  sample->graphicsData = w.AddGraphics(sample->graphicsBytes);
  return w;
}

void LevelPackageTest::WritePackage(const std::string& name, const std::vector<uint8_t>& bytes, char drive) {
  WriteHost(drive, name, std::string(bytes.begin(), bytes.end()));
}

std::string LevelPackageTest::ReadMounted(const char* name) {
  CFileStream stream(name, "rb");
  if (!stream.IsOpen()) return std::string();
  std::string out(stream.GetSize(), '\0');
  const size_t n = stream.Read(out.data(), 1, out.size());
  // Drops the zero fill beyond the bytes actually read.
  out.resize(n);
  return out;
}
