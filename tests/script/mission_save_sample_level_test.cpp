// The sample mission on "outpost" saved between its objectives and after its
// end: the snapshot read into a fresh load of the level keeps the
// objectives, the scored points and every pending callback once, and the
// mission then ends the same way the unsaved one did; a snapshot taken after
// the end keeps the ending, and a second ending changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "audio/vo_report_manager.h"
#include "cinematics/ambient_cinematic.h"
#include "cinematics/camera.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_track.h"
#include "cinematics/timed_cinematic.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "hud/contact_tracker.h"
#include "hud/hud_controller.h"
#include "input/radial_menu_controller.h"
#include "render/dynamic_light.h"
#include "render/level_render.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/objective_behaviours.h"
#include "script/manual_trigger.h"
#include "script/npc/default_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "core/time/clock.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/impacts/gore.h"
#include "effects/impacts/impact_manager.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/world/explosion_effect.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kMissionSaveSampleLevelAllies = CrcStringConst("Allies");
constexpr uint32_t kMissionSaveSampleLevelYard = CrcStringConst("obj_yard");
constexpr uint32_t kGuard = CrcStringConst("obj_guard");

class MissionSaveSampleLevelTest : public SampleLevelLogTest {
 protected:
  MissionSaveSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}

  static CActivateObjective* Objective(uint32_t name) {
    return dynamic_cast<CActivateObjective*>(CScriptManager::Get().FindScriptByName(name));
  }
  static bool Achieved(uint32_t name) {
    const CObjectiveScore* record = CScoreKeeper::Get().FindObjective(name);
    return record != nullptr && record->achieved != 0;
  }
  static bool ManualValue(const char* name) {
    bool value = false;
    return CManualTrigger::GetValueByName(CrcString(0, name), value) && value;
  }
  // Every waiting (script name, callback) pair, sorted.
  static std::vector<std::pair<uint32_t, uint32_t>> PendingPairs() {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks()) {
      const CScript* script = record->bound.GetObject();
      if (record->cancelled == 0 && script != nullptr) pairs.emplace_back(script->NameHash(), record->bound.GetHash());
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }
  // Downs the guard and runs frames until the mission is over; the frames it
  // took (0 when it did not end within the bound).
  int EndByTheGuard() {
    EXPECT_TRUE(ExecuteConsoleCommand("Char.Wound 4 enemy_1"));
    for (int frame = 1; frame <= 200; ++frame) {
      Frame(33);
      const CDefaultScript* script = CDefaultScript::Find();
      if (script != nullptr && script->MissionStopped()) return frame;
    }
    return 0;
  }
};

