#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/game_status.h"
#include "foundation/profile/save_store.h"
#include "ai/ai_manager.h"
#include "app/recording.h"
#include "cinematics/ambient_cinematic.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "cinematics/timed_cinematic.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "audio/vo_report_manager.h"
#include "hud/contact_tracker.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_team_records.h"
#include "hud/hud_tint.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/sky/particle_storm.h"
#include "effects/impacts/gore.h"
#include "world/world_services.h"
#include "app/level/sample_level_driver.h"
#include "ai/actions/buddy_team_swap_action.h"
#include "ai/actions/clear_area_actions.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_cover_window_action.h"
#include "ai/actions/team_pre_bound_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_team.h"
#include "physics/physics_manager.h"

namespace {

constexpr uint32_t kRecordedFrames = 300;
constexpr uint32_t kReplayRealMs = 20;

using LogicWords = std::array<uint32_t, CGameRandom::kLogicGeneratorCount>;

LogicWords LogicGenerators() {
  LogicWords words{};
  for (int g = 1; g <= CGameRandom::kLogicGeneratorCount; ++g) words[g - 1] = CGameRandom::Get().Generator(g).GetState();
  return words;
}

// What the game logic draws after frame `frame`: one number from one of the
// logic generators, so that their states move on and the synchronisation
// values differ from frame to frame.
void DrawLogicNumber(uint32_t frame) { CGameRandom::Get().Generator(1 + static_cast<int>(frame % 4)).NextU32(); }

// Real time between two frames of the recorded run: mostly 33 ms, with
// shorter and longer frames (one above the clock's 100 ms cap) so that the
// recording holds both record kinds.
uint32_t RecordedRealMs(uint32_t frame) {
  if (frame == 150) return 250;
  if (frame % 11 == 5) return 50;
  if (frame % 7 == 3) return 16;
  return 33;
}

// The frame records of a stored recording, read independently of the
// playback code.
struct RecordingScan {
  struct Sync {
    uint32_t frame;         // index of the frame record that holds it
    uint32_t checksum_bit;  // stream position of its 32-bit value
  };
  uint32_t frames = 0;
  uint32_t new_steps = 0;
  uint32_t blocks = 0;
  std::vector<Sync> syncs;
  bool ended = false;
};

RecordingScan ScanRecording(std::vector<uint8_t> bytes) {
  RecordingScan scan;
  CBitBuffer in(bytes.data(), bytes.size(), false);
  if (!in.SetPosition(static_cast<uint32_t>(kRecordingHeaderBytes * 8 + 8 * 32))) return scan;
  while (in.GetSize() - in.GetPosition() >= kRecordKindBits) {
    const uint32_t kind = in.ReadBits(kRecordKindBits);
    if (kind == kRecordEnd) {
      scan.ended = true;
      break;
    }
    if (kind == kRecordMessageBlock) {
      // A block of game records (the level start's choice of the unit to
      // control among them): its length in bytes, then the bytes.
      const uint32_t bytes = in.ReadBits(16);
      if (!in.SetPosition(in.GetPosition() + 8 * bytes)) break;
      ++scan.blocks;
      continue;
    }
    if (kind == kRecordNewStep) {
      in.ReadBits(kRecordStepBits);
      ++scan.new_steps;
    }
    if (in.ReadBits(1) != 0) {
      in.ReadBits(16);
      scan.syncs.push_back({scan.frames, in.GetPosition()});
      in.ReadBits(32);
    }
    ++scan.frames;
  }
  return scan;
}

// Where a run stood after its last recorded frame.
struct RunEnd {
  uint32_t clock_total = 0;
  uint32_t frame_counter = 0;
  LogicWords logic{};
};

RunEnd CurrentRunEnd() {
  return {CClock::GetGameClock().GetTotal(), CGameStatus::Get().frame_counter, LogicGenerators()};
}

// What a test does after each frame but the first (given the frame's
// number), in a recorded run and again in each replay of it.
using AfterFrame = std::function<void(uint32_t)>;

class SampleLevelReplayTest : public SeedKeepingTest<SampleLevelDriverTest> {
 protected:
  // Plays the sample level (the outpost unless named) live for
  // kRecordedFrames frames with its recording running, stores the recording
  // as "outpost_run" and returns to the front end.
  RunEnd RecordRun(const AfterFrame& after_frame = {}, const char* level = "outpost") {
    RunEnd end;
    StartUp();
    CGameRandom::Get().SetSeed(0x5EED0001u);
    EnterGame(level, RecordedRealMs(0));
    EXPECT_TRUE(CGameStatus::Get().HasRecord());
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    DrawLogicNumber(0);
    for (uint32_t frame = 1; frame < kRecordedFrames; ++frame) {
      Frame(RecordedRealMs(frame));
      if (after_frame) after_frame(frame);
      DrawLogicNumber(frame);
    }
    end = CurrentRunEnd();
    EXPECT_TRUE(CGameStatus::Get().SaveRecordingAs(u"outpost_run", false));
    ReturnToShell();
    // The next level must take the recorded generators, not a new seed.
    CGameRandom::Get().SetSeed(0xBAD5EEDu);
    return end;
  }

