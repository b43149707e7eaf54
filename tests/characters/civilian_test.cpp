// The civilian character on the sample level "outpost": its pose graph
// (transitions, the routing through standing poses, the idles), its walk
// along a path (the start by direction, the travel cycles, the stop that
// ends on the path's end), its health, its aim, and its own values in the
// world snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/civilian.h"
#include "core/debug/console.h"
#include "core/math/angles.h"
#include "core/serial/bit_buffer.h"
#include "world/world_services.h"

namespace {

// Drives the civilian from its plain lookup tables up to whole walks. The table tests call free
// functions without a level, while the fixture tests enter "outpost", fetch a character from the
// world registry, give it one command and run frames. Most checks read the animation queue,
// because a pose change, a turn, a start and a stop show up there as commands with a kind, a clip
// and blend values. The level has to be entered before a character is looked up, and a character
// has to be looked up again after the level or a snapshot is loaded. The last test works on the
// saved values alone, through a bit buffer.
constexpr float kPi = 3.14159265f;

TEST(CivilianTablesTest, TheRoutingPassesThroughTheStandingPoses) {
  // Each entry is the next pose on the way back to standing, so pose 4 leads to 1, 1 leads to 0,
  // and 0 has nowhere further to go. An id outside 0..4 also answers -1, so a caller cannot tell
  // "arrived" from "no such pose" by the result alone.
  const int32_t route[5] = {-1, 0, 0, 0, 1};
  for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(civilian_tables::RoutePose(p), route[p]) << p;
  EXPECT_EQ(civilian_tables::RoutePose(5), -1);
  EXPECT_EQ(civilian_tables::RoutePose(-1), -1);
}

TEST(CivilianTablesTest, DirectionClassesAndScales) {
  struct Case {
    float angle;
    int32_t direction;
    float scale;
  };
  // The unit of the scale changes with the class. Ahead it is five degrees with its sign kept, so
  // -22.5 degrees gives -4.5. To the sides it is a quarter turn without sign, so 135 degrees left
  // gives 1.5. Behind it is a half turn, so 0.8 pi gives 0.8. The limits matter too: exactly 45
  // degrees already counts as a side, and exactly 135 still does.
  const Case cases[] = {
      {0.0f, 1, 0.0f},
      {kPi / 36.0f, 1, 1.0f},            // five degrees right: one unit of the turn clip
      {-kPi / 8.0f, 1, -4.5f},           // within a quarter turn either side: ahead
      {kPi / 4.0f, 3, 0.5f},             // a quarter turn right and more: "E"
      {kPi / 2.0f, 3, 1.0f},
      {-kPi / 2.0f, 2, 1.0f},            // left: "W"
      {-3.0f * kPi / 4.0f, 2, 1.5f},
      {0.8f * kPi, 5, 0.8f},             // behind to the right
      {-0.9f * kPi, 4, 0.9f},            // behind to the left
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a call that leaves the scale unwritten fails even
    // where the right answer is 0.
    float scale = -99.0f;
    EXPECT_EQ(civilian_tables::DirectionClass(c.angle, &scale), c.direction) << c.angle;
    EXPECT_NEAR(scale, c.scale, 1e-5f) << c.angle;
  }
  // These angles have the opposite sign to the ones passed to DirectionClass. A target 135 degrees
  // to the left is class 2 with scale 1.5, and 1.5 times this table's pi/2 gives +135 degrees.
  const float angles[6] = {0.0f, -kPi / 36.0f, kPi / 2.0f, -kPi / 2.0f, kPi, -kPi};
  for (int32_t d = 0; d < 6; ++d) EXPECT_FLOAT_EQ(civilian_tables::DirectionAngle(d), angles[d]) << d;
  EXPECT_EQ(civilian_tables::DirectionAngle(6), 0.0f);
}

TEST(CivilianTablesTest, IdleNamesNameTheFivePoses) {
  EXPECT_EQ(civilian_tables::PoseOfIdleName(CrcStringConst("IDLE_STD")), 0);
  EXPECT_EQ(civilian_tables::PoseOfIdleName(CrcStringConst("CIV_IDLE_KNL_SORROW")), 4);
  // An unknown name answers -1 and not pose 0, which is a real pose. The clip lookup below marks a
  // bad pose with hash 0 instead.
  EXPECT_EQ(civilian_tables::PoseOfIdleName(CrcStringConst("IDLE_KNL")), -1);
  EXPECT_EQ(civilian_tables::IdleClipHash(3), CrcStringConst("civ_knl_idle"));
  EXPECT_EQ(civilian_tables::IdleClipHash(5), 0u);
}

// Finds characters by name on each call and keeps no pointer itself, so a test can ask for the
// villager again once the level has been left or reloaded.
class CivilianTest : public SampleDeltaTeamTest {
 protected:
  CCivilian* Villager() const { return Named("villager"); }
  static CCivilian* Named(const char* name) {
    const uint32_t hash = CrcString(0, name);
    for (CHuman* h : CWorldRegistry::Get().characters) {
      // The registry holds humans of other kinds as well, so the type is checked before the cast;
      // a matching name hash alone would not make the cast valid.
      if (h->NameHash() == hash && h->IsType(kTypeCCivilian)) return static_cast<CCivilian*>(h);
    }
    return nullptr;
  }
  // The clip hashes of the queue, front first.
  static std::vector<uint32_t> QueueClips(const CHuman& h) {
    std::vector<uint32_t> clips;
    for (const CAnimCommand* c = h.QueueHead(); c != nullptr; c = c->next) clips.push_back(c->clip->id);
    return clips;
  }
  // Frames until the civilian stands again (at most `most`); the frames run.
  int WalkUntilStill(const CCivilian& c, int most) {
    // Returns the number of frames run: 0 if the civilian already stands, and `most` if the limit
    // was reached, in which case he may still be walking.
    int frames = 0;
    while (frames < most && c.IsMoving()) {
      Frame(33);
      ++frames;
    }
    return frames;
  }
  void Enter() {
    StartUp();
    EnterGame("outpost");
    Frame(33);
  }
};

TEST_F(CivilianTest, TheCivilianCoreMakesAFullCivilianWithItsTables) {
  Enter();
  CCivilian* villager = Villager();
  ASSERT_NE(villager, nullptr);
  EXPECT_TRUE(civilian_tables::Built());
  EXPECT_TRUE(Logged("civilian clip tables built: 0 clips missing")) << LogText();
  // Every clip of the tables is in the sample set: the five idles, the
  // transitions, the turns, the walk's starts, cycles and stops.
  for (int32_t p = 0; p < 5; ++p) EXPECT_FALSE(civilian_tables::PoseClip(p, p, 0).IsNull()) << p;
  // Slots 1 to 5 of the cell from standing to standing hold the turns on the spot, while slot 0,
  // checked in the loop above, holds the idle itself.
  for (int32_t slot = 1; slot <= 5; ++slot) EXPECT_FALSE(civilian_tables::PoseClip(0, 0, slot).IsNull()) << slot;
  EXPECT_FALSE(civilian_tables::StartClip(0, 0, 1).IsNull());
  EXPECT_TRUE(civilian_tables::StartClip(0, 0, 4).IsNull()) << "slot 4 is empty everywhere";
  EXPECT_FALSE(civilian_tables::TravelClip(0, false).IsNull());
  EXPECT_FALSE(civilian_tables::TravelClip(0, true).IsNull());
  EXPECT_FALSE(civilian_tables::StopClip(0, 0).IsNull());
  EXPECT_FALSE(civilian_tables::StopClip(2, 0).IsNull());
  ASSERT_NE(villager->QueueHead(), nullptr);
  EXPECT_EQ(villager->QueueHead()->kind, anim_kind::kIdle);
  EXPECT_EQ(villager->QueueHead()->clip->id, CrcStringConst("civ_std_idle0"));
  EXPECT_STREQ(villager->GetSoundPrefix(), "Animation::anm_civ");
  // The tables go with the level.
  ReturnToShell();
  EXPECT_FALSE(civilian_tables::Built());
  // Once the tables are gone a lookup answers a null clip, so asking after the level has ended
  // gives an empty result and not an old clip.
  EXPECT_TRUE(civilian_tables::PoseClip(0, 0, 0).IsNull());
  EnterGame("outpost");
  EXPECT_TRUE(civilian_tables::Built());
  // The villager is looked up again here because the earlier pointer belongs to the level that was
  // left.
  ASSERT_NE(Villager(), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, PoseChangesRouteThroughStandingPoses) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  struct Case {
    int32_t from;
    int32_t to;
    std::vector<const char*> clips;  // queued behind the cleared queue
  };
  // Each list holds the transitions in playing order and then the idle of the target pose. From 3
  // to 4 there is no direct clip, so the route goes through RoutePose(3) = 0 and takes the
  // transition from 0 to 4. From 1 to 4 one clip does it without passing 0.
  const Case cases[] = {
      {0, 3, {"civ_std_toKnl", "civ_knl_idle"}},
      {3, 4, {"civ_knl_toStd", "civ_std_toKnlSorrow", "civ_knlSorrow_idle0"}},  // 3 -> 0 -> 4
      {2, 1, {"civ_cwr_toStd_N", "civ_std_toStdSorrow", "civ_stdSorrow_idle0"}},
      // 4 -> 1 -> 0 -> 2: the standing idle between gives way at once.
      {4, 2, {"civ_knlSorrow_toStdSorrow", "civ_stdSorrow_toStd", "civ_std_idle0", "civ_std_toCwr_N", "civ_cwr_idle0"}},
      {1, 4, {"civ_stdSorrow_toKnlSorrow", "civ_knlSorrow_idle0"}},
      {0, 0, {"civ_std_idle0"}},
  };
  for (const Case& k : cases) {
    // The queue is emptied first so that the list compared below comes from this one call. The
    // starting pose is passed as an argument, so the cases do not depend on the order they run in.
    c->ClearAnimationQueue();
    c->ChangePose(k.from, k.to, 0, 0, 0.0f, 1.0f);
    std::vector<uint32_t> want;
    for (const char* name : k.clips) want.push_back(CrcString(0, name));
    EXPECT_EQ(QueueClips(*c), want) << k.from << " -> " << k.to;
    ASSERT_NE(c->QueueTail(), nullptr);
    EXPECT_EQ(c->QueueTail()->kind, anim_kind::kIdle);
    EXPECT_EQ(c->QueueTail()->id, k.to);
  }
  // A turn on the spot: slots 1 and 3 of the standing cell, mixed.
  c->ClearAnimationQueue();
  // The first slot becomes the command's own clip and the second its mix clip, with 0.5 as the
  // share between them. The command's kind is then a turn, although both poses are 0.
  c->ChangePose(0, 0, 1, 3, 0.5f, 1.0f);
  ASSERT_NE(c->QueueHead(), nullptr);
  EXPECT_EQ(c->QueueHead()->kind, anim_kind::kTurn);
  EXPECT_EQ(c->QueueHead()->clip->id, CrcStringConst("civ_std_turn"));
  ASSERT_NE(c->QueueHead()->mix_clip, nullptr);
  EXPECT_EQ(c->QueueHead()->mix_clip->id, CrcStringConst("civ_std_toStd_E"));
  EXPECT_FLOAT_EQ(c->QueueHead()->mix, 0.5f);
  // Pose ids outside 0..4 are refused.
  c->ClearAnimationQueue();
  c->ChangePose(0, 7, 0, 0, 0.0f, 1.0f);
  // A bad target is refused before anything is queued, so no half-finished route is left behind.
  EXPECT_EQ(c->QueueHead(), nullptr);
  // Asks for the standing idle again, as the refused call has left the queue empty.
  c->ChangePose(0, 0, 0, 0, 0.0f, 0.0f);
  const int32_t pose = c->Pose();
  c->SetPose(9);
  EXPECT_EQ(c->Pose(), pose);
  EXPECT_TRUE(Logged("pose 9 refused")) << LogText();
  c->SetPose(-1);
  EXPECT_EQ(c->Pose(), pose);
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, AWoundKillsWithoutTheLimpAndDeathGoesLimp) {
  Enter();
  CCivilian* villager = Villager();
  CCivilian* bystander = Named("bystander");
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(bystander, nullptr);
  // Makes sure there is a ragdoll at all; without one, the check below that it is not active would
  // pass for the wrong reason.
  ASSERT_NE(villager->Ragdoll(), nullptr);
  // For a civilian the down state turns straight into dead, with the ragdoll left off. Setting
  // dead directly, as done for the bystander, switches it on.
  villager->SetHealthState(kHealthDown);
  EXPECT_EQ(villager->HealthState(), kHealthDead);
  EXPECT_FALSE(villager->IsRagdollActive());
  bystander->SetHealthState(kHealthDead);
  EXPECT_EQ(bystander->HealthState(), kHealthDead);
  EXPECT_TRUE(bystander->IsRagdollActive());
  // Other states are ignored; so is the same state again.
  bystander->SetHealthState(0);
  EXPECT_EQ(bystander->HealthState(), kHealthDead);
  // A dead civilian takes no path.
  const Vector3 p = villager->Position();
  const Vector3 point{p.x + 3.0f, p.y, p.z};
  EXPECT_FALSE(villager->SetPath(&point, 1, 0, -1, Vector3{1.0f, 0.0f, 0.0f}));
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, AShortPathOnlySetsTheEndPoseAndFacing) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  const Vector3 p = c->Position();
  const Vector3 point{p.x + 0.03f, p.y, p.z};
  // At 0.03 the point is too near to walk to, so SetPath answers false, yet it has still taken
  // over the end pose and the facing. A false result therefore does not mean that nothing has
  // changed.
  EXPECT_FALSE(c->SetPath(&point, 1, 0, 3, Vector3{-1.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(c->IsMoving());
  EXPECT_EQ(c->Pose(), 3);
  EXPECT_TRUE(c->HasTargetHeading());
  // Headings are measured from +z towards +x, so the facing (-1, 0, 0) is atan2(-1, 0), or minus a
  // quarter turn.
  EXPECT_NEAR(c->TargetHeading(), -kPi / 2.0f, 1e-5f);
  // The idle queue gives way to pose 3's idle through the transition.
  EXPECT_EQ(QueueClips(*c), (std::vector<uint32_t>{CrcStringConst("civ_std_idle0"), CrcStringConst("civ_std_toKnl"),
                                                    CrcStringConst("civ_knl_idle")}));
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, TheVillagerWalksAPathAndStopsOnItsEnd) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  const Vector3 start = c->Position();
  // Five metres along the way it faces.
  const float h = c->Heading();
  const Vector3 end{start.x + 5.0f * std::sin(h), start.y, start.z + 5.0f * std::cos(h)};
  // With 5 to go, the start clip covers 0.35 and leaves 4.65 for the cycles. At 1.4 per 1.2 s that
  // takes about 3.99 s, and with the 0.6 s of the start the estimate is about 4.59 s.
  const float estimate = c->EstimateTravelTime(end, 0);
  // The straight-ahead start (0.35 in 0.6 s), then cycles of 1.4 in 1.2 s.
  EXPECT_NEAR(estimate, (5.0f - 0.35f) / (1.4f / 1.2f) + 0.6f, 1e-3f);
  // The end facing equals the present heading, so no turn is mixed into this walk. End pose -1
  // asks for no special pose, and the walk ends in the standing idle.
  ASSERT_TRUE(c->SetPath(&end, 1, 0, -1, Vector3{std::sin(h), 0.0f, std::cos(h)}));
  EXPECT_TRUE(c->IsMoving());
  EXPECT_EQ(c->Gait(), 0);
  const uint32_t steps = c->FootstepsPlayed();
  Frame(33);
  ASSERT_NE(c->QueueHead(), nullptr);
  // The idle gives way to the start ahead.
  bool started = false;
  // The whole queue is searched because the old idle may still be at the front while it gives way
  // to the start clip.
  for (const CAnimCommand* k = c->QueueHead(); k != nullptr; k = k->next)
    started = started || (k->kind == anim_kind::kMoveStart && k->clip->id == CrcStringConst("civ_std_toWlkRt_N_turn5"));
  EXPECT_TRUE(started) << LogText();
  bool cycled = false;
  bool stopped = false;
  int frames = 0;
  // The frame limit makes a walk that never ends fail at the check below instead of hanging the
  // test. The two flags stay set once seen, as a cycle or a stop is at the front for part of the
  // walk only.
  while (frames < 400 && c->IsMoving()) {
    Frame(33);
    ++frames;
    const CAnimCommand* f = c->QueueHead();
    cycled = cycled || (f != nullptr && f->kind == anim_kind::kMoveCycle);
    stopped = stopped || (f != nullptr && f->kind == anim_kind::kMoveStop);
  }
  EXPECT_LT(frames, 400) << LogText();
  EXPECT_TRUE(cycled);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(c->StartsPlayed(), 1u);
  EXPECT_EQ(c->StopsPlayed(), 1u);
  // Runs on after the walk so that the checks below see the resting position and the final idle,
  // and not the moment of stopping.
  for (int i = 0; i < 30; ++i) Frame(33);
  const Vector3 at = c->Position();
  // Only the distance on the ground is compared; height is left out.
  EXPECT_LT(std::hypot(at.x - end.x, at.z - end.z), 0.35f) << at.x << ", " << at.z;
  EXPECT_GT(c->FootstepsPlayed(), steps + 4) << "every step is heard";
  ASSERT_NE(c->QueueHead(), nullptr);
  EXPECT_EQ(c->QueueHead()->kind, anim_kind::kIdle);
  EXPECT_EQ(c->QueueHead()->id, 0);
  EXPECT_EQ(c->PathCount(), 0);
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, AStartBackLeftUsesTheLeftClipWithItsScaleDoubled) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  const Vector3 p = c->Position();
  const float h = c->Heading();
  // 0.9 pi to the left of the heading.
  const float a = -0.9f * kPi;
  const Vector3 point{p.x + 4.0f * std::sin(h + a), p.y, p.z + 4.0f * std::cos(h + a)};
  ASSERT_TRUE(c->SetPath(&point, 1, 0, -1, Vector3{0.0f, 0.0f, 1.0f}));
  // A step of zero time makes the path queue its start clip without moving anything. The start
  // goes in behind the idle that is still playing, so it is read from the tail.
  c->StepPath(0.0f);
  const CAnimCommand* start = c->QueueTail();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->kind, anim_kind::kMoveStart);
  EXPECT_EQ(start->clip->id, CrcStringConst("civ_std_toWlkRt_W"));
  // DirectionClass puts -0.9 pi in class 4 with scale 0.9, counted in half turns. The start plays
  // the left clip of class 2 instead, whose unit is a quarter turn, so the scale becomes 1.8: 1.8
  // times 90 degrees is the same 162 degrees.
  EXPECT_NEAR(start->turn_scale, 2.0f * 0.9f, 1e-3f);
  EXPECT_FLOAT_EQ(start->start_heading, kPi / 2.0f);
  EXPECT_TRUE(Logged("starts in direction 2")) << LogText();
  c->StopMoving();
  EXPECT_FALSE(c->IsMoving());
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, AKneelingEndStopsStandingAndBlendsStraightIntoTheKneelingIdle) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  const Vector3 p = c->Position();
  const float h = c->Heading();
  const Vector3 end{p.x + 3.0f * std::sin(h), p.y, p.z + 3.0f * std::cos(h)};
  ASSERT_TRUE(c->SetPath(&end, 1, 0, 3, Vector3{std::sin(h), 0.0f, std::cos(h)}));
  bool seen = false;
  // The queue is searched after each frame and the loop ends once the stop has turned up, because
  // the commands behind it can only be compared while it is still queued.
  for (int frame = 0; frame < 300 && c->IsMoving() && !seen; ++frame) {
    Frame(33);
    for (const CAnimCommand* k = c->QueueHead(); k != nullptr; k = k->next) {
      if (k->kind != anim_kind::kMoveStop) continue;
      seen = true;
      EXPECT_EQ(k->clip->id, CrcStringConst("civ_wlkRt_toStd_N"));
      // No kneel-down transition is queued between the two commands. The blend is set on the
      // stop's side alone, with 1 out, while the kneeling idle has 0 in.
      EXPECT_EQ(k->blend_out, 1.0f);
      ASSERT_NE(k->next, nullptr);
      EXPECT_EQ(k->next->kind, anim_kind::kIdle);
      EXPECT_EQ(k->next->id, 3);
      EXPECT_EQ(k->next->clip->id, CrcStringConst("civ_knl_idle"));
      EXPECT_EQ(k->next->blend_in, 0.0f);
    }
  }
  // The checks on the stop sit inside the loop, so without this line a walk that never queued one
  // would pass unnoticed.
  EXPECT_TRUE(seen) << LogText();
  WalkUntilStill(*c, 300);
  EXPECT_EQ(c->Pose(), 3);
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, TheAimTurnsTheLayerAndSettles) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsAimSettled());
  const float h = c->Heading();
  c->SetAimDirection(false, std::sin(h + kPi / 8.0f), 0.0f, std::cos(h + kPi / 8.0f), 0.0f);
  // The layer leaves its rest as soon as the aim is set, before a frame has run; the turn itself
  // then takes several frames.
  EXPECT_FALSE(c->AtRest());
  for (int i = 0; i < 60; ++i) Frame(33);
  // An eighth of a turn is half the layer's reach.
  EXPECT_NEAR(c->TurnAmount(), 0.5f, 0.01f);
  const Vector3 aim = c->GetAimDirection();
  // atan2 answers between -pi and pi, while the heading plus the aim's angle can pass that range,
  // so the sum is wrapped before the two are compared.
  EXPECT_NEAR(std::atan2(aim.x, aim.z), WrapAngle(h + kPi / 8.0f), 0.02f);
  c->ResetAim();
  for (int i = 0; i < 60; ++i) Frame(33);
  EXPECT_TRUE(c->IsAimSettled());
  // A zero direction is no aim.
  c->SetAimDirection(false, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(c->AtRest());
  ReturnToShell();
  Quit();
}