TEST_F(MissionSaveSampleLevelTest, ASaveBetweenTheObjectivesLoadsAndTheMissionEndsTheSameWay) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_TRUE(ManualValue("tSquadAlive"));  // nobody of the squad is down yet
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 18 6"));
  for (int i = 0; i < 600 && !Achieved(kMissionSaveSampleLevelYard); ++i) Frame(33);
  ASSERT_TRUE(Achieved(kMissionSaveSampleLevelYard)) << LogText();
  for (int i = 0; i < 3; ++i) Frame(33);
  ASSERT_NE(Objective(kGuard), nullptr);
  ASSERT_TRUE(Objective(kGuard)->ActiveFlag());
  EXPECT_FALSE(Objective(kMissionSaveSampleLevelYard)->ActiveFlag());
  // The yard is worth 100 points; what the squad's fire and wounds add or
  // take on the walk in depends on when the garrison notices it, so the
  // total at the save is the reference for the rest.
  const int32_t yard_total = CScoreKeeper::Get().FactionTotal(kMissionSaveSampleLevelAllies);
  EXPECT_GE(yard_total, 50);
  EXPECT_LE(yard_total, 150);

  CScriptManager& scripts = CScriptManager::Get();
  const uint32_t checksum = scripts.ComputeSyncChecksum();
  const auto pending = PendingPairs();
  std::vector<uint8_t> between = SaveWorld();
  const int unsaved_frames = EndByTheGuard();
  ASSERT_GT(unsaved_frames, 0) << LogText();
  const uint32_t unsaved_winner = CDefaultScript::Find()->Winner();
  const uint32_t unsaved_result = MissionEndState;
  const int32_t unsaved_total = CScoreKeeper::Get().FactionTotal(kMissionSaveSampleLevelAllies);
  EXPECT_EQ(unsaved_winner, kMissionSaveSampleLevelAllies);
  EXPECT_EQ(unsaved_result, 1u);
  EXPECT_EQ(unsaved_total, yard_total + 200);  // the guard's objective

  log_.clear();
  LoadWorldIntoFreshLevel(between, "outpost");
  EXPECT_EQ(Logged("post-load list:"), 1u) << LogText();
  EXPECT_EQ(scripts.ComputeSyncChecksum(), checksum);
  // Each waiting callback once, as saved.
  EXPECT_EQ(PendingPairs(), pending);
  EXPECT_TRUE(Objective(kGuard)->ActiveFlag());
  EXPECT_FALSE(Objective(kMissionSaveSampleLevelYard)->ActiveFlag());
  EXPECT_TRUE(Achieved(kMissionSaveSampleLevelYard));
  EXPECT_FALSE(Achieved(kGuard));
  EXPECT_FALSE(CDefaultScript::Find()->MissionOver());
  Frame(33);
  EXPECT_EQ(CScoreKeeper::Get().FactionTotal(kMissionSaveSampleLevelAllies), yard_total);
  EXPECT_EQ(EndByTheGuard(), unsaved_frames);
  EXPECT_EQ(CDefaultScript::Find()->Winner(), unsaved_winner);
  EXPECT_EQ(MissionEndState, unsaved_result);
  EXPECT_EQ(CScoreKeeper::Get().FactionTotal(kMissionSaveSampleLevelAllies), unsaved_total);
  EXPECT_EQ(Logged("win behaviour 0x84E75DEB ends the mission: winner 0xE531A8FF"), 1u) << LogText();

  Quit();
}

TEST_F(MissionSaveSampleLevelTest, ASaveAfterTheEndKeepsTheEndingAndASecondEndingChangesNothing) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set tDefeat"));
  for (int i = 0; i < 10 && !CDefaultScript::Find()->MissionStopped(); ++i) Frame(33);
  ASSERT_TRUE(CDefaultScript::Find()->MissionStopped());
  const uint32_t text = CDefaultScript::Find()->EndText();
  EXPECT_EQ(text, CrcStringConst("mission.outpost.failed"));
  std::vector<uint8_t> after = SaveWorld();
  LoadWorldIntoFreshLevel(after, "outpost");
  const CDefaultScript* loaded = CDefaultScript::Find();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->MissionOver());
  EXPECT_TRUE(loaded->MissionStopped());
  EXPECT_EQ(loaded->Winner(), CScoreKeeper::kNoWinner);
  EXPECT_EQ(loaded->EndText(), text);
  EXPECT_EQ(MissionEndState, 2u);
  EXPECT_EQ(CScoreKeeper::Get().mission_ended, 1);
  // The Allies' win afterwards changes nothing.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 4 enemy_1"));
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_EQ(MissionEndState, 2u);
  EXPECT_EQ(CDefaultScript::Find()->Winner(), CScoreKeeper::kNoWinner);
  Quit();
}

TEST_F(MissionSaveSampleLevelTest, TheAllAliveTriggerFallsWhenASquadSoldierGoesDown) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_TRUE(ManualValue("tSquadAlive"));
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_a"));
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_FALSE(ManualValue("tSquadAlive")) << LogText();
  Quit();
}