  // Starts the level from the stored recording `name` and plays it while
  // the playback runs, for at most `frames` frames; the logic draws its
  // numbers as in the recorded run, except after frame `skip_draw`.
  // Returns the number of frames after which the playback still ran.
  uint32_t Replay(const char* name, uint32_t frames, uint32_t skip_draw = ~0u, const AfterFrame& after_frame = {}) {
    EnterGame((std::string("Default.") + name + ".replay").c_str(), kReplayRealMs);
    EXPECT_EQ(ReplayMode, 1);
    uint32_t played = 0;
    for (uint32_t frame = 0; frame < frames; ++frame) {
      if (frame > 0) Frame(kReplayRealMs);
      if (!CGameStatus::Get().HasPlayback()) break;
      played = frame + 1;
      if (frame > 0 && after_frame) after_frame(frame);
      if (frame != skip_draw) DrawLogicNumber(frame);
    }
    return played;
  }

  // Replays "outpost_run" whole with `after_frame`: no synchronisation record
  // takes over, and it ends at the recorded run's game time and generators.
  void ReplayToTheEndAs(const RunEnd& recorded, const AfterFrame& after_frame) {
    EXPECT_EQ(Replay("outpost_run", kRecordedFrames, ~0u, after_frame), kRecordedFrames);
    EXPECT_TRUE(CGameStatus::Get().HasPlayback());
    const RunEnd replayed = CurrentRunEnd();
    EXPECT_EQ(replayed.clock_total, recorded.clock_total);
    EXPECT_EQ(replayed.logic, recorded.logic);
  }
};

TEST_F(SampleLevelReplayTest, TheRecordedLevelReplaysToItsEndWithEverySynchronisationRecordMatching) {
  const RunEnd recorded = RecordRun();
  const CProfileSaveStore::Replay* stored = CProfileSaveStore::Get().FindReplay(u"outpost_run");
  ASSERT_NE(stored, nullptr);
  const RecordingScan scan = ScanRecording(stored->bytes);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.frames, kRecordedFrames);
  EXPECT_GE(scan.new_steps, 3u);
  // The level start chose the soldier to control: one block, replayed as
  // recorded.
  EXPECT_EQ(scan.blocks, 1u);
  // About ten seconds of game time: a synchronisation record a second.
  EXPECT_GE(scan.syncs.size(), 8u);
  EXPECT_EQ(recorded.frame_counter, kRecordedFrames);

  // Every frame record is played with the playback still running: no
  // synchronisation record took over.
  ASSERT_EQ(Replay("outpost_run", kRecordedFrames), kRecordedFrames);
  CGameStatus& status = CGameStatus::Get();
  ASSERT_TRUE(status.HasPlayback());
  EXPECT_FALSE(status.HasRecord());
  CBitBuffer& playback = *status.playback_buffer;
  const uint32_t position = playback.GetPosition();
  EXPECT_EQ(playback.ReadBits(kRecordKindBits), kRecordEnd) << "frame records left unplayed";
  playback.SetPosition(position);

  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.frame_counter, recorded.frame_counter);
  EXPECT_EQ(replayed.logic, recorded.logic);

  // The end: play goes on live and the played part becomes the recording.
  Frame(kReplayRealMs);
  EXPECT_FALSE(status.HasPlayback());
  EXPECT_TRUE(status.HasRecord());
  EXPECT_EQ(ReplayMode, 0);
  EXPECT_EQ(CGameState::Get().FramesSinceEnter(), kRecordedFrames + 1);
  ReturnToShell();
  Quit();
}

// The comparison is real: a replay that drifts takes over at the first
// synchronisation record after the drift, and not before.
TEST_F(SampleLevelReplayTest, AReplayThatDriftsTakesOverAtTheNextSynchronisationRecord) {
  RecordRun();
  const std::vector<uint8_t> good = CProfileSaveStore::Get().FindReplay(u"outpost_run")->bytes;
  const RecordingScan scan = ScanRecording(good);
  ASSERT_GE(scan.syncs.size(), 4u);

  // A stored synchronisation value that differs.
  {
    const RecordingScan::Sync& third = scan.syncs[2];
    CProfileSaveStore::Replay tampered = *CProfileSaveStore::Get().FindReplay(u"outpost_run");
    tampered.name = u"tampered";
    CBitBuffer bits(tampered.bytes.data(), tampered.bytes.size(), false);
    ASSERT_TRUE(bits.SetPosition(third.checksum_bit));
    const uint32_t value = bits.ReadBits(32);
    bits.SetPosition(third.checksum_bit);
    bits.WriteBits(value ^ 0x00010000u, 32);
    CProfileSaveStore::Get().PutReplay(tampered);
    EXPECT_EQ(Replay("tampered", kRecordedFrames), third.frame);
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    EXPECT_TRUE(CGameStatus::Get().HasRecord());
    EXPECT_EQ(ReplayMode, 0);
    ReturnToShell();
  }

  // The logic draws one number fewer: the generators no longer match.
  {
    constexpr uint32_t kSkippedDraw = 100;
    uint32_t expected = 0;
    for (const RecordingScan::Sync& sync : scan.syncs) {
      if (sync.frame > kSkippedDraw) {
        expected = sync.frame;
        break;
      }
    }
    ASSERT_GT(expected, kSkippedDraw);
    EXPECT_EQ(Replay("outpost_run", kRecordedFrames, kSkippedDraw), expected);
    EXPECT_FALSE(CGameStatus::Get().HasPlayback());
    ReturnToShell();
  }
  Quit();
}

