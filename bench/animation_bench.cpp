// The animation store's costs: decoding packed tracks (bytes of unpacked
// data per second), sampling the bones of many characters, and mapping
// tracks through a page cache that must evict.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "content/sample_animation.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// A set of 30 bones (a root and a chain of 29) and eight clips of 13 keys in
// which every bone turns and the hips move, made as the sample data is.
struct BenchSet {
  std::vector<uint8_t> image;
  AnimSet* set = nullptr;
  BenchSet() {
    SetLogLevel(LogLevel::Off);
    std::string skeleton = "bone b0 - 0 0 0\n";
    for (int i = 1; i < 30; ++i)
      skeleton += "bone b" + std::to_string(i) + " b" + std::to_string(i - 1) + " 0 0.1 0\n";
    std::string clips;
    for (int c = 0; c < 8; ++c) {
      clips += "clip clip" + std::to_string(c) + " 2.0 13\nmove b1 z 0 1\n";
      for (int i = 1; i < 30; ++i) clips += "turn b" + std::to_string(i) + " x 0.3 " + std::to_string(c) + "\n";
    }
    SampleAnimSet source;
    source.name = "bench";
    std::string error;
    ParseSampleSkeleton(skeleton, "bench", &source, &error);
    ParseSampleClips(clips, "bench", &source, &error);
    BuildSampleAnimSetImage(source, &image, &error);
    CAnimPageCache::Get().Construct();
    set = AddAnimSetImage(image.data(), image.size(), "bench.pak");
  }
  ~BenchSet() {
    ReleaseAnimSets();
    CAnimPageCache::Get().Shutdown();
  }
};

void BM_AnimDecode(benchmark::State& state) {
  BenchSet bench;
  std::vector<uint8_t> out(kMaxTrackBytes);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < bench.set->track_count; ++i) {
      TrackRt track = bench.set->tracks[i];
      track.resident = nullptr;
      benchmark::DoNotOptimize(AnimTrack::Decode(&track, out.data()));
      bytes += track.unpacked_size;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AnimDecode);

// 30 bones of 100 characters, each at its own fraction of the idle clip.
void BM_AnimSample30Bones100Characters(benchmark::State& state) {
  BenchSet bench;
  TrackRt* idle = AnimSet::FindTrack(bench.set, CrcStringConst("clip0"));
  CAnimPageCache::Get().MapBlock(idle);
  const int32_t bones = bench.set->bone_count;
  std::vector<Quaternion> rotations(static_cast<size_t>(bones));
  std::vector<Vector3> positions(static_cast<size_t>(bones));
  for (auto _ : state) {
    for (int c = 0; c < 100; ++c) {
      const float t = static_cast<float>(c) * 0.0099f;
      for (int32_t b = 0; b < bones; ++b) {
        const uint8_t* channel = AnimTrack::GetChannel(idle, b);
        rotations[static_cast<size_t>(b)] = AnimTrack::SampleRotation(channel, t, bench.set->bones[b].rest_rotation);
        positions[static_cast<size_t>(b)] = AnimTrack::SamplePosition(channel, t, bench.set->bones[b].rest_position);
      }
      benchmark::DoNotOptimize(rotations.data());
      benchmark::DoNotOptimize(positions.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 100 * bones);
}
BENCHMARK(BM_AnimSample30Bones100Characters);

// The tracks mapped in turn, every slot released after each third mapping,
// so that most mappings decode into a slot taken from the pool.
void BM_AnimMapBlockChurn(benchmark::State& state) {
  BenchSet bench;
  CAnimPageCache& cache = CAnimPageCache::Get();
  int32_t i = 0;
  for (auto _ : state) {
    TrackRt* track = &bench.set->tracks[i % bench.set->track_count];
    cache.MapBlock(track);
    benchmark::DoNotOptimize(track->resident);
    cache.AgeSlots();
    if (++i % 3 == 0) cache.ReleaseAll();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimMapBlockChurn);

}  // namespace