TEST_F(MissionSaveSampleLevelTest, ASaveAfterTheGuardIsDownLoadsWithTheWin) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 18 6"));
  for (int i = 0; i < 600 && !Achieved(kMissionSaveSampleLevelYard); ++i) Frame(33);
  ASSERT_TRUE(Achieved(kMissionSaveSampleLevelYard)) << LogText();
  // The guard's death made expressions in play whose ids the fresh level
  // gives to expressions of other kinds: the save still loads.
  ASSERT_GT(EndByTheGuard(), 0) << LogText();
  std::vector<uint8_t> after = SaveWorld();
  LoadWorldIntoFreshLevel(after, "outpost");
  const CDefaultScript* loaded = CDefaultScript::Find();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->MissionStopped());
  EXPECT_EQ(loaded->Winner(), kMissionSaveSampleLevelAllies);
  EXPECT_EQ(MissionEndState, 1u);
  EXPECT_TRUE(Achieved(kGuard));
  Quit();
}

// A save taken while the letterbox of the exclusive intro opens (its
// tracks playing) or closes (its last rows giving the screen back), or
// while the kill cam shows an enemy's death in slow motion under the
// letterbox, loads into a fresh level that goes on frame by frame exactly as
// the level that was saved: the same synchronisation values, the same
// letterbox, show and clock.
TEST_F(MissionSaveSampleLevelTest, ASaveDuringTheLetterboxOrTheKillCamsShowGoesOnFrameForFrame) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  const auto partly_open = [&] { return cinematics.letterbox_blend > 0.0f && cinematics.letterbox_blend < 1.0f; };
  // The running cinematic has played at least `frames` frames and still has
  // tracks under way.
  const auto tracks_playing_for = [&](uint32_t frames) {
    for (CCinematicEvent* event : cinematics.running) {
      const CCinematic* cinematic = event->AsCinematic();
      if (cinematic != nullptr && cinematic->frames_played >= frames && !cinematic->Active().IsEmpty()) return true;
    }
    return false;
  };
  // The running cinematic's report line is under way.
  const auto report_speaking = [&] {
    for (CCinematicEvent* event : cinematics.running) {
      const CCinematic* cinematic = event->AsCinematic();
      if (cinematic == nullptr) continue;
      for (const CCinematicTrack* track : cinematic->Active())
        if (track->command->kind == kCmdSay && track->Has(CCinematicTrack::kStarted) &&
            !track->Has(CCinematicTrack::kEnded))
          return true;
    }
    return false;
  };
  // A timed cinematic plays its take `take` or a later one, and a track of
  // it is under way.
  const auto timed_take_playing = [&](int32_t take) {
    for (CCinematicEvent* event : cinematics.running) {
      const auto* timed = dynamic_cast<const CTimedCinematic*>(event);
      if (timed == nullptr || timed->current_take < take) continue;
      for (const CCinematicTrack* track : timed->Active())
        if (track->Has(CCinematicTrack::kStarted) && !track->Has(CCinematicTrack::kEnded)) return true;
    }
    return false;
  };
  // An ambient member plays a line while its group waits with another.
  const auto ambient_member_running = [&] {
    bool waiting = false;
    for (const CAmbientCinematicGroup* group : cinematics.groups) waiting = waiting || !group->members.IsEmpty();
    for (CCinematicEvent* event : cinematics.running) {
      const auto* cinematic = dynamic_cast<const CAmbientCinematic*>(event);
      if (cinematic == nullptr) continue;
      for (const CCinematicTrack* track : cinematic->Active())
        if (track->command->kind == kCmdSay && track->Has(CCinematicTrack::kStarted) &&
            !track->Has(CCinematicTrack::kEnded))
          return waiting;
    }
    return false;
  };
  const struct {
    const char* name;
    std::vector<const char*> commands;
    // The state the save is taken in.
    std::function<bool()> ready;
    bool slow;
  } cases[] = {
      {"letterbox opening",
       {"Cinematic.Start intro exclusive"},
       [&] { return partly_open() && cinematics.letterbox_rate > 0.0f && cinematics.IsAnyEventRunning(); },
       false},
      // The report still waits out its start delay while the camera rides.
      {"tracks playing for 5 frames", {"Cinematic.Start intro exclusive"}, [&] { return tracks_playing_for(5); },
       false},
      // The rifleman has turned to his leader and the camera still rides.
      {"tracks playing for 12 frames", {"Cinematic.Start intro exclusive"}, [&] { return tracks_playing_for(12); },
       false},
      // The radio report speaks near the end of the camera's sweep.
      {"report speaking", {"Cinematic.Start intro exclusive"}, report_speaking, false},
      {"letterbox closing",
       {"Cinematic.Start intro exclusive"},
       [&] { return partly_open() && cinematics.letterbox_rate < 0.0f; },
       false},
      // The timed idle plays its takes in order, for ever, between random
      // pauses drawn from the game's generator: saved while Ray glances at
      // Luis in the second take.
      {"timed take",
       {"Cinematic.Timed idle 0.5 1.5 -1 2"},
       [&] { return timed_take_playing(1); },
       false},
      // Alpha's conversation runs as an ambient member, and its group
      // still holds the timed idle as a member of its own.
      {"ambient member running",
       {"Cinematic.Ambient Alpha 1.0 3.0 talk idle"},
       ambient_member_running,
       false},
      {"kill cam",
       {"cinematic.enableopforkillcam", "AI.Health enemy_1 4"},
       [&] { return cinematics.kill_cam.IsShowing() && cinematics.letterbox_blend > 0.0f; },
       true},
  };
  // The first letterbox of a run opened in the first seconds of play is at
  // full size at once: these letterboxes open over a second, whichever test
  // ran before in this process.
  const bool first_letterbox = CCinematicManager::first_letterbox;
  CCinematicManager::first_letterbox = false;
  StartUp();
  RegisterCinematicConsoleEntries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnterGame("outpost");
    for (int i = 0; i < 5; ++i) Frame(33);
    for (const char* command : c.commands) ASSERT_TRUE(ExecuteConsoleCommand(command)) << command;
    for (int i = 0; i < 400 && !c.ready(); ++i) Frame(33);
    ASSERT_TRUE(c.ready()) << LogText();
    ASSERT_FLOAT_EQ(CClock::GetGameClock().GetScale(), c.slow ? 0.1f : 1.0f);
    std::vector<uint8_t> during = SaveWorld();
    struct Step {
      uint32_t sync;
      bool showing;
      float blend;
      float scale;
      uint8_t running;
      // The cinematic camera holds the view, and its view (the camera
      // track drives it).
      bool cinematic_view;
      Matrix44 view;
    };
    auto run = [&]() {
      std::vector<Step> steps;
      // The intro's camera sweep and its fades last about 11 s.
      for (int i = 0; i < 400; ++i) {
        Frame(33);
        const CCamera* camera = CCameraSystem::Get().GetCamera(CCinematic::kCinematicCameraController);
        steps.push_back({ComputeRecordingSyncValue(), cinematics.kill_cam.IsShowing(), cinematics.letterbox_blend,
                         CClock::GetGameClock().GetScale(), cinematics.cinematic_running,
                         CCameraSystem::Get().GetSlotController(CCinematic::kCinematicCameraSlot) ==
                             CCinematic::kCinematicCameraController,
                         camera != nullptr ? camera->world : Matrix44{}});
      }
      return steps;
    };
    const std::vector<Step> unsaved = run();
    // The show ended within the frames, the letterbox went and the clock
    // came back.
    EXPECT_FALSE(unsaved.back().showing);
    EXPECT_EQ(unsaved.back().blend, 0.0f);
    EXPECT_FLOAT_EQ(unsaved.back().scale, 1.0f);
    LoadWorldIntoFreshLevel(during, "outpost");
    EXPECT_EQ(cinematics.kill_cam.IsShowing(), c.slow);
    EXPECT_TRUE(c.ready());
    const std::vector<Step> loaded = run();
    ASSERT_EQ(loaded.size(), unsaved.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
      EXPECT_EQ(loaded[i].sync, unsaved[i].sync) << i;
      EXPECT_EQ(loaded[i].showing, unsaved[i].showing) << i;
      EXPECT_FLOAT_EQ(loaded[i].blend, unsaved[i].blend) << i;
      EXPECT_FLOAT_EQ(loaded[i].scale, unsaved[i].scale) << i;
      EXPECT_EQ(loaded[i].running, unsaved[i].running) << i;
      if (unsaved[i].cinematic_view) {
        EXPECT_EQ(std::memcmp(&loaded[i].view, &unsaved[i].view, sizeof(Matrix44)), 0) << i;
      }
      EXPECT_EQ(loaded[i].cinematic_view, unsaved[i].cinematic_view) << i;
    }
    ReturnToShell();
  }
  Quit();
  CCinematicManager::first_letterbox = first_letterbox;
}