// Gore is presentation: a recording with the gore option on, in which a
// frag grenade is thrown beside a soldier, explodes, kills him and blows his
// body apart, replays to its end with every synchronisation record met with
// the option off, where no body part is thrown.
TEST_F(SampleLevelReplayTest, AGrenadeRecordedWithGoreOnReplaysWithEverySynchronisationRecordMetWithGoreOff) {
  const uint8_t gore_kept = WorldGoreEnabled;
  const auto throw_at_frame_five = [](uint32_t frame) {
    if (frame == 5) {
      EXPECT_TRUE(ExecuteConsoleCommand("Weapon.Throw frag 12 1.5 8 10.5 0 8.5"));
    }
  };
  // The option is read at the level start too; it is held through play.
  WorldGoreEnabled = 1;
  const uint32_t bursts_before = CGoreChunks::bursts;
  const uint32_t explosions_before = CEffectsManager::Get().explosions_spawned;
  const RunEnd recorded = RecordRun([&](uint32_t frame) {
    EXPECT_EQ(WorldGoreEnabled, 1);
    throw_at_frame_five(frame);
  });
  EXPECT_EQ(CEffectsManager::Get().explosions_spawned, explosions_before + 1);
  EXPECT_GT(CGoreChunks::bursts, bursts_before) << "the recorded blast threw no body parts";

  WorldGoreEnabled = 0;
  const uint32_t bursts_recorded = CGoreChunks::bursts;
  EXPECT_EQ(Replay("outpost_run", kRecordedFrames, ~0u,
                   [&](uint32_t frame) {
                     WorldGoreEnabled = 0;
                     throw_at_frame_five(frame);
                   }),
            kRecordedFrames);
  EXPECT_EQ(CEffectsManager::Get().explosions_spawned, explosions_before + 2);
  EXPECT_EQ(CGoreChunks::bursts, bursts_recorded);
  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.frame_counter, recorded.frame_counter);
  EXPECT_EQ(replayed.logic, recorded.logic);
  WorldGoreEnabled = gore_kept;
  ReturnToShell();
  Quit();
}

// A recording through the letterbox of an exclusive cinematic, a cinematic
// bound to the player's unit and the kill cam's slow-motion show replays to
// its end with every synchronisation record matching. The recorded run
// sends the bound cinematic's start message once and waits for it; the
// replay sends none and starts the cinematic at the same frame from the
// recorded message; the letterbox moves and the show slows and gives back
// the clock at the same frames.
// Cameras hold no game state: a recording made while the view flew between
// the leaders, took the shoulder camera and the replay camera replays to
// its end with every synchronisation record met by a replay whose view never
// moved from the soldier camera.
TEST_F(SampleLevelReplayTest, FlightsBetweenViewsInTheRecordingLeaveEverySynchronisationRecordMet) {
  CCameraSystem& cameras = CCameraSystem::Get();
  uint32_t frames_in_flight = 0;
  const RunEnd recorded = RecordRun([&](uint32_t frame) {
    const char* command = frame == 30    ? "Camera.Fly soldier_d"
                          : frame == 120 ? "Camera.Fly soldier_a"
                          : frame == 200 ? "Camera.Shoulder"
                          : frame == 240 ? "Camera.Replay"
                                         : nullptr;
    if (command != nullptr) {
      EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    }
    frames_in_flight += cameras.fly_to.IsRunning();
  });
  EXPECT_GT(frames_in_flight, 10u);
  uint32_t views_moved = 0;
  ASSERT_EQ(Replay("outpost_run", kRecordedFrames, ~0u,
                   [&](uint32_t) { views_moved += cameras.ActiveController() != CCameraSystem::kSoldier; }),
            kRecordedFrames);
  EXPECT_EQ(views_moved, 0u);
  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.frame_counter, recorded.frame_counter);
  EXPECT_EQ(replayed.logic, recorded.logic);
  ReturnToShell();
  Quit();
}

// The GPS map held open, a report made current with the indicator lit and a
// message on the ticker in the recording leave every synchronisation record
// met when it replays with none of them.
TEST_F(SampleLevelReplayTest, AMapOpenAReportLitAndAMessageInTheRecordingLeaveEverySynchronisationRecordMet) {
  uint32_t frames_open = 0;
  const RunEnd recorded = RecordRun([&](uint32_t frame) {
    const char* command = frame == 20    ? "HUD.State HUDStateGPS"
                          : frame == 40  ? "VO.Report gate_report"
                          : frame == 50  ? "HUD.Message Gate is clear"
                          : frame == 200 ? "HUD.State HUDStateTeamInactive"
                                         : nullptr;
    if (command != nullptr) {
      EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    }
    for (int32_t i = 0; i < kHUDTeamRecordSlots; ++i) frames_open += HUDTeamRecordSlots()[i].gps.active != 0;
  });
  EXPECT_GT(frames_open, 100u);
  EXPECT_NE(CVOReportManager::Get().CurrentReportName(), 0u);
  CVOReportManager::Get().ClearCurrent();
  ReplayToTheEndAs(recorded, {});
  ReturnToShell();
  Quit();
}