TEST_F(CivilianTest, ASnapshotMidPathAndMidTurnLoadsToTheSameFrames) {
  Enter();
  CCivilian* c = Villager();
  ASSERT_NE(c, nullptr);
  const Vector3 p = c->Position();
  const float h = c->Heading();
  const Vector3 end{p.x + 4.0f * std::sin(h), p.y, p.z + 4.0f * std::cos(h)};
  ASSERT_TRUE(c->SetPath(&end, 1, 0, -1, Vector3{std::sin(h), 0.0f, std::cos(h)}));
  // The aim turns while the walk goes on, so the snapshot has to carry both the path and the
  // layer's own values.
  c->SetAimDirection(false, std::sin(h + 0.5f), 0.0f, std::cos(h + 0.5f), 0.0f);
  for (int i = 0; i < 40; ++i) Frame(33);
  ASSERT_TRUE(c->IsMoving());
  const float amount = c->TurnAmount();
  // If the amount were zero here, a snapshot that lost it could still seem to match.
  EXPECT_NE(amount, 0.0f);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  struct Trace {
    uint32_t sync;
    uint32_t anim;
    float x;
    float z;
  };
  // Fetches the villager anew in each frame, since the same function runs before and after the
  // reload and a pointer from before must not be used after it.
  const auto run = [&](int frames) {
    std::vector<Trace> traces;
    for (int i = 0; i < frames; ++i) {
      Frame(33);
      CCivilian* v = Villager();
      traces.push_back(Trace{ComputeRecordingSyncValue(), v != nullptr ? v->GetAnimationChecksum() : 0u,
                             v != nullptr ? v->Position().x : 0.0f, v != nullptr ? v->Position().z : 0.0f});
    }
    return traces;
  };
  // These frames run on from the very state that was saved. The reload then goes back to that
  // state, and the second run has to repeat them.
  const std::vector<Trace> uninterrupted = run(60);
  // Empties the log so that the count below covers the reload only.
  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_EQ(LoggedAll({"saved civilian", "refused"}), 0u) << LogText();
  CCivilian* read = Villager();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsMoving());
  EXPECT_EQ(read->TurnAmount(), amount);
  EXPECT_FALSE(read->AtRest());
  const std::vector<Trace> resumed = run(60);
  ASSERT_EQ(resumed.size(), uninterrupted.size());
  // Positions are compared exactly, with no tolerance: the same state and the same frame times
  // must give the same bits, and even a small difference would grow in later frames.
  for (size_t i = 0; i < resumed.size(); ++i) {
    EXPECT_EQ(resumed[i].sync, uninterrupted[i].sync) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].anim, uninterrupted[i].anim) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].x, uninterrupted[i].x) << "frame " << i + 1;
    EXPECT_EQ(resumed[i].z, uninterrupted[i].z) << "frame " << i + 1;
  }
  ReturnToShell();
  Quit();
}