// A save taken while the view flies between the leaders (the flight is not
// saved: the share writes slot 2 as empty) loads into a fresh level that goes
// on frame for frame with the same synchronisation values as the level
// that was saved, whose flight went on to its end.
// A save with a named report current and the report indicator lit loads into
// a fresh level with the same report and the indicator's time, and goes on
// frame for frame: the same synchronisation values and indicator times.
TEST_F(MissionSaveSampleLevelTest, ASaveWithAReportCurrentAndTheIndicatorLitGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  CVOReportManager& reports = CVOReportManager::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("VO.Report gate_report"));
  const uint32_t report = reports.CurrentReportName();
  ASSERT_NE(report, 0u) << LogText();
  for (int i = 0; i < 3; ++i) Frame(33);
  const HUDReportRecord& lamp = CHUDController::Get().report_records[0];
  ASSERT_NE(lamp.active, 0) << LogText();
  const float saved_time = lamp.remaining;
  EXPECT_EQ(saved_time, CVOReportManager::kLightSeconds);
  std::vector<uint8_t> lit = SaveWorld();
  auto run = [&]() {
    std::vector<uint32_t> syncs;
    for (int i = 0; i < 90; ++i) {
      Frame(33);
      uint32_t time_bits = 0;
      std::memcpy(&time_bits, &lamp.remaining, 4);
      syncs.push_back(ComputeRecordingSyncValue());
      syncs.push_back(time_bits);
    }
    return syncs;
  };
  const std::vector<uint32_t> unsaved = run();
  // Another report between the save and the load does not survive it.
  reports.ClearCurrent();
  LoadWorldIntoFreshLevel(lit, "outpost");
  EXPECT_EQ(reports.CurrentReportName(), report);
  EXPECT_NE(lamp.active, 0);
  EXPECT_EQ(lamp.remaining, saved_time);
  const std::vector<uint32_t> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], unsaved[i]) << i;
  ReturnToShell();
  Quit();
}

