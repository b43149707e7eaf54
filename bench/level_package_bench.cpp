// Loading a compressed level package with a 64 MB image (read, inflate,
// relocation and directory checks, mounting, release), again and as the first
// load of a run (memory fresh from the host), beside references on
// the same image stream: zlib's uncompress into memory already touched (the
// reference the load is measured against) and into fresh memory, libdeflate
// into memory already touched, and a plain copy of the image. Each counts the
// image's bytes.
//
// The package is written once per process into a temporary folder mapped as
// the disc drive D:.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "content/package_writer.h"
#include "foundation/level/package_format.h"
#include "platform/fs/drives.h"

namespace {

constexpr uint32_t kFileCount = 16;
constexpr uint32_t kFileSize = 4u << 20;  // 16 x 4 MB of loading files

// Semi-compressible bytes (about 2.5:1): phrases drawn from a dictionary larger
// that nearly fills the inflate window, with random bytes between them, so that inflate
// has both matches and literals.
std::vector<uint8_t> LevelData(uint32_t size, uint32_t seed) {
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  std::vector<std::vector<uint8_t>> phrases(1024);
  for (auto& phrase : phrases) {
    phrase.resize(6 + next() % 40);
    for (auto& b : phrase) b = static_cast<uint8_t>(next());
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    const auto& phrase = phrases[next() % phrases.size()];
    bytes.insert(bytes.end(), phrase.begin(), phrase.end());
    if (next() % 2 == 0) bytes.push_back(static_cast<uint8_t>(next()));
  }
  bytes.resize(size);
  return bytes;
}

struct Package {
  Package() {
    folder = std::filesystem::temp_directory_path() / ("bench_pak_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    LevelPackageWriter writer;
    for (uint32_t i = 0; i < kFileCount; ++i) {
      writer.AddLoadingFile("cell" + std::to_string(i) + ".dat", LevelData(kFileSize, i));
    }
    writer.AddResidentFile("menu.ui", LevelData(64u << 10, 99));
    writer.SetCollisionData(LevelData(256u << 10, 100));
    const std::vector<uint8_t> file = writer.Build(true);
    const LevelPackageHeader& header = writer.BuiltHeader();
    imageSize = header.ImageSize();
    stream.assign(file.begin() + kPackageSectorSize,
                  file.begin() + kPackageSectorSize + header.ImageCompressedSize());
    fileSize = file.size();
    std::ofstream out(folder / "bench.pak", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  ~Package() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  std::vector<uint8_t> stream;  // the image's zlib stream
  uint32_t imageSize = 0;
  size_t fileSize = 0;
};

const Package& SharedPackage() {
  static const Package package;
  return package;
}

void Describe(benchmark::State& state, const Package& package) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * package.imageSize);
  state.counters["image_MB"] = static_cast<double>(package.imageSize) / (1 << 20);
  state.counters["stream_MB"] = static_cast<double>(package.stream.size()) / (1 << 20);
}

// Loads and releases the package each iteration. With `fresh` the image and
// stream memory kept between loads is given back first (outside the measured
// time), so every load is the first load of a run.
void RunLoads(benchmark::State& state, bool fresh) {
  const Package& package = SharedPackage();
  platform::Drives().SetRoot('D', package.folder.string());
  ShutdownLevelPackage();
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      ShutdownLevelPackage();
      state.ResumeTiming();
    }
    if (!LoadLevelPackage("D:\\bench.pak")) {
      state.SkipWithError("the package did not load");
      break;
    }
    ReleaseLevelPackage();
  }
  ShutdownLevelPackage();
  Describe(state, package);
}

void BM_LevelPackageLoad(benchmark::State& state) { RunLoads(state, false); }
BENCHMARK(BM_LevelPackageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_LevelPackageFirstLoad(benchmark::State& state) { RunLoads(state, true); }
BENCHMARK(BM_LevelPackageFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ZlibUncompressImage(benchmark::State& state) {
  const Package& package = SharedPackage();
  std::vector<uint8_t> image(package.imageSize);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(image.size());
    if (uncompress(image.data(), &size, package.stream.data(), static_cast<uLong>(package.stream.size())) !=
            Z_OK ||
        size != package.imageSize) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(image.data());
  }
  Describe(state, package);
}
BENCHMARK(BM_ZlibUncompressImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ZlibUncompressFreshImage(benchmark::State& state) {
  const Package& package = SharedPackage();
  for (auto _ : state) {
    // Not value-initialised: the pages are first touched by the inflate.
    std::unique_ptr<uint8_t[]> image(new uint8_t[package.imageSize]);
    uLongf size = package.imageSize;
    if (uncompress(image.get(), &size, package.stream.data(), static_cast<uLong>(package.stream.size())) !=
            Z_OK ||
        size != package.imageSize) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(image.get());
  }
  Describe(state, package);
}
BENCHMARK(BM_ZlibUncompressFreshImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_LibdeflateImage(benchmark::State& state) {
  const Package& package = SharedPackage();
  std::vector<uint8_t> image(package.imageSize);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t size = 0;
    if (libdeflate_zlib_decompress(decompressor, package.stream.data(), package.stream.size(), image.data(),
                                   image.size(), &size) != LIBDEFLATE_SUCCESS ||
        size != package.imageSize) {
      state.SkipWithError("libdeflate failed");
      break;
    }
    benchmark::DoNotOptimize(image.data());
  }
  libdeflate_free_decompressor(decompressor);
  Describe(state, package);
}
BENCHMARK(BM_LibdeflateImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_MemcpyImage(benchmark::State& state) {
  const Package& package = SharedPackage();
  std::vector<uint8_t> source(package.imageSize, 0x5A);
  std::vector<uint8_t> image(package.imageSize);
  for (auto _ : state) {
    std::memcpy(image.data(), source.data(), image.size());
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  Describe(state, package);
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
