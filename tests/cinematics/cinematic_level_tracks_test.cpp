// Command tracks played by the outpost's own soldiers: the level is started
// from the sample data with a few scenes of these tests added to its
// cinematic file, and each scene is started at a soldier and stepped frame
// by frame with the game: two tracks that claim one soldier take turns, a
// row's radius is measured from the subject soldier, "immediate" plays on a
// busy soldier, "finish" ends the scene with its camera track, the
// cinematic flag row and its clearing, the radio talk's listening poses,
// and an ambient member whose gap was never set.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "characters/human.h"
#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_track.h"
#include "content/cinematic_file_writer.h"
#include "core/math/angles.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// The scenes the tests add to the outpost's own cinematics.
const char kTestScenes[] = R"(
cinematic two_turns
  row first,LOOK,soldier_b,TURN,soldier_a,,,,,,,
  row second,LOOK,soldier_b,TURN,soldier_c,,,,,,,
  row glance,LOOK,soldier_b,GLANCE,soldier_a,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic near
  row near,MARKER,soldier_a,,,,,,,,3,
  row far,MARKER,soldier_a,,,,,,,,1,
  row none,MARKER,soldier_a,,,,,,,,0,
  row nobody,MARKER,nobody,,,,,,,,1,
  row after_far,MARKER,,,,,,&far,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic wave_now
  row wave,Animation,soldier_b,talk_point,,immediate,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic wave_later
  row wave,Animation,soldier_b,talk_point,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic sweep_finish
  row cam,CAMERA_TRACK,fan,pan,finish,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic sweep_hold
  row cam,CAMERA_TRACK,fan,pan,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic flag_on
  row flag,CINEMATIC_FLAG,soldier_b,TRUE,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic flag_off
  row flag,CINEMATIC_FLAG,soldier_b,FALSE,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic radio
  row talk,RADIO,soldier_b,radio_check,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
end
cinematic speaker_report
  row r,SAY,REPORT>soldier_a,*_over_there,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
  face soldier_over_there frames 12 43 a4 65 86 27 18 31 52 a3 24 10
  language English
    text Over there.
end
cinematic plain_report
  row r,SAY,REPORT,*_over_there,,,,,,,,
  row hold,WAIT_TRIGGER,never,,,,,,,,,
  face soldier_over_there frames 12 43 a4 65 86 27 18 31 52 a3 24 10
  language English
    text Over there.
end
cinematic chat
  row a,MARKER
  cast Idle 0.0 -1.0 soldier_a soldier_b / soldier_c
end
)";

uint32_t Key(const char* name) { return CrcString(0, name); }

class CinematicLevelTracksTest : public SampleLevelLogTest {
 protected:
  CinematicLevelTracksTest() : SampleLevelLogTest(LogLevel::Info) {}