TEST_F(MissionSaveSampleLevelTest, ASaveWhileTheViewFliesGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  CCameraSystem& cameras = CCameraSystem::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fly soldier_d"));
  for (int i = 0; i < 4; ++i) Frame(33);
  ASSERT_TRUE(cameras.fly_to.IsRunning()) << LogText();
  std::vector<uint8_t> during = SaveWorld();
  auto run = [&](uint32_t* flying) {
    std::vector<uint32_t> syncs;
    for (int i = 0; i < 150; ++i) {
      Frame(33);
      *flying += cameras.fly_to.IsRunning();
      syncs.push_back(ComputeRecordingSyncValue());
    }
    return syncs;
  };
  uint32_t flying_unsaved = 0, flying_loaded = 0;
  const std::vector<uint32_t> unsaved = run(&flying_unsaved);
  EXPECT_GT(flying_unsaved, 0u);
  EXPECT_FALSE(cameras.fly_to.IsRunning());
  LoadWorldIntoFreshLevel(during, "outpost");
  EXPECT_FALSE(cameras.fly_to.IsRunning());
  const std::vector<uint32_t> loaded = run(&flying_loaded);
  EXPECT_EQ(flying_loaded, 0u);
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], unsaved[i]) << i;
  ReturnToShell();
  Quit();
}

