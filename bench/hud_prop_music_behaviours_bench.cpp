// One script step of the sample level "outpost" with every HUD, prop,
// navigation-edge, explosion, particle, airstrike, ammunition, music,
// ambient-sound and fog-of-war kind at work: the level's own grenade hint
// up, its alarm's music state pushed, its gate opened, crate woken and fan
// playing; besides them a UI lock that follows its trigger, a music state
// that re-arms, a mortar series that keeps going off along the yard, smoke
// at a locator, strikes given and called, Alpha's ammunition changed, the
// wind let loose, the fog switch fired, a prop hidden and shown, a prop
// damaged and a navigation edge closed and opened, the last ones again each
// step as their trigger flips.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "script/script_records.h"

namespace {

using bench_support::SampleProgram;

constexpr float kStep = 0.033f;

bool Load(const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  return ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size())) != nullptr;
}

void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }

void BM_OutpostScriptStepWithEveryHudPropAndMusicKind(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CScriptManager& scripts = CScriptManager::Get();
  // Driven each step by the flipping trigger "outpost_strike" (only the
  // console sets it in play) or the level's own alarm.
  const std::vector<std::vector<std::string>> records = {
      {"[CDisableUIDescriptor]", "Name = bench_lock", "Enabled = 1", "UseTrigger = 1", "Trigger = outpost_strike 0",
       "UI = TeamPickCover", "Tap = 1", "Hold = 1", "Disable = 1", "Update = 1"},
      {"[CSetMusicStateDescriptor]", "Name = bench_music", "Enabled = 1", "UseTrigger = 1",
       "Trigger = outpost_strike 0", "SetMusic = 1", "Music = outpost_amb"},
      {"[CActivateExplosionDescriptor]", "Name = bench_mortars", "Enabled = 1", "UseTrigger = 1",
       "Trigger = outpost_alarm 0", "Position = yard_centre", "Type = Mortar", "NumExplosions = 1000000",
       "TimeBetweenExplosions = 0"},
      {"[CActivateParticleEffectDescriptor]", "Name = bench_smoke", "Enabled = 1", "UseTrigger = 1",
       "Trigger = outpost_alarm 0", "ParticleType = campfire_smoke", "Locator = yard_centre"},
      {"[CAddAirstrikesDescriptor]", "Name = bench_strikes", "Enabled = 1", "UseTrigger = 1", "Reactivate = 1",
       "Trigger = outpost_strike 0", "Faction = Allies", "Airstrikes = 1"},
      {"[CSetAmmoLevelDescriptor]", "Name = bench_ammo", "Enabled = 1", "UseTrigger = 1", "Trigger = outpost_alarm 0",
       "Group = Alpha", "ChangeFrag = 1", "Frag = 1"},
      {"[CAmbientSoundDescriptor]", "Name = bench_wind", "Enabled = 1", "UseTrigger = 1",
       "Trigger = outpost_strike 0", "Sound = ambient::wind_loop"},
      {"[CToggleFOWDescriptor]", "Name = bench_fog", "Enabled = 1", "UseTrigger = 1", "Trigger = outpost_alarm 0",
       "FOW_On = 1"},
      {"[CHidePropDescriptor]", "Name = bench_hide", "Enabled = 1", "UseTrigger = 1", "Reactivate = 1",
       "Trigger = outpost_strike 0", "Prop = ammo_crate", "Hide = 1"},
      {"[CDamagePropDescriptor]", "Name = bench_damage", "Enabled = 1", "UseTrigger = 1", "Trigger = outpost_alarm 0",
       "Prop = ammo_crate", "Damage = 1"},
      {"[CActivateCellEdgeDescriptor]", "Name = bench_edge", "Enabled = 1", "UseTrigger = 1", "Reactivate = 1",
       "Trigger = outpost_strike 0", "Cell = YardSouth", "Edge = 1", "Group = Alpha"},
  };
  for (const std::vector<std::string>& record : records) {
    if (!Load(record)) {
      state.SkipWithError(("not made: " + record[1]).c_str());
      return;
    }
  }
  scripts.RestartDisabledScripts();
  Set("outpost_hint", true);
  Set("outpost_alarm", true);
  for (int i = 0; i < 30; ++i) scripts.Update(kStep);
  bool strike = false;
  for (auto _ : state) {
    strike = !strike;
    Set("outpost_strike", strike);
    scripts.Update(kStep);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutpostScriptStepWithEveryHudPropAndMusicKind)->Unit(benchmark::kMicrosecond);

}  // namespace