// The radar and the contact tracker hold no game state of their own: a
// recording made with the radar open from frame 20 to frame 200 replays to
// its end with every synchronisation record met without it, and the
// tracker knows the same hostile contacts, seen by the same latest
// observers, at every frame of the replay as at the recorded one.
TEST_F(SampleLevelReplayTest, ARadarOpenWithContactsKnownInTheRecordingLeavesEverySynchronisationRecordMet) {
  // Per frame: the hostile records and their latest observer slots.
  const auto contacts = [](std::vector<uint32_t>* out) {
    CContactTracker& tracker = CContactTracker::Get();
    uint32_t count = 0, slots = 0;
    for (CContactRecord* record = tracker.FirstHostileContact(); record != nullptr;
         record = tracker.NextHostileContact(record)) {
      ++count;
      slots = slots * 16u + static_cast<uint32_t>(record->GetLatestObserver());
    }
    out->push_back(count);
    out->push_back(slots);
  };
  std::vector<uint32_t> recorded_contacts, replayed_contacts;
  uint32_t frames_displayed = 0;
  const RunEnd recorded = RecordRun([&](uint32_t frame) {
    const char* command = frame == 20 ? "HUD.Radar" : frame == 200 ? "HUD.Radar close" : nullptr;
    if (command != nullptr) {
      EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    }
    frames_displayed += CRadar::Get().displayed != 0;
    contacts(&recorded_contacts);
  });
  EXPECT_GT(frames_displayed, 150u);
  uint32_t frames_known = 0;
  for (size_t i = 0; i < recorded_contacts.size(); i += 2) frames_known += recorded_contacts[i] > 0;
  EXPECT_GT(frames_known, 0u) << "no hostile contact was known while recording";
  ReplayToTheEndAs(recorded, [&](uint32_t) { contacts(&replayed_contacts); });
  EXPECT_EQ(CRadar::Get().displayed, 0);
  ASSERT_EQ(replayed_contacts.size(), recorded_contacts.size());
  for (size_t i = 0; i < recorded_contacts.size(); ++i) EXPECT_EQ(replayed_contacts[i], recorded_contacts[i]) << i;
  ReturnToShell();
  Quit();
}

// The HUD's panels hold no game state: a recording made with the lower-left
// block and the callouts drawn every frame replays to its end with every
// synchronisation record met while the HUD's side elements are hidden and
// the block draws nothing.
TEST_F(SampleLevelReplayTest, APanelsDrawnRecordingReplaysWithEverySynchronisationRecordMetWithThePanelsHidden) {
  CUnitRoster& roster = CUnitRoster::Get();
  uint32_t drawn_before = 0, drawn_recorded = 0;
  const RunEnd recorded = RecordRun([&](uint32_t frame) {
    if (frame == 1) drawn_before = roster.draws;
    drawn_recorded = roster.draws;
  });
  EXPECT_GT(drawn_recorded, drawn_before + 200u) << "the block was drawn while recording";
  uint32_t drawn_replayed = 0, hidden_frames = 0;
  ASSERT_EQ(Replay("outpost_run", kRecordedFrames, ~0u,
                   [&](uint32_t frame) {
                     if (frame == 1) {
                       SetHUDElementsHidden(true, true);
                       drawn_replayed = roster.draws;
                     }
                     hidden_frames += roster.hidden != 0 && CUnitStatusPanel::Get().focus != 0;
                   }),
            kRecordedFrames);
  EXPECT_EQ(roster.draws, drawn_replayed) << "the hidden block drew nothing";
  EXPECT_EQ(hidden_frames, kRecordedFrames - 1);
  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.frame_counter, recorded.frame_counter);
  EXPECT_EQ(replayed.logic, recorded.logic);
  SetHUDElementsHidden(false, true);
  ReturnToShell();
  Quit();
}

// The storm is presentation only: "range" recorded with the console's storm
// blowing over its drawn frames replays without it (the range's block says
// enable(0)), every synchronisation record matching, to the recorded game
// time and generators.
TEST_F(SampleLevelReplayTest, AStormOverTheRecordedRangeChangesNoSynchronisationValue) {
  CParticleStorm& storm = CParticleStorm::Get();
  uint32_t draws_on = 0;
  const RunEnd recorded = RecordRun(
      [&storm, &draws_on](uint32_t frame) {
        if (frame == 30) {
          EXPECT_TRUE(ExecuteConsoleCommand("Sky.Storm on"));
          EXPECT_TRUE(storm.Enabled());
          draws_on = storm.draws;
        }
      },
      "range");
  EXPECT_GT(storm.draws, draws_on + 200) << "the storm was drawn over the recorded run";
  const uint32_t draws_recorded = storm.draws;
  ReplayToTheEndAs(recorded, {});
  EXPECT_FALSE(storm.Enabled());
  EXPECT_EQ(storm.draws, draws_recorded) << "no storm in the replay";
  ReturnToShell();
  Quit();
}