// The contact tracker's marks travel with the world: a save taken once
// Alpha's sightings have filled the tracker, with a mark on the enemy seen,
// loads into a fresh level with the same marks on the same units, and goes
// on frame for frame with the same synchronisation values and marks; the
// sightings of the loaded level fill the tracker again from the first frame.
TEST_F(MissionSaveSampleLevelTest, ASaveWithContactsKnownKeepsTheMarksAndGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  CContactTracker& tracker = CContactTracker::Get();
  const auto seen_enemy = [&tracker]() -> CCore* {
    for (CContactRecord* record = tracker.FirstHostileContact(); record != nullptr;
         record = tracker.NextHostileContact(record))
      if (record->GetLatestObserver() >= 2) return record->Unit();
    return nullptr;
  };
  CCore* enemy = nullptr;
  for (int i = 0; i < 200 && enemy == nullptr; ++i) {
    Frame(33);
    enemy = seen_enemy();
  }
  ASSERT_NE(enemy, nullptr) << "no team saw an enemy";
  const uint32_t enemy_id = enemy->entity_id;
  tracker.UpdateMark(enemy);
  ASSERT_EQ(tracker.mark_count, 1u);
  const Vector3 marked = tracker.marks[0].position;
  std::vector<uint8_t> saved = SaveWorld();
  struct Step {
    uint32_t sync;
    uint32_t marks;
    uint32_t mark_unit;
  };
  auto run = [&](uint32_t* frames_known) {
    std::vector<Step> steps;
    for (int i = 0; i < 90; ++i) {
      Frame(33);
      *frames_known += seen_enemy() != nullptr;
      const CCore* unit = tracker.mark_count > 0
                              ? dynamic_cast<const CCore*>(CSerializable::FindById(tracker.marks[0].unit_id))
                              : nullptr;
      steps.push_back({ComputeRecordingSyncValue(), tracker.mark_count, unit != nullptr ? unit->entity_id : 0u});
    }
    return steps;
  };
  uint32_t known_unsaved = 0, known_loaded = 0;
  const std::vector<Step> unsaved = run(&known_unsaved);
  EXPECT_GT(known_unsaved, 0u);
  // Marks set between the save and the load do not survive it.
  tracker.Clear();
  tracker.UpdateMark(CHUDController::Get().ControlledUnit());
  LoadWorldIntoFreshLevel(saved, "outpost");
  ASSERT_EQ(tracker.mark_count, 1u);
  EXPECT_EQ(tracker.marks[0].position.x, marked.x);
  EXPECT_EQ(tracker.marks[0].position.y, marked.y);
  EXPECT_EQ(tracker.marks[0].position.z, marked.z);
  const CCore* loaded_unit = dynamic_cast<const CCore*>(CSerializable::FindById(tracker.marks[0].unit_id));
  ASSERT_NE(loaded_unit, nullptr);
  EXPECT_EQ(loaded_unit->entity_id, enemy_id);
  const std::vector<Step> loaded = run(&known_loaded);
  EXPECT_GT(known_loaded, 0u);
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded[i].sync, unsaved[i].sync);
    EXPECT_EQ(loaded[i].marks, unsaved[i].marks);
    EXPECT_EQ(loaded[i].mark_unit, unsaved[i].mark_unit);
  }
  ReturnToShell();
  Quit();
}