  void SetUp() override {
    SampleLevelLogTest::SetUp();
    // The outpost's cinematic file with the scenes above.
    const std::string folder = std::string(GAME_TEST_SOURCE_DIR) + "/data/cinematics";
    std::ifstream in(folder + "/outpost.cin_source", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CinematicFileContent content;
    std::string error;
    ASSERT_TRUE(ParseCinematicSource(text.str() + kTestScenes, "outpost", folder, &content, &error)) << error;
    const std::vector<uint8_t> bytes = WriteCinematicFile(content);
    std::ofstream out(base_ / "D" / "Cinematics" / "outpost.CIN", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
    out.close();
    StartUp();
    EnterGame("outpost");
    started_ = true;
    for (int i = 0; i < 5; ++i) Frame(33);
  }
  void TearDown() override {
    if (started_) {
      ReturnToShell();
      Quit();
    }
    SampleLevelLogTest::TearDown();
  }

  static CCinematicManager& M() { return CCinematicManager::Get(); }
  // Sends the soldier walking 6 m east and plays a frame: he is busy.
  void SendOnAWalk(CAISoldier* soldier) {
    Vector3 point = soldier->GetPosition();
    point.x += 6.0f;
    CAISoldierPathActionRequest request(soldier, point, soldier->GetFacing(), -1, 0, 0, nullptr, nullptr, 0, 0, 0, 0,
                                        0, 0, nullptr, 0.0f);
    request.target.point = point;
    soldier->AddAction(CAISoldierPathAction::Queue(request), kChannelKindCode, nullptr, false);
    Frame(33);
  }
  static CCore* Soldier(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  static CHuman* Human(const char* name) {
    CCore* core = Soldier(name);
    return core != nullptr ? core->GetHuman() : nullptr;
  }
  static CAISoldier* AI(const char* name) {
    CCore* core = Soldier(name);
    return core != nullptr ? static_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
  }
  // Starts the scene at the subject (Sam, the player's unit) and plays
  // the frame that begins it; the scene, or null.
  CCinematic* Start(const char* name, const char* subject = "soldier_d") {
    id_ = M().StartCinematic(new CCinematicRequest(subject != nullptr ? Soldier(subject) : nullptr,
                                                   CrcString(0, name), false, true, false, false, false, false,
                                                   false, false, false, false, -1.0f, false, 0, true));
    if (id_ < 0) return nullptr;
    for (int i = 0; i < 3 && Scene() == nullptr; ++i) Frame(33);
    return Scene();
  }
  CCinematic* Scene() const {
    CCinematicEvent* event = M().FindRunningEvent(id_);
    return event != nullptr ? event->AsCinematic() : nullptr;
  }
  void Stop() {
    M().StopEvent(id_);
    for (int i = 0; i < 60 && M().FindEvent(id_) != nullptr; ++i) Frame(33);
  }
  int32_t id_ = -1;
  bool started_ = false;
};

// Two turns of one soldier run one after the other: the second waits while
// the first holds his busy count; a glance claims nobody and runs with the
// first; once both turns are over nobody holds him.
TEST_F(CinematicLevelTracksTest, TwoTracksThatClaimOneSoldierTakeTurns) {
  CAISoldier* luis = AI("soldier_b");
  ASSERT_NE(luis, nullptr);
  CCinematic* scene = Start("two_turns");
  ASSERT_NE(scene, nullptr);
  CCinematicTrack* first = scene->FindTrack(Key("first"));
  CCinematicTrack* second = scene->FindTrack(Key("second"));
  CCinematicTrack* glance = scene->FindTrack(Key("glance"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(glance, nullptr);
  bool both_at_once = false, second_waited = false;
  int first_updates = 0, second_updates = 0;
  for (int i = 0; i < 120 && !second->Has(CCinematicTrack::kEnded); ++i) {
    Frame(33);
    first_updates += first->Has(CCinematicTrack::kStarted) && !first->Has(CCinematicTrack::kEnded);
    second_updates += second->Has(CCinematicTrack::kStarted) && !second->Has(CCinematicTrack::kEnded);
    const bool first_on = first->Has(CCinematicTrack::kStarted) && !first->Has(CCinematicTrack::kEnded);
    const bool second_on = second->Has(CCinematicTrack::kStarted) && !second->Has(CCinematicTrack::kEnded);
    both_at_once = both_at_once || (first_on && second_on);
    second_waited = second_waited || (first_on && !second->Has(CCinematicTrack::kStarted));
    EXPECT_LE(luis->cinematic_busy, 1) << i;
    if (first_on) {
      EXPECT_TRUE(glance->Has(CCinematicTrack::kStarted)) << i;
    }
  }
  EXPECT_TRUE(second_waited);
  EXPECT_FALSE(both_at_once);
  EXPECT_TRUE(first->Has(CCinematicTrack::kEnded));
  EXPECT_TRUE(second->Has(CCinematicTrack::kEnded));
  EXPECT_FALSE(second->Has(CCinematicTrack::kSkipped));
  // Each turn lasts until his character has taken the turn up; then he
  // comes round to face Ray.
  const CHuman* human = Human("soldier_b");
  ASSERT_NE(human, nullptr);
  EXPECT_FALSE(human->HasTargetHeading());
  // The second turn (about 45 degrees from Dan to Ray) lasts the updates
  // his character takes to take it up, not one.
  EXPECT_GE(first_updates, 1);
  EXPECT_GT(second_updates, 5);
  for (int i = 0; i < 45; ++i) Frame(33);
  const Vector3 to_ray = vec3::Sub(AI("soldier_c")->GetPosition(), luis->GetPosition());
  EXPECT_NEAR(AngleDifference(Atan2f(to_ray.x, to_ray.z), human->Heading()), 0.0f, 0.06f);
  EXPECT_EQ(luis->cinematic_busy, 0);
  EXPECT_EQ(luis->flag_a & kSoldierNoSelfPreservation, 0u);
  Stop();
}

// A row's radius is measured from the subject soldier to the row's actor:
// Dan stands 2 m from Sam, so a 3 m row plays, a 1 m row is skipped with
// its and-linked follower, no radius always plays, and a name that is no
// soldier is at no distance. Without a subject every row plays.
TEST_F(CinematicLevelTracksTest, ARowsRadiusIsMeasuredFromTheSubjectSoldier) {
  struct Case {
    const char* subject;
    bool far_skipped;
  } cases[] = {{"soldier_d", true}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject != nullptr ? c.subject : "no subject");
    CCinematic* scene = Start("near", c.subject);
    ASSERT_NE(scene, nullptr);
    // The roots, then the follower of the 1 m row.
    for (int i = 0; i < 3; ++i) Frame(33);
    struct Row {
      const char* key;
      bool skipped;
    } rows[] = {{"near", false}, {"far", c.far_skipped}, {"none", false}, {"nobody", false},
                {"after_far", c.far_skipped}};
    for (const Row& row : rows) {
      CCinematicTrack* track = scene->FindTrack(Key(row.key));
      ASSERT_NE(track, nullptr) << row.key;
      EXPECT_EQ(track->Has(CCinematicTrack::kSkipped), row.skipped) << row.key;
      EXPECT_EQ(track->Has(CCinematicTrack::kStarted), !row.skipped) << row.key;
    }
    Stop();
  }
}

// A soldier busy walking defers an animation row until he is free, unless
// the row says "immediate": that one plays at once.
TEST_F(CinematicLevelTracksTest, ImmediatePlaysOnABusySoldierAndAnOrdinaryAnimationWaits) {
  struct Case {
    const char* scene;
    bool deferred;
  } cases[] = {{"wave_later", true}, {"wave_now", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    CAISoldier* luis = AI("soldier_b");
    ASSERT_NE(luis, nullptr);
    SendOnAWalk(luis);
    ASSERT_TRUE(luis->HasActiveAction());
    CCinematic* scene = Start(c.scene);
    ASSERT_NE(scene, nullptr);
    CCinematicTrack* wave = scene->FindTrack(Key("wave"));
    ASSERT_NE(wave, nullptr);
    Frame(33);
    EXPECT_TRUE(wave->Has(CCinematicTrack::kStarted) || wave->Has(CCinematicTrack::kDeferred));
    EXPECT_EQ(wave->Has(CCinematicTrack::kDeferred), c.deferred);
    EXPECT_FALSE(wave->Has(CCinematicTrack::kSkipped));
    Stop();
    for (int i = 0; i < 10; ++i) Frame(33);
  }
}

// A camera track with "finish" ends its whole scene when the fan's sweep
// (9 s) is over, though another row still waits; without it the scene
// stays up with the view in the cinematic camera.
TEST_F(CinematicLevelTracksTest, FinishEndsTheSceneWithItsCameraTrack) {
  struct Case {
    const char* scene;
    bool finished;
  } cases[] = {{"sweep_finish", true}, {"sweep_hold", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    ASSERT_NE(Start(c.scene), nullptr);
    const float started = CClock::GetGameClock().GetTotalSeconds();
    for (int i = 0; i < 330 && M().FindRunningEvent(id_) != nullptr; ++i) Frame(33);
    const float seconds = CClock::GetGameClock().GetTotalSeconds() - started;
    EXPECT_EQ(M().FindRunningEvent(id_) == nullptr, c.finished) << seconds;
    if (c.finished) {
      // The sweep's 9 s of game time, give or take a step; the scene
      // completed, it was not killed.
      EXPECT_NEAR(seconds, 9.0f, 0.1f);
      EXPECT_TRUE(M().IsSecondFlagSet(id_));
      EXPECT_FALSE(M().IsFlagSet(id_));
    } else {
      EXPECT_TRUE(Scene()->FindTrack(Key("cam"))->Has(CCinematicTrack::kEnded));
    }
    Stop();
  }
}

// The cinematic flag row sets the character's byte to whether its word is
// "TRUE"; the end of the scene clears it.
TEST_F(CinematicLevelTracksTest, TheCinematicFlagRowSetsTheCharactersByteAndTheEndClearsIt) {
  struct Case {
    const char* scene;
    uint8_t during;
  } cases[] = {{"flag_on", 1}, {"flag_off", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    CHuman* luis = Human("soldier_b");
    ASSERT_NE(luis, nullptr);
    luis->cinematic_flag = 1 - c.during;
    CCinematic* scene = Start(c.scene);
    ASSERT_NE(scene, nullptr);
    Frame(33);
    Frame(33);
    EXPECT_TRUE(scene->FindTrack(Key("flag"))->Has(CCinematicTrack::kEnded));
    EXPECT_EQ(luis->cinematic_flag, c.during);
    Stop();
    EXPECT_EQ(luis->cinematic_flag, 0);
  }
}

// A radio talk takes the radio pose of the soldier's stance and ends in its
// listening pose: standing, IDLE_STD_RADIO_LISTEN; kneeling,
// IDLE_KNL_RADIO_LISTEN. A soldier busy walking skips the poses.
TEST_F(CinematicLevelTracksTest, ARadioTalkEndsInTheListeningPoseOfTheStance) {
  constexpr int32_t kStand = 0, kKneel = 2, kStdListen = 35, kKnlListen = 33;
  struct Case {
    const char* name;
    int32_t pose;
    bool busy;
    int32_t end_pose;  // -1: the pose he had
  } cases[] = {{"standing", kStand, false, kStdListen}, {"kneeling", kKneel, false, kKnlListen},
               {"busy", kStand, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHuman* luis = Human("soldier_b");
    CAISoldier* ai = AI("soldier_b");
    ASSERT_NE(luis, nullptr);
    luis->SetPose(c.pose);
    for (int i = 0; i < 30; ++i) Frame(33);
    if (c.busy) {
      SendOnAWalk(ai);
      ASSERT_TRUE(ai->HasActiveAction());
    }
    const int32_t before = luis->Pose();
    CCinematic* scene = Start("radio");
    ASSERT_NE(scene, nullptr);
    CCinematicTrack* talk = scene->FindTrack(Key("talk"));
    ASSERT_NE(talk, nullptr);
    for (int i = 0; i < 300 && !talk->Has(CCinematicTrack::kEnded); ++i) Frame(33);
    ASSERT_TRUE(talk->Has(CCinematicTrack::kEnded));
    EXPECT_EQ(talk->Has(CCinematicTrack::kNoBodyPart), c.busy);
    EXPECT_EQ(luis->WantedPose(), c.end_pose >= 0 ? c.end_pose : before);
    Stop();
    luis->SetPose(kStand);
    for (int i = 0; i < 10; ++i) Frame(33);
  }
}

// A report spoken by a soldier of the level takes his voice where its line
// has a '*' and plays that line's cue; a report without a speaker keeps the
// '*', which no face entry knows, and plays nothing.
TEST_F(CinematicLevelTracksTest, AReportsStarTakesTheSpeakingSoldiersVoice) {
  struct Case {
    const char* scene;
    const char* logged;
  } cases[] = {
      {"speaker_report", "report line \"soldier_over_there\" (cue Cinematic::soldier_over_there, 0.80 s)"},
      {"plain_report", "report \"*_over_there\" has no face entry; nothing is played"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    log_.clear();
    CCinematic* scene = Start(c.scene);
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < 3; ++i) Frame(33);
    EXPECT_EQ(Logged(c.logged), 1u) << LogText();
    EXPECT_TRUE(scene->FindTrack(Key("r"))->Has(CCinematicTrack::kStarted));
    Stop();
  }
}

// An ambient member whose gap was never set (-1) is asked to start as soon
// as its group's own gap has passed; one with a gap of its own waits it
// out ("talk": 5 s).
TEST_F(CinematicLevelTracksTest, AMemberWithoutAGapStartsOnceTheGroupsGapHasPassed) {
  struct Case {
    const char* member;
    float least, most;  // the group's idle time when it asks
  } cases[] = {{"chat", 2.0f, 2.2f}, {"talk", 5.0f, 5.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    auto* member = new CAmbientCinematic(new CCinematicRequest(nullptr, CrcString(0, c.member), false, true, false,
                                                              false, false, false, false, false, false, false,
                                                              -1.0f, false, 0, false));
    auto* group = new CAmbientCinematicGroup();
    group->team_name_hash = CrcStringConst("Alpha");
    group->timing[0] = 0.5f;
    group->timing[1] = 2.0f;
    group->members.PushBack(member);
    group->id = M().next_group_id++;
    M().groups.PushBack(group);
    const uint32_t group_id = group->id;
    float asked_at = -1.0f;
    for (int i = 0; i < 300 && asked_at < 0.0f; ++i) {
      Frame(33);
      if (member->start_requested != 0) asked_at = group->idle_time;
    }
    EXPECT_GE(asked_at, c.least);
    EXPECT_LE(asked_at, c.most);
    M().RemoveGroup(group_id);
    for (int i = 0; i < 5; ++i) Frame(33);
  }
}

}  // namespace