TEST_F(SampleLevelReplayTest, ALetterboxAndAKillCamShowReplayWithEverySynchronisationRecordMatching) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  RegisterCinematicConsoleEntries();
  // The first letterbox of a program run, opened in the first seconds of
  // play, is at full size at once; the replay would open its letterbox
  // after that one. Spent before the recording, as by an earlier level.
  const bool first_letterbox = CCinematicManager::first_letterbox;
  CCinematicManager::first_letterbox = false;
  constexpr uint32_t kCinematicFrame = 20;
  // The intro is stopped part-way through its camera's sweep and gives the
  // screen back; the kill comes after that.
  constexpr uint32_t kStopFrame = 90;
  constexpr uint32_t kKillFrame = 130;
  // Per frame: the bound cinematic queued with its start message sent,
  // queued without, the kill cam showing, the letterbox, the clock's scale,
  // the AI's steps so far.
  struct Seen {
    bool requested;
    bool waiting;
    bool showing;
    float blend;
    float scale;
    uint32_t ai_steps;
  };
  struct Run {
    int32_t id = -1;
    std::vector<Seen> seen;
  };
  auto drive = [&](Run& run) {
    return [&cinematics, &run](uint32_t frame) {
      if (frame == kCinematicFrame) {
        ASSERT_TRUE(ExecuteConsoleCommand("Cinematic.Start intro exclusive"));
        const CCore* unit = CHUDController::Get().ControlledUnit();
        ASSERT_NE(unit, nullptr);
        run.id = cinematics.StartCinematic(new CCinematicRequest(unit, CrcStringConst("talk"), false, true, false,
                                                                 true, false, false, false, false, false, false,
                                                                 -1.0f, false, 0, false));
        ASSERT_GE(run.id, 0);
      }
      if (frame == kStopFrame) {
        for (CCinematicEvent* event : cinematics.running)
          if (event->name_hash == CrcStringConst("intro")) event->Kill();
      }
      if (frame == kKillFrame) {
        cinematics.kill_cam.opfor = 1;
        ASSERT_TRUE(ExecuteConsoleCommand("AI.Health enemy_1 4"));
      }
      CCinematicManager::ListId list = CCinematicManager::kNoList;
      const CCinematicEvent* event = run.id >= 0 ? cinematics.FindEvent(run.id, &list) : nullptr;
      const bool queued = event != nullptr && list == CCinematicManager::kQueuedList;
      run.seen.push_back({queued && event->start_requested != 0, queued && event->start_requested == 0,
                          cinematics.kill_cam.IsShowing(), cinematics.letterbox_blend,
                          CClock::GetGameClock().GetScale(), CAIManager::Get().updates});
    };
  };
  Run recorded_run;
  const RunEnd recorded = RecordRun(drive(recorded_run));
  ASSERT_EQ(recorded_run.seen.size(), kRecordedFrames - 1);
  // The bound cinematic waited for its message and started before the
  // kill; the exclusive one opened the letterbox.
  size_t requested = 0, shown = 0, boxed_before_kill = 0;
  for (uint32_t frame = 1; frame < kRecordedFrames; ++frame) {
    const Seen& seen = recorded_run.seen[frame - 1];
    requested += seen.requested;
    shown += seen.showing;
    boxed_before_kill += frame < kKillFrame && seen.blend > 0.0f;
  }
  EXPECT_GT(requested, 0u);
  EXPECT_GT(boxed_before_kill, 0u);
  EXPECT_FALSE(recorded_run.seen[kKillFrame - 2].requested || recorded_run.seen[kKillFrame - 2].waiting);
  // The stopped intro had given the screen back before the kill.
  EXPECT_GT(recorded_run.seen[kStopFrame - 2].blend, 0.0f);
  EXPECT_EQ(recorded_run.seen[kKillFrame - 2].blend, 0.0f);
  EXPECT_GT(shown, 10u);
  EXPECT_FLOAT_EQ(recorded_run.seen.back().scale, 1.0f);
  // The AI stands still while the kill cam shows and steps otherwise.
  uint32_t steps_outside_show = 0;
  for (size_t i = 1; i < recorded_run.seen.size(); ++i) {
    const Seen& before = recorded_run.seen[i - 1];
    const Seen& now = recorded_run.seen[i];
    if (before.showing && now.showing)
      EXPECT_EQ(now.ai_steps, before.ai_steps) << i;
    else if (!before.showing && !now.showing)
      steps_outside_show += now.ai_steps - before.ai_steps;
  }
  EXPECT_GT(steps_outside_show, 100u);

  Run replayed_run;
  ReplayToTheEndAs(recorded, drive(replayed_run));
  EXPECT_EQ(replayed_run.id, recorded_run.id);
  ASSERT_EQ(replayed_run.seen.size(), recorded_run.seen.size());
  for (size_t i = 0; i < replayed_run.seen.size(); ++i) {
    const Seen& r = recorded_run.seen[i];
    const Seen& p = replayed_run.seen[i];
    // Waiting for the message in the replay exactly when it waited for it
    // after sending in the recorded run.
    EXPECT_FALSE(p.requested) << i;
    EXPECT_EQ(p.waiting, r.requested || r.waiting) << i;
    EXPECT_EQ(p.showing, r.showing) << i;
    EXPECT_FLOAT_EQ(p.blend, r.blend) << i;
    EXPECT_FLOAT_EQ(p.scale, r.scale) << i;
    EXPECT_EQ(p.ai_steps - replayed_run.seen[0].ai_steps, r.ai_steps - recorded_run.seen[0].ai_steps) << i;
  }
  CCinematicManager::first_letterbox = first_letterbox;
  ReturnToShell();
  Quit();
}