// A reserve brought in by a spawn request (game message kind 33) is saved
// with the world: the snapshot loads into a fresh level with him in play at
// the south field, the slot a ticket down and the encounter's pool one
// less, and goes on frame for frame.
TEST_F(MissionSaveSampleLevelTest, ASaveWithAReserveBroughtInByASpawnRequestGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  CSpawnManager& spawns = CSpawnManager::Get();
  ASSERT_TRUE(ExecuteConsoleCommand("Net.Send 33 allies_reserves spare_1 south_field -1"));
  CCore* spare = spawns.FindCore(CrcStringConst("spare_1"));
  ASSERT_NE(spare, nullptr);
  for (int i = 0; i < 90 && spare->spawn_state != kCoreInWorld; ++i) Frame(33);
  ASSERT_EQ(spare->spawn_state, kCoreInWorld) << LogText();
  const CSpawnEncounter* reserves = spawns.FindEncounter(CrcStringConst("allies_reserves"));
  ASSERT_NE(reserves, nullptr);
  EXPECT_EQ(reserves->pool, 1);
  for (int i = 0; i < 3; ++i) Frame(33);
  std::vector<uint8_t> saved = SaveWorld();
  auto run = [&]() {
    std::vector<uint32_t> syncs;
    for (int i = 0; i < 60; ++i) {
      Frame(33);
      syncs.push_back(ComputeRecordingSyncValue());
    }
    return syncs;
  };
  const std::vector<uint32_t> unsaved = run();
  LoadWorldIntoFreshLevel(saved, "outpost");
  spare = spawns.FindCore(CrcStringConst("spare_1"));
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->spawn_state, kCoreInWorld);
  reserves = spawns.FindEncounter(CrcStringConst("allies_reserves"));
  ASSERT_NE(reserves, nullptr);
  EXPECT_EQ(reserves->pool, 1);
  const std::vector<uint32_t> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], unsaved[i]) << i;
  ReturnToShell();
  Quit();
}

// The radial menus are the console's own: a save taken with the move menu
// open loads into a fresh level with no menu open or current, and goes on
// frame for frame with the same synchronisation values as the level that
// was saved, whose menu stayed up.
TEST_F(MissionSaveSampleLevelTest, ASaveWithARadialMenuOpenLoadsWithNoneOpenAndGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  CRadialMenuController& radial = CRadialMenuController::Get();
  OpenRadialMenu(CrcStringConst("TeamPickMove"));
  Frame(33);
  ASSERT_TRUE(radial.IsOpen()) << LogText();
  std::vector<uint8_t> during = SaveWorld();
  auto run = [&](uint32_t* open_frames) {
    std::vector<uint32_t> syncs;
    for (int i = 0; i < 90; ++i) {
      Frame(33);
      *open_frames += radial.IsOpen();
      syncs.push_back(ComputeRecordingSyncValue());
    }
    return syncs;
  };
  uint32_t open_unsaved = 0, open_loaded = 0;
  const std::vector<uint32_t> unsaved = run(&open_unsaved);
  EXPECT_GT(open_unsaved, 0u);
  LoadWorldIntoFreshLevel(during, "outpost");
  EXPECT_FALSE(radial.IsOpen());
  EXPECT_EQ(radial.Current(), nullptr);
  const std::vector<uint32_t> loaded = run(&open_loaded);
  EXPECT_EQ(open_loaded, 0u);
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], unsaved[i]) << i;
  ReturnToShell();
  Quit();
}

