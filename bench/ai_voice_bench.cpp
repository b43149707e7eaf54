// The voice record's frame step over 32 soldiers in 8 fire teams of 4,
// each with a queue of four lines waiting behind the kill cam, and with the
// queue played out (lines no bank holds).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

namespace {

// The kill cam shows (one kill on screen) or does not, set by hand.
void SetKillCamShowing(bool showing) {
  CKillCam& cam = CCinematicManager::Get().kill_cam;
  cam.active.Clear();
  cam.current = nullptr;
  if (showing) cam.current = &cam.active.PushBack(CKillCamEntry{1, 0})->value;
}

constexpr int kTeams = 8;
constexpr int kMembers = 4;

struct Placed {
  CGameObject unit;
  CAISoldier soldier;
};

class Speakers {
 public:
  Speakers() {
    SetLogLevel(LogLevel::Off);
    CAIActionManager::Get().ResetForLevel();
    CAIManager::Get().SetupLevel();
    for (int t = 0; t < kTeams; ++t) {
      const uint32_t name = CrcString(0, ("Team" + std::to_string(t)).c_str());
      for (int m = 0; m < kMembers; ++m) {
        placed_.push_back(std::make_unique<Placed>());
        Placed& p = *placed_.back();
        p.unit.SetPosition(Vector3{static_cast<float>(t) * 5.0f, 0.0f, static_cast<float>(m)});
        p.soldier.SetUnit(&p.unit);
        p.soldier.InitSoldier(0, 0);
        CAIManager::Get().AddSoldierToTeam(&p.soldier, name, true, false, true);
      }
    }
  }
  ~Speakers() {
    SetKillCamShowing(false);
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    placed_.clear();
  }
  void Fill() {
    for (auto& p : placed_) {
      p->soldier.voice.FlushQueue(1000.0f);
      for (int i = 0; i < 4; ++i) p->soldier.voice.SayAt("line", -1, 0, static_cast<float>(i), 0, nullptr);
    }
  }
  void Step(float dt) {
    for (auto& p : placed_) p->soldier.voice.Update(dt);
  }

 private:
  std::vector<std::unique_ptr<Placed>> placed_;
};

void BM_VoiceUpdateHeldByTheKillCam(benchmark::State& state) {
  Speakers speakers;
  SetKillCamShowing(true);
  speakers.Fill();
  for (auto _ : state) speakers.Step(1.0f / 30.0f);
}
BENCHMARK(BM_VoiceUpdateHeldByTheKillCam);

void BM_VoiceUpdatePlayingTheQueues(benchmark::State& state) {
  Speakers speakers;
  for (auto _ : state) {
    state.PauseTiming();
    SetKillCamShowing(true);
    speakers.Fill();
    SetKillCamShowing(false);
    state.ResumeTiming();
    for (int frame = 0; frame < 4; ++frame) speakers.Step(1.0f / 30.0f);
  }
}
BENCHMARK(BM_VoiceUpdatePlayingTheQueues);

}  // namespace