// The line-of-sight and fire actions, each started at the same frame of the
// recorded run and of its replay: it runs there at the same turns, the AI
// actors' checksum is the same frame for frame, and every synchronisation
// record of the recording is met while it runs.
constexpr uint32_t kPrepareFrame = 30;
constexpr uint32_t kActionFrame = 32;

class ActionReplayTest : public SampleLevelReplayTest {
 protected:
  // Per frame from the start on: the action still runs, and the AI actors'
  // checksum.
  struct Run {
    CAIActionHandle handle = CAIActionHandle::None();
    std::vector<bool> running;
    std::vector<uint32_t> orders;
    std::vector<uint32_t> checksums;
  };
  // `prepare` places what the action needs at kPrepareFrame; `start` queues
  // it at kActionFrame and gives its handle (none on failure). For an action
  // that gives its orders and ends at once, `orders` counts the orders it
  // gave that still run: those run on past the frame instead.
  void RecordAndReplay(const std::function<void()>& prepare, const std::function<CAIActionHandle()>& start,
                       const std::function<uint32_t()>& orders = {}) {
    auto drive = [&](Run& run) {
      return [&prepare, &start, &orders, &run](uint32_t frame) {
        if (frame == kPrepareFrame) prepare();
        if (frame == kActionFrame) run.handle = start();
        if (frame < kActionFrame) return;
        const CAIAction* action = CAIActionManager::Get().Find(run.handle);
        run.running.push_back(action != nullptr && !action->IsFinished());
        if (orders) run.orders.push_back(orders());
        // The actors' and squads' part of the AI checksum (the ragdolls'
        // part taken out).
        run.checksums.push_back(CAIManager::Get().ComputeChecksum() ^
                                ComputeSoldierPhysicsChecksum(CPhysicsManager::Get()));
      };
    };
    Run recorded_run;
    const RunEnd recorded = RecordRun(drive(recorded_run));
    ASSERT_FALSE(recorded_run.handle.IsNone()) << "the action was not queued";
    ASSERT_EQ(recorded_run.running.size(), kRecordedFrames - kActionFrame);
    if (orders) {
      // It ended at once, and its orders ran on past the frame it was
      // queued in.
      ASSERT_EQ(recorded_run.orders.size(), recorded_run.running.size());
      ASSERT_FALSE(recorded_run.running[1]);
      ASSERT_GT(recorded_run.orders[1], 0u);
      ASSERT_GT(recorded_run.orders[2], 0u);
    } else {
      // It started and ran on past the frame it was queued in.
      ASSERT_TRUE(recorded_run.running[0]);
      ASSERT_TRUE(recorded_run.running[1]);
    }

    Run replayed_run;
    ReplayToTheEndAs(recorded, drive(replayed_run));
    EXPECT_EQ(replayed_run.handle.slot, recorded_run.handle.slot);
    EXPECT_EQ(replayed_run.handle.id, recorded_run.handle.id);
    EXPECT_EQ(replayed_run.running, recorded_run.running);
    EXPECT_EQ(replayed_run.orders, recorded_run.orders);
    ASSERT_EQ(replayed_run.checksums.size(), recorded_run.checksums.size());
    for (size_t i = 0; i < recorded_run.checksums.size(); ++i)
      ASSERT_EQ(replayed_run.checksums[i], recorded_run.checksums[i]) << "frame " << kActionFrame + i;
    ReturnToShell();
    Quit();
  }
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(CrcStringConst("Alpha")); }
};

TEST_F(ActionReplayTest, ASmartFireAtTheGatesGuardReplaysAtTheSameTurns) {
  RecordAndReplay([] {},
                  []() -> CAIActionHandle {
                    CAITeam* team = Alpha();
                    CAISoldier* shooter = team != nullptr ? team->FindMemberBySlot(1, false) : nullptr;
                    const CAISoldier* guard = FindSampleGuard();
                    if (shooter == nullptr || guard == nullptr) return CAIActionHandle::None();
                    CAISoldierSmartFireActionRequest order(
                        shooter, guard->GetPosition(), 0, nullptr, 0.0f, 0, 0, nullptr,
                        CAISoldierSmartFireAction::kOptTakeCover | CAISoldierSmartFireAction::kOptNoLOSChild |
                            CAISoldierSmartFireAction::kOptGetLOS | CAISoldierSmartFireAction::kOptAimAtPoint);
                    const CAIActionHandle smart = CAISoldierSmartFireAction::Queue(order);
                    if (!smart.IsNone()) shooter->AddAction(smart, kChannelKindCode, nullptr, false);
                    return smart;
                  });
}