// A save two frames after a grenade's explosion, while the explosion still
// pushes and its blast wind still blows, loads into a fresh level and goes on
// frame for frame: the same synchronisation values, level wind and sources,
// with the gore option on and off.
TEST_F(MissionSaveSampleLevelTest, ASaveTwoFramesAfterAGrenadeGoesOnFrameForFrameWithGoreOnAndOff) {
  const auto explosions = [] {
    int count = 0;
    for (const CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects())
      count += dynamic_cast<const CExplosionEffect*>(effect) != nullptr ? 1 : 0;
    return count;
  };
  struct Step {
    uint32_t sync;
    float direction;
    float strength;
    size_t sources;
    int explosions;
    // The blast's lights and their radii: the light is lit again from the
    // loaded explosion, as old as it (to the rounding of a drawn frame's
    // 33 ms against the update's thirtieth).
    size_t timed_lights;
    float timed_radius;  // compared within a hundredth of a metre a light
    bool operator==(const Step& other) const {
      return sync == other.sync && direction == other.direction && strength == other.strength &&
             sources == other.sources && explosions == other.explosions && timed_lights == other.timed_lights &&
             std::fabs(timed_radius - other.timed_radius) <= 0.015f * static_cast<float>(timed_lights);
    }
  };
  const auto timed_lights = [] {
    std::pair<size_t, float> lights{0, 0.0f};
    for (const DynamicLight* light : CLevelRender::Get().DynamicLights()) {
      // The blast's: a second long, of radius 5 (the sky's strikes light
      // the level too).
      if (light->lifetime != 1.0f || light->base_radius != 5.0f) continue;
      ++lights.first;
      lights.second += light->Radius();
    }
    return lights;
  };
  const auto run = [&] {
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) {
      Frame(33);
      const CAmbientWind* wind = CParticleEffectManager::Get().LevelWind();
      const std::pair<size_t, float> lights = timed_lights();
      steps.push_back({ComputeRecordingSyncValue(), wind != nullptr ? wind->direction : -1.0f,
                       wind != nullptr ? wind->strength : -1.0f, CParticleEffectManager::Get().Forces().size(),
                       explosions(), lights.first, lights.second});
    }
    return steps;
  };
  const uint8_t gore_kept = WorldGoreEnabled;
  StartUp();
  for (const uint8_t gore : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(gore));
    WorldGoreEnabled = gore;
    EnterGame("outpost");
    // The level start may apply the profile's option: held as asked.
    WorldGoreEnabled = gore;
    const uint32_t bursts_before = CGoreChunks::bursts;
    for (int i = 0; i < 5; ++i) Frame(33);
    ASSERT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 12 1.5 8 10.5 0 8.5"));
    for (int i = 0; i < 300 && explosions() == 0; ++i) Frame(33);
    ASSERT_EQ(explosions(), 1) << LogText();
    Frame(33);
    Frame(33);
    ASSERT_EQ(explosions(), 1);
    ASSERT_EQ(CParticleEffectManager::Get().Forces().size(), 2u) << "the level wind and the blast";
    std::vector<uint8_t> after = SaveWorld();
    const std::vector<Step> unsaved = run();
    EXPECT_EQ(unsaved.back().explosions, 0);
    EXPECT_EQ(unsaved.front().timed_lights, 1u) << "the blast's light";
    EXPECT_EQ(unsaved.back().timed_lights, 0u) << "over within its second";
    LoadWorldIntoFreshLevel(after, "outpost");
    EXPECT_EQ(explosions(), 1);
    const std::vector<Step> loaded = run();
    ASSERT_EQ(loaded.size(), unsaved.size());
    for (size_t i = 0; i < loaded.size(); ++i)
      EXPECT_TRUE(loaded[i] == unsaved[i]) << i << ": sync " << loaded[i].sync << "/" << unsaved[i].sync << ", lights "
                                           << loaded[i].timed_lights << "/" << unsaved[i].timed_lights << ", radii "
                                           << loaded[i].timed_radius << "/" << unsaved[i].timed_radius;
    // With gore on the blast threw the dead soldier's body parts, with it
    // off none.
    if (gore != 0) {
      EXPECT_GT(CGoreChunks::bursts, bursts_before);
    } else {
      EXPECT_EQ(CGoreChunks::bursts, bursts_before);
    }
    ReturnToShell();
  }
  WorldGoreEnabled = gore_kept;
  Quit();
}

}  // namespace