TEST(CivilianShareTest, TheOwnValuesReadBackAndBadOnesAreRefused) {
  CivilianShare share;
  share.turn_amount = -0.25f;
  share.turn_speed = 1.5f;
  share.facing = Vector3{0.6f, 0.0f, 0.8f};
  share.at_rest = false;
  share.bleed_out = 12.5f;
  share.repeat = 3.0f;
  share.clip_end = true;
  const auto write = [](const CivilianShare& s) {
    std::vector<uint8_t> bytes(64, 0);
    CBitBuffer out(bytes.data(), bytes.size(), false);
    CCivilian::WriteShare(out, s);
    // Rounds the bits up to whole bytes: seven floats and two flags make 226 bits, which need 29
    // bytes.
    bytes.resize((out.GetPosition() + 7) / 8);
    return bytes;
  };
  std::vector<uint8_t> bytes = write(share);
  EXPECT_EQ(bytes.size(), 29u) << "seven floats and two bits";
  {
    CBitBuffer in(bytes.data(), bytes.size(), false);
    CivilianShare read;
    ASSERT_TRUE(CCivilian::ReadShare(in, &read));
    EXPECT_EQ(read.turn_amount, share.turn_amount);
    EXPECT_EQ(read.turn_speed, share.turn_speed);
    EXPECT_EQ(read.facing.x, share.facing.x);
    EXPECT_EQ(read.facing.z, share.facing.z);
    EXPECT_EQ(read.at_rest, share.at_rest);
    EXPECT_EQ(read.bleed_out, share.bleed_out);
    EXPECT_EQ(read.repeat, share.repeat);
    EXPECT_EQ(read.clip_end, share.clip_end);
  }
  struct Bad {
    const char* what;
    CivilianShare share;
  };
  // Each case spoils one value of a share that reads back well, so a refusal can come from that
  // value alone.
  std::vector<Bad> bad;
  CivilianShare b = share;
  b.turn_amount = 1.5f;
  bad.push_back({"turn amount past 1", b});
  b = share;
  b.turn_speed = NAN;
  bad.push_back({"turn speed not a number", b});
  b = share;
  b.facing.y = INFINITY;
  bad.push_back({"facing not finite", b});
  b = share;
  b.bleed_out = -INFINITY;
  bad.push_back({"bleed-out not finite", b});
  for (const Bad& k : bad) {
    std::vector<uint8_t> data = write(k.share);
    CBitBuffer in(data.data(), data.size(), false);
    CivilianShare read;
    // A mark that differs from the written values. If it survives the refused read, the values
    // were checked before the output was touched.
    read.bleed_out = 77.0f;
    EXPECT_FALSE(CCivilian::ReadShare(in, &read)) << k.what;
    EXPECT_EQ(read.bleed_out, 77.0f) << k.what << ": nothing is taken from a refused share";
  }
  // Cut short: 20 bytes hold five floats.
  CBitBuffer cut(bytes.data(), 20, false);
  CivilianShare read;
  // The sixth float would end at bit 192 and the cut buffer holds 160, so the read has to fail
  // there and not go on with what it has.
  EXPECT_FALSE(CCivilian::ReadShare(cut, &read));
}

}  // namespace