TEST_F(ActionReplayTest, AClearAreaRoundTheTeamReplaysAtTheSameTurns) {
  RecordAndReplay([] {},
                  []() -> CAIActionHandle {
                    CAITeam* team = Alpha();
                    if (team == nullptr) return CAIActionHandle::None();
                    Vector3 middle{0.0f, 0.0f, 0.0f};
                    float members = 0.0f;
                    team->ForEachMemberSoldier([&](CAIActor* member) {
                      const Vector3 at = static_cast<CAISoldier*>(member)->GetPosition();
                      middle = Vector3{middle.x + at.x, 0.0f, middle.z + at.z};
                      members += 1.0f;
                    });
                    if (members == 0.0f) return CAIActionHandle::None();
                    CAITeamClearAreaActionRequest request(team);
                    for (int i = 0; i < 16; ++i) request.area.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
                    request.area.m[12] = middle.x / members;
                    request.area.m[14] = middle.z / members;
                    request.point = Vector3{3.0f, 0.0f, 1.5f};
                    const CAIActionHandle clear = CAITeamClearAreaAction::Queue(request);
                    if (!clear.IsNone()) team->AddAction(clear, kChannelKindCode, nullptr, false);
                    return clear;
                  });
}

TEST_F(ActionReplayTest, APreBoundRoundTheWestRoomsCornerReplaysAtTheSameTurns) {
  RecordAndReplay(
      [] {
        CAITeam* team = BuildSampleDeltaTeam();
        if (team != nullptr) PlaceSampleTeamInYard(team);
      },
      []() -> CAIActionHandle {
        CAITeam* team = CAIManager::Get().FindTeamByName(kSampleDelta);
        AICornerEdge edge;
        Vector3 along;
        Vector3 side;
        if (team == nullptr || !AIPreBoundCorner(team, edge, along, side)) return CAIActionHandle::None();
        CAITarget target = SampleBoundingMoveAhead(team, along);
        if (!CAIManager::Get().ExecuteMoveOrder(CActorHandle::FromActor(team), target))
          return CAIActionHandle::None();
        for (int list = 0; list < CAIActor::kListCount; ++list) {
          for (const CAIActionHandle& handle : team->List(list)) {
            if (dynamic_cast<CAITeamPreBoundAction*>(CAIActionManager::Get().Find(handle)) != nullptr)
              return handle;
          }
        }
        return CAIActionHandle::None();
      });
}

// Alpha's last man (slot 4) is to see a point along the team's line beyond
// its first man (four times their spacing ahead of him): his team-mates
// stand in between, so he searches a spot he sees it from and walks there.
TEST_F(ActionReplayTest, AGetLineOfSightPastTheTeamMatesReplaysAtTheSameTurns) {
  RecordAndReplay([] {},
                  []() -> CAIActionHandle {
                    CAITeam* team = Alpha();
                    CAISoldier* walker = team != nullptr ? team->FindMemberBySlot(4, false) : nullptr;
                    const CAISoldier* front = team != nullptr ? team->FindMemberBySlot(1, false) : nullptr;
                    if (walker == nullptr || front == nullptr) return CAIActionHandle::None();
                    const Vector3 from = walker->GetPosition();
                    const Vector3 ahead = front->GetPosition();
                    const Vector3 point{ahead.x + 4.0f * (ahead.x - from.x), 1.5f, ahead.z + 4.0f * (ahead.z - from.z)};
                    CAISoldierGetLOSActionRequest request(walker, point, nullptr, point, CAIActionHandle::None(),
                                                          nullptr, 0.0f, nullptr, nullptr, 0, -1.5f, nullptr,
                                                          CAISoldierGetLOSAction::kMayMove);
                    const CAIActionHandle sight = CAISoldierGetLOSAction::Queue(request);
                    if (!sight.IsNone()) walker->AddAction(sight, kChannelKindCode, nullptr, false);
                    return sight;
                  });
}

// Alpha covers the opening the gates' guard stands at as the team fire
// order queues it for an enemy at a window: it splits, and its point man
// covers the opening once his buddy team has moved there.
TEST_F(ActionReplayTest, ACoverOfTheGatesGuardsOpeningReplaysAtTheSameTurns) {
  RecordAndReplay([] {},
                  []() -> CAIActionHandle {
                    CAITeam* team = Alpha();
                    CAISoldier* guard = FindSampleGuard();
                    if (team == nullptr || guard == nullptr) return CAIActionHandle::None();
                    const Vector3 at = guard->GetPosition();
                    CAITarget target;
                    target.Reset();
                    // Bits 0, 3 and 8 off, as the fire order leaves them.
                    target.flags &= ~uint32_t{0x109};
                    target.point = at;
                    target.cell = guard->nav_cell;
                    target.object = guard->GetUnit();
                    target.index = -1;
                    CAIPositionRecord block;
                    block.facing = Vector3{0.0f, 0.0f, 1.0f};
                    block.position = Vector3{at.x, 1.5f, at.z};
                    CAITeamCoverWindowActionRequest cover(team, target, block, true, false);
                    const CAIActionHandle handle = CAITeamCoverWindowAction::Queue(cover);
                    if (!handle.IsNone()) team->AddAction(handle, kChannelKindCode, nullptr, false);
                    return handle;
                  });
}

