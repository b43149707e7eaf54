// The civilian's clip tables: the five idle poses with their turns and
// transitions, the routing between poses, the start, stop and travel clips
// of the four gaits and the turn-layer clips. The names are fixed here; the
// tracks are found in the civilian set once a level.
#include <cmath>

#include "characters/civilian.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/text/crc_string.h"

namespace civilian_tables {
namespace {

constexpr int32_t kPoses = kCivilianPoseCount;
constexpr int32_t kGaits = kCivilianGaitCount;
constexpr int32_t kSlots = kCivilianCellSlots;
constexpr float kPi = 3.14159265f;

// The index is the pose number in this table and in the other pose tables, so their order must
// stay in step.
constexpr const char* kIdleNames[kPoses] = {"IDLE_STD", "CIV_IDLE_STD_SORROW", "CIV_IDLE_CWR", "CIV_IDLE_KNL",
                                            "CIV_IDLE_KNL_SORROW"};
constexpr const char* kIdleClips[kPoses] = {"civ_std_idle0", "civ_stdSorrow_idle0", "civ_cwr_idle0",
                                            "civ_knl_idle", "civ_knlSorrow_idle0"};
// Poses without a direct transition meet through these: 2 to 3 goes by way of 0, and 4 leads to 1,
// which leads to 0. The -1 ends the chain.
constexpr int32_t kRoute[kPoses] = {-1, 0, 0, 0, 1};

struct CellName {
  int32_t from;
  int32_t to;
  int32_t slot;
  const char* name;
};
// Rows with equal poses are turns in slots 1 to 5, the others transitions in slot 0. Slot 0 of the
// diagonal is not listed because Build fills it from kIdleClips. Poses 2, 3 and 4 have no turns.
constexpr CellName kPoseCells[] = {
    {0, 0, 1, "civ_std_turn"},
    {0, 0, 2, "civ_std_toStd_W"},
    {0, 0, 3, "civ_std_toStd_E"},
    {0, 0, 4, "civ_std_toStd_S_CCW"},
    {0, 0, 5, "civ_std_toStd_S_CW"},
    {1, 1, 1, "civ_stdSorrow_turn"},
    {1, 1, 2, "Civ_Stdsorrow_toStdSorrow_W"},
    {1, 1, 3, "Civ_Stdsorrow_toStdSorrow_E"},
    {1, 1, 4, "Civ_Stdsorrow_toStdSorrow_S_CCW"},
    {1, 1, 5, "Civ_Stdsorrow_toStdSorrow_S_CW"},
    {0, 1, 0, "civ_std_toStdSorrow"},
    {1, 0, 0, "civ_stdSorrow_toStd"},
    {0, 2, 0, "civ_std_toCwr_N"},
    {2, 0, 0, "civ_cwr_toStd_N"},
    {0, 3, 0, "civ_std_toKnl"},
    {3, 0, 0, "civ_knl_toStd"},
    {0, 4, 0, "civ_std_toKnlSorrow"},
    {4, 0, 0, "civ_knlSorrow_toStd"},
    {1, 4, 0, "civ_stdSorrow_toKnlSorrow"},
    {4, 1, 0, "civ_knlSorrow_toStdSorrow"},
};

// Start cells (pose, gait) and their slots 1, 2, 3 and 5 (slot 4 is empty
// everywhere).
struct StartName {
  int32_t pose;
  int32_t gait;
  const char* ahead;
  const char* west;
  const char* east;
  const char* back_cw;
};
constexpr StartName kStarts[] = {
    {0, 0, "civ_std_toWlkRt_N_turn5", "civ_std_toWlkRt_W", "civ_std_toWlkRt_E", "civ_std_toWlkRt_S_CW"},
    {0, 1, "civ_std_toRunRt_N_turn5", "civ_std_toRunRt_W", "civ_std_toRunRt_E", "civ_std_toRunRt_S_CW"},
    {0, 2, "civ_std_toRunCovRt_N_turn5", "civ_std_toRunCovRt_W", "civ_std_toRunCovRt_E",
     "civ_std_toRunCovRt_S_CW"},
    {1, 3, "civ_stdSorrow_toWlkSorrow_N5", "civ_stdSorrow_toWlkSorrow_W", "civ_stdSorrow_toWlkSorrow_E",
     "civ_stdSorrow_toWlkSorrow_S_CW"},
};

struct StopName {
  int32_t pose;
  int32_t gait;
  const char* name;
};
// These pairs must cover what GoalPoseFor returns: poses 0 and 2 for gaits 0 to 2, poses 0 and 1
// for gait 3.
constexpr StopName kStops[] = {
    {0, 0, "civ_wlkRt_toStd_N"},      {2, 0, "civ_wlkRt_toCwr_N"},           {0, 1, "civ_runRt_toStd_N"},
    {2, 1, "civ_runRt_toCwr_N"},      {0, 2, "civ_runCovRt_toStd_N"},        {2, 2, "civ_runCovRt_toCwr_N"},
    {0, 3, "civ_wlkSorrow_toStd"},    {1, 3, "civ_wlkSorrow_toStdSorrow"},
};

constexpr const char* kTravel[kGaits][2] = {{"civ_wlkRt_trav", "civ_wlkFemRt_trav"},
                                           {"civ_runRt_trav", "civ_runFemRt_trav"},
                                           {"civ_runCovRt_trav", "civ_runCovFemRt_trav"},
                                           {"civ_wlkSorrow", "civ_wlkSorrow_fem"}};
constexpr const char* kTravelTweak[kGaits] = {"civ_wlkRt_tweak_H", "civ_runRt_tweak_H", nullptr, nullptr};
constexpr const char* kPoseTweak[kPoses] = {"civ_std_tweak_H", nullptr, nullptr, nullptr, nullptr};
// Indexed by direction, with the sign opposite to the angle that DirectionClass scales to 1.
// Direction 3 stands for a turn of +pi/2 and holds -pi/2; direction 1 stands for 5 degrees and
// holds -5.
constexpr float kDirectionAngles[kSlots] = {0.0f, -kPi / 36.0f, kPi / 2.0f, -kPi / 2.0f, kPi, -kPi};

struct Tables {
  bool built = false;
  const AnimSet* set = nullptr;
  ClipHandle pose[kPoses][kPoses][kSlots];
  // Flat by pose * kGaits + gait, so pose 1 in gait 3 is cell 7. The start and stop lookups must
  // use the same order.
  ClipHandle start[kPoses * kGaits][kSlots];
  ClipHandle stop[kPoses * kGaits];
  ClipHandle travel[kGaits][2];
  ClipHandle travel_tweak[kGaits];
  ClipHandle pose_tweak[kPoses];
  int32_t missing = 0;
};

Tables& T() {
  static Tables tables;
  return tables;
}

bool In(int32_t v, int32_t n) { return v >= 0 && v < n; }

// A null name means that no clip is intended and is not counted; a name the set lacks adds to
// `missing` and gives an empty handle, so building goes on.
ClipHandle Resolve(const AnimSet* set, const char* name, int32_t& missing) {
  if (name == nullptr) return ClipHandle{};
  TrackRt* track = AnimSet::FindTrack(set, CrcString(0, name));
  if (track == nullptr) {
    ++missing;
    LOG_DEBUG("anim", "civilian clip %s is not in the set", name);
  }
  return ClipHandle{track};
}

}  // namespace

bool Build(const AnimSet* set) {
  Tables& t = T();
  // The set is compared by address, so later civilians on the same set cost nothing here.
  if (t.built && t.set == set) return true;
  // Released before the null test, so a null set also empties the tables instead of leaving the
  // former set's clips in use.
  Release();
  if (set == nullptr) return false;
  t.set = set;
  for (int32_t p = 0; p < kPoses; ++p) {
    t.pose[p][p][0] = Resolve(set, kIdleClips[p], t.missing);
    // Looked up without Resolve, so an absent turn-layer clip is neither logged nor counted as
    // missing.
    t.pose_tweak[p] = kPoseTweak[p] != nullptr ? ClipHandle{AnimSet::FindTrack(set, CrcString(0, kPoseTweak[p]))}
                                                 : ClipHandle{};
  }
  for (const CellName& c : kPoseCells) t.pose[c.from][c.to][c.slot] = Resolve(set, c.name, t.missing);
  for (const StartName& s : kStarts) {
    // Slot 4 stays empty, which is why the callers in the walk code fall back from direction 4 to
    // 2.
    ClipHandle* cell = t.start[s.pose * kGaits + s.gait];
    cell[1] = Resolve(set, s.ahead, t.missing);
    cell[2] = Resolve(set, s.west, t.missing);
    cell[3] = Resolve(set, s.east, t.missing);
    cell[5] = Resolve(set, s.back_cw, t.missing);
  }
  for (const StopName& s : kStops) t.stop[s.pose * kGaits + s.gait] = Resolve(set, s.name, t.missing);
  for (int32_t g = 0; g < kGaits; ++g) {
    t.travel[g][0] = Resolve(set, kTravel[g][0], t.missing);
    t.travel[g][1] = Resolve(set, kTravel[g][1], t.missing);
    if (kTravelTweak[g] != nullptr) t.travel_tweak[g] = ClipHandle{AnimSet::FindTrack(set, CrcString(0, kTravelTweak[g]))};
  }
  // Set even when clips are missing: callers have to test the handle they get, not the result of
  // Build.
  t.built = true;
  LOG_INFO("anim", "civilian clip tables built: %d clips missing", t.missing);
  return true;
}

// Assigning fresh tables also resets the set pointer and the missing count. Until the next Build
// the clip lookups return empty handles.
void Release() { T() = Tables{}; }

bool Built() { return T().built; }

// Hashed from the fixed names, so it works before Build; 0 stands for a pose out of range.
uint32_t IdleNameHash(int32_t pose) { return In(pose, kPoses) ? CrcString(0, kIdleNames[pose]) : 0; }
uint32_t IdleClipHash(int32_t pose) { return In(pose, kPoses) ? CrcString(0, kIdleClips[pose]) : 0; }

int32_t PoseOfIdleName(uint32_t nameHash) {
  for (int32_t p = 0; p < kPoses; ++p) {
    if (CrcString(0, kIdleNames[p]) == nameHash) return p;
  }
  return -1;
}

ClipHandle PoseClip(int32_t from, int32_t to, int32_t slot) {
  // The built flag and the ranges are tested before indexing, so -1, as RoutePose gives for pose
  // 0, yields an empty handle.
  if (!T().built || !In(from, kPoses) || !In(to, kPoses) || !In(slot, kSlots)) return ClipHandle{};
  return T().pose[from][to][slot];
}

int32_t RoutePose(int32_t pose) { return In(pose, kPoses) ? kRoute[pose] : -1; }

ClipHandle StartClip(int32_t pose, int32_t gait, int32_t slot) {
  if (!T().built || !In(pose, kPoses) || !In(gait, kGaits) || !In(slot, kSlots)) return ClipHandle{};
  return T().start[pose * kGaits + gait][slot];
}

ClipHandle StopClip(int32_t pose, int32_t gait) {
  if (!T().built || !In(pose, kPoses) || !In(gait, kGaits)) return ClipHandle{};
  return T().stop[pose * kGaits + gait];
}

ClipHandle TravelClip(int32_t gait, bool female) {
  if (!T().built || !In(gait, kGaits)) return ClipHandle{};
  return T().travel[gait][female ? 1 : 0];
}

ClipHandle TurnLayerClip(bool travelling, int32_t gait, int32_t pose) {
  if (!T().built) return ClipHandle{};
  // A gait without a layer clip gives an empty handle; the pose's clip does not stand in for it.
  if (travelling) return In(gait, kGaits) ? T().travel_tweak[gait] : ClipHandle{};
  return In(pose, kPoses) ? T().pose_tweak[pose] : ClipHandle{};
}

float DirectionAngle(int32_t direction) { return In(direction, kSlots) ? kDirectionAngles[direction] : 0.0f; }

// Expects an angle already wrapped to -pi..pi. The scale is the angle divided by the turn the clip
// class stands for.
int32_t DirectionClass(float a, float* scale) {
  float s = 0.0f;
  int32_t d = 1;
  if (a > -kPi / 4.0f && a < kPi / 4.0f) {
    d = 1;
    // The one class whose scale keeps its sign: 5 degrees gives 1 and -10 degrees gives -2.
    s = a * 36.0f / kPi;
  } else if (a >= kPi / 4.0f && a <= 3.0f * kPi / 4.0f) {
    d = 3;
    // Measured against a quarter turn: 90 degrees gives 1, 60 degrees about 0.67. Exactly 45
    // degrees belongs here, since the test for ahead is strict.
    s = a * 2.0f / kPi;
  } else if (a > 3.0f * kPi / 4.0f) {
    d = 5;
    // Measured against a half turn: 150 degrees gives about 0.83.
    s = a / kPi;
  } else if (a >= -3.0f * kPi / 4.0f) {
    d = 2;
    // The minus keeps the scale positive on this side: -90 degrees gives 1, and the direction
    // number carries the side.
    s = -a * 2.0f / kPi;
  } else {
    d = 4;
    s = -a / kPi;
  }
  if (scale != nullptr) *scale = s;
  return d;
}

}  // namespace civilian_tables
