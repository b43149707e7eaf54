// The soldier's motion costs: the animation update of 100 walking soldiers
// (queue, aim, 30 bones composed, locomotion), pose changes that walk
// through hub poses, path planning, the soldier's whole frame and its
// checksum, on a "soldier" set holding every
// clip the pose graph names.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "characters/soldier_pose_data.h"
#include "content/sample_animation.h"
#include "core/debug/log.h"

namespace {

struct SoldierBench {
  std::vector<uint8_t> image;
  AnimSet* set = nullptr;
  std::vector<CSoldier*> soldiers;
  explicit SoldierBench(int count) {
    SetLogLevel(LogLevel::Off);
    std::string skeleton = "bone b0 - 0 0 0\n";
    for (int i = 1; i < 30; ++i)
      skeleton += "bone b" + std::to_string(i) + " b" + std::to_string(i - 1) + " 0 0.1 0\n";
    std::set<std::string> names;
    const soldier_pose_data::ClipList* lists[] = {
        &soldier_pose_data::kTransitionsList,    &soldier_pose_data::kLocomotionStartList,
        &soldier_pose_data::kLocomotionStopList, &soldier_pose_data::kLocomotionCycleList,
        &soldier_pose_data::kAdjustStepList,     &soldier_pose_data::kAimWeaponPoseList,
        &soldier_pose_data::kAimHeadPoseList,    &soldier_pose_data::kAlternatesList};
    for (const auto* list : lists) {
      for (int32_t i = 0; i < list->count; ++i) names.insert(list->entries[i].name);
    }
    std::string clips;
    int n = 0;
    for (const std::string& name : names) {
      clips += "clip " + name + " 1.0 5\nmove b1 z 0 " +
               (name.find("trav") != std::string::npos ? "0.7" : "0.4") + "\n";
      for (int b = 2; b < 30; b += 3)
        clips += "turn b" + std::to_string(b) + " x 0.2 " + std::to_string(n % 7) + "\n";
      ++n;
    }
    SampleAnimSet source;
    source.name = "soldier";
    std::string error;
    ParseSampleSkeleton(skeleton, "bench", &source, &error);
    ParseSampleClips(clips, "bench", &source, &error);
    BuildSampleAnimSetImage(source, &image, &error);
    CAnimPageCache::Get().Construct();
    set = AddAnimSetImage(image.data(), image.size(), "bench.pak");
    CSoldier::InitAnimationTables(set);
    for (int i = 0; i < count; ++i) {
      auto* s = new CSoldier;
      s->InitBody(kSoldierSetHash, 0, CrcStringConst("soldier"), "", "");
      s->SetPositionAndHeading(Vector3{static_cast<float>(i), 0.0f, 0.0f});
      s->SetIdlePose();
      soldiers.push_back(s);
    }
  }
  ~SoldierBench() {
    for (CSoldier* s : soldiers) s->Release();
    ReleaseAnimSets();
    CAnimPageCache::Get().Shutdown();
  }
};

// 100 soldiers walking 20 ahead, one 30 Hz frame each per iteration.
void BM_SoldierUpdateAnimation100(benchmark::State& state) {
  SoldierBench bench(100);
  for (CSoldier* s : bench.soldiers) {
    const SoldierPathPoint far{s->Position().x, 0.0f, 20.0f};
    s->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false);
  }
  for (auto _ : state) {
    for (CSoldier* s : bench.soldiers) {
      s->UpdateAnimation(0.033f);
      if (!s->IsMoving()) {
        s->SetPositionAndHeading(Vector3{s->Position().x, 0.0f, 0.0f});
        const SoldierPathPoint far{s->Position().x, 0.0f, 20.0f};
        s->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_SoldierUpdateAnimation100);

// From a kneeling shift to a standing corner and back: hubs both ways.
void BM_SoldierChangePoseHubWalk(benchmark::State& state) {
  SoldierBench bench(1);
  CSoldier* s = bench.soldiers[0];
  for (auto _ : state) {
    s->ClearAnimationQueue();
    benchmark::DoNotOptimize(s->ChangePose(4, 12, 0, 0, 0.0f, 0.0f));
    benchmark::DoNotOptimize(s->ChangePose(12, 33, 0, 0, 0.0f, 0.0f));
  }
}
BENCHMARK(BM_SoldierChangePoseHubWalk);

// A path of eight points accepted and its start and first plan made.
void BM_SoldierSetPathPlanning(benchmark::State& state) {
  SoldierBench bench(1);
  CSoldier* s = bench.soldiers[0];
  SoldierPathPoint points[8];
  for (int i = 0; i < 8; ++i) points[i] = SoldierPathPoint{static_cast<float>(i % 2), 0.0f, 3.0f * (i + 1)};
  for (auto _ : state) {
    s->StopMoving();
    s->SetIdlePose();
    benchmark::DoNotOptimize(s->SetPath(points, 8, 0, -1, Vector3{0, 0, 1}, false));
    s->UpdateLocomotion(0.0f);
    s->PopAnimationCommand();
    s->UpdateLocomotion(0.033f);
  }
}
BENCHMARK(BM_SoldierSetPathPlanning);

// The soldier's whole frame (settle timer, wound clock, animation, bones,
// bounds, body detail, weapon) of 32 idle soldiers, one 30 Hz frame each.
void BM_SoldierUpdate32(benchmark::State& state) {
  SoldierBench bench(32);
  for (CSoldier* s : bench.soldiers) s->Activate();
  for (auto _ : state) {
    for (CSoldier* s : bench.soldiers) s->Update(0.033f);
  }
  state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_SoldierUpdate32);

// The animation checksum of 32 soldiers walking (queue and motion state).
void BM_SoldierChecksum32(benchmark::State& state) {
  SoldierBench bench(32);
  for (CSoldier* s : bench.soldiers) {
    const SoldierPathPoint far{s->Position().x, 0.0f, 20.0f};
    s->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false);
    s->UpdateAnimation(0.033f);
  }
  uint32_t sum = 0;
  for (auto _ : state) {
    for (const CSoldier* s : bench.soldiers) sum ^= s->GetAnimationChecksum();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_SoldierChecksum32);

}  // namespace