// Alpha swaps its buddy teams: the swap splits the team, orders each
// buddy team to the other's point man's spot and ends; the two moves run on.
TEST_F(ActionReplayTest, ABuddyTeamSwapOfAlphaReplaysAtTheSameTurns) {
  RecordAndReplay(
      [] {},
      []() -> CAIActionHandle {
        CAITeam* team = Alpha();
        if (team == nullptr || (team->team_flags & kTeamSplit) != 0) return CAIActionHandle::None();
        CAITarget goal;
        goal.Reset();
        goal.index = 0;
        CAIBuddyTeamSwapActionRequest request(team, CActorHandle::FromActor(team), 1, goal);
        const CAIActionHandle swap = CAIBuddyTeamSwapAction::Queue(request);
        if (!swap.IsNone()) team->AddAction(swap, kChannelKindCode, nullptr, false);
        return swap;
      },
      []() -> uint32_t {
        // The buddy teams' unfinished actions.
        const CAITeam* team = Alpha();
        if (team == nullptr || (team->team_flags & kTeamSplit) == 0) return 0;
        uint32_t running = 0;
        for (const CAITeam* buddy : {team->buddy_teams[0], team->buddy_teams[1]}) {
          if (buddy == nullptr) continue;
          for (int list = 0; list < CAIActor::kListCount; ++list) {
            for (const CAIActionHandle& handle : buddy->List(list)) {
              const CAIAction* action = CAIActionManager::Get().Find(handle);
              running += action != nullptr && !action->IsFinished();
            }
          }
        }
        return running;
      });
}

}  // namespace

namespace {

// The timed idle and Alpha's ambient conversation, started by the console
// in a recorded run, replay take for take and line for line: the same take
// at each frame, the conversation asked for and running at the same frames
// (the replay starts it from the recorded start message, asking nothing of
// its own), and the same logic generators at the end.
TEST_F(SampleLevelReplayTest, ATimedIdleAndAnAmbientConversationReplayTakeForTake) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  RegisterCinematicConsoleEntries();
  constexpr uint32_t kStartFrame = 10;
  struct Seen {
    int32_t take;
    uint32_t groups;
    bool talking;
  };
  auto drive = [&cinematics](std::vector<Seen>& seen) {
    return [&cinematics, &seen](uint32_t frame) {
      if (frame == kStartFrame) {
        ASSERT_TRUE(ExecuteConsoleCommand("Cinematic.Timed idle 0.2 0.6 -1 2"));
        ASSERT_TRUE(ExecuteConsoleCommand("Cinematic.Ambient Alpha 1.0 3.0 talk"));
      }
      Seen now{-1, static_cast<uint32_t>(cinematics.groups.Count()), false};
      for (CCinematicEvent* event : cinematics.running) {
        if (const auto* timed = dynamic_cast<const CTimedCinematic*>(event)) now.take = timed->current_take;
        if (dynamic_cast<const CAmbientCinematic*>(event) != nullptr) now.talking = true;
      }
      seen.push_back(now);
    };
  };
  std::vector<Seen> recorded_seen;
  const RunEnd recorded = RecordRun(drive(recorded_seen));
  ASSERT_EQ(recorded_seen.size(), kRecordedFrames - 1);
  // The idle went through its takes in order and came round again; the
  // conversation was asked for once its gap had passed and played.
  bool took_second = false, came_round = false, talked = false;
  for (size_t i = 1; i < recorded_seen.size(); ++i) {
    took_second = took_second || recorded_seen[i].take == 1;
    came_round = came_round || (took_second && recorded_seen[i].take == 0);
    talked = talked || recorded_seen[i].talking;
  }
  EXPECT_TRUE(took_second);
  EXPECT_TRUE(came_round);
  EXPECT_TRUE(talked);

  std::vector<Seen> replayed_seen;
  EXPECT_EQ(Replay("outpost_run", kRecordedFrames, ~0u, drive(replayed_seen)), kRecordedFrames);
  const RunEnd replayed = CurrentRunEnd();
  EXPECT_EQ(replayed.clock_total, recorded.clock_total);
  EXPECT_EQ(replayed.logic, recorded.logic);
  ASSERT_EQ(replayed_seen.size(), recorded_seen.size());
  for (size_t i = 0; i < replayed_seen.size(); ++i) {
    EXPECT_EQ(replayed_seen[i].take, recorded_seen[i].take) << i;
    EXPECT_EQ(replayed_seen[i].groups, recorded_seen[i].groups) << i;
    EXPECT_EQ(replayed_seen[i].talking, recorded_seen[i].talking) << i;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
