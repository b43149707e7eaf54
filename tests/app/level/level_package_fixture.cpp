#include "level_package_fixture.h"

#include "core/files/file_stream.h"
#include "core/files/package_chain.h"

ServiceTrace& Trace() {
  static ServiceTrace trace;
  return trace;
}

namespace {

void Record(const std::string& call) { Trace().calls.push_back(call); }

LevelPackageServices RecordingServices() {
  LevelPackageServices s;
  s.openLoadingScreen = [] { Record("open-loading-screen"); };
  s.setLoadingPhase = [](int from, int to) { Record("phase " + std::to_string(from) + "-" + std::to_string(to)); };
  s.loadTexturePack = [](const char* path, uint8_t*, uint32_t) {
    Record(std::string("texture-pack ") + path);
    const bool campaign = std::string(path).find("campaign.tex") != std::string::npos;
    return campaign ? Trace().campaignPackResult : Trace().texturePackResult;
  };
  s.setPaletteTable = [](const uint8_t*, int32_t count) { Record("palette-table " + std::to_string(count)); };
  s.releasePaletteTable = [] { Record("release-palette-table"); };
  s.refreshSound = [] { Record("refresh-sound"); };
  s.unloadSoundBank = [](uint32_t hash) { Record("unload-bank " + std::to_string(hash)); };
  s.loadCinematicFile = [](int common) { Record("cinematic " + std::to_string(common)); };
  s.releaseAnimPageCache = [] { Record("release-anim-cache"); };
  s.releaseLevelDeviceResources = [] { Record("release-device"); };
  s.releaseFontLevelData = [] { Record("release-fonts"); };
  s.freeLocalizedTextBuffer = [] { Record("free-text"); };
  s.releaseFaceBank = [](const uint8_t* table) { Record(table ? "release-faces" : "release-faces null"); };
  s.resetGameStatus = [] { Record("reset-game-status"); };
  s.clearGameClockPause = [] { Record("clear-clock-pause"); };
  return s;
}

void CountDiskError() { ++Trace().diskErrors; }

}  // namespace

std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

namespace {

}  // namespace

void LevelPackageTest::SetUp() {
  TempDriveTest::SetUp();
  ResetAsyncFileSectorSizes();
  Trace() = ServiceTrace{};
  previousServices_ = SetLevelPackageServices(RecordingServices());
  previousHandler_ = SetDiskErrorHandler(&CountDiskError);
  ShutdownLevelPackage();
}

void LevelPackageTest::TearDown() {
  ShutdownLevelPackage();
  SetLevelPackageServices(previousServices_);
  SetDiskErrorHandler(previousHandler_);
  ResetAsyncFileSectorSizes();
  TempDriveTest::TearDown();
}

LevelPackageWriter LevelPackageTest::SampleWriter(SamplePackage* sample) {
  LevelPackageWriter w;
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
  out.resize(n);
  return out;
}
