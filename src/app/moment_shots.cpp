#include "app/moment_shots.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "app/screen_shots.h"
#include "cinematics/camera_geometry.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "world/core.h"

namespace {
CMomentWatch g_watch;

// A moment waiting for its picture: drawn (from the picture camera when it
// has a subject) in the next drawn frame, written once that frame is shown.
struct PendingShot {
  const char* kind = nullptr;
  bool framed = false;
  Matrix44 camera{};
  // A framed picture asks the level's visibility to start afresh first, so
  // that what the player's view hid is drawn; it is drawn the frame after.
  bool reset_asked = false;
  bool ready = false;
  bool drawn = false;
};
std::deque<PendingShot> g_pending;

// The view the renderer's camera had before a picture camera's draw.
bool g_view_swapped = false;
Matrix44 g_saved_view{};

// Metres of the line to the eye left out at the soldier's end (his own
// body), and kept before a wall.
constexpr float kClearOfBody = 0.6f;
constexpr float kWallMargin = 0.3f;

// The picture camera for the latest hit whose victim is (squad) or is not
// (enemy) of the local player's faction; false when the score log has none.
bool FrameLatestHit(uint32_t faction, bool squad, Matrix44* camera) {
  const auto& actions = CScoreKeeper::Get().Actions();
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    const CScoreAction& action = **it;
    const CCore* victim = action.GetAffectedUnit();
    if (!action.IsHit() || victim == nullptr) continue;
    if ((victim->GetFaction() == faction) != squad) continue;
    const Vector3 subject = action.GetAffectedPosition();
    const Vector3 from = action.GetActingUnit() != nullptr ? action.GetActingPosition() : subject;
    *camera = MomentShotCamera::Frame(subject, from);
    // The eye comes in before a wall between it and the soldier.
    const Vector3 aim{subject.x, subject.y + MomentShotCamera::kShotAimHeight, subject.z};
    const Vector3 wanted = MatrixEye(*camera);
    const Vector3 start = aim + Unit3(wanted - aim) * kClearOfBody;
    Vector3 eye;
    PullBackFromScenery(start, wanted, &eye, kWallMargin);
    LookAtMatrix(eye, aim, camera);
    return true;
  }
  return false;
}

MomentCounts PlayerCounts() {
  MomentCounts counts;
  const uint32_t faction = GetLocalPlayerFactionHash();
  if (faction == 0) return counts;
  const CScoreKeeper& score = CScoreKeeper::Get();
  auto stat = [&](ScoreStat which) {
    const int32_t value = score.GetStat(which, faction);
    return value > 0 ? value : 0;
  };
  counts.bullets = stat(kStatBulletsUsed);
  counts.enemies_down = stat(kStatIncapacitatedEnemy) + stat(kStatKilledEnemy);
  counts.squad_down = stat(kStatReceivedIncapacitation) + stat(kStatReceivedCasualty);
  return counts;
}
}  // namespace

std::vector<const char*> CMomentWatch::Step(const MomentCounts& counts, float step_seconds) {
  std::vector<const char*> moments;
  if (counts.bullets < last_.bullets || counts.enemies_down < last_.enemies_down ||
      counts.squad_down < last_.squad_down) {
    Reset();
    last_ = counts;
    return moments;
  }
  if (counts.bullets > last_.bullets) {
    if (quiet_ >= kQuietSeconds) moments.push_back("fire");
    quiet_ = 0.0f;
  } else {
    quiet_ += step_seconds;
  }
  if (counts.enemies_down > last_.enemies_down) moments.push_back("enemy-down");
  if (counts.squad_down > last_.squad_down) moments.push_back("squad-hit");
  last_ = counts;
  const int room = kMomentLimit - taken_;
  if (static_cast<int>(moments.size()) > room) moments.resize(room > 0 ? static_cast<size_t>(room) : 0u);
  taken_ += static_cast<int>(moments.size());
  return moments;
}

Matrix44 MomentShotCamera::Frame(const Vector3& subject, const Vector3& from) {
  Vector3 back{from.x - subject.x, 0.0f, from.z - subject.z};
  const float flat = FlatLength(back);
  back = flat < 0.1f ? Vector3{-1.0f, 0.0f, 0.0f} : back * (1.0f / flat);
  const Vector3 side = TurnAboutVertical(back, kShotSideAngle);
  const Vector3 eye{subject.x + side.x * kShotDistance, subject.y + kShotEyeHeight, subject.z + side.z * kShotDistance};
  const Vector3 aim{subject.x, subject.y + kShotAimHeight, subject.z};
  Matrix44 camera;
  LookAtMatrix(eye, aim, &camera);
  return camera;
}

void ResetMomentShots() {
  g_watch.Reset();
  g_pending.clear();
}

void TakeMomentShots(float step_seconds) {
  if (ScreenShotFolder().empty()) return;
  // The frame now shown is the waiting moment's picture.
  if (!g_pending.empty() && g_pending.front().drawn) {
    char name[64];
    std::snprintf(name, sizeof name, "moment-%03u-%s.png", ScreenShotsWritten() + 1, g_pending.front().kind);
    WriteFolderPicture(name, g_pending.front().kind);
    g_pending.pop_front();
  }
  const uint32_t faction = GetLocalPlayerFactionHash();
  for (const char* kind : g_watch.Step(PlayerCounts(), step_seconds)) {
    PendingShot shot;
    shot.kind = kind;
    if (std::strcmp(kind, "fire") != 0)
      shot.framed = FrameLatestHit(faction, std::strcmp(kind, "squad-hit") == 0, &shot.camera);
    shot.ready = !shot.framed;
    g_pending.push_back(shot);
  }
  if (g_pending.empty()) return;
  PendingShot& next = g_pending.front();
  if (next.ready) return;
  if (next.reset_asked) {
    next.ready = true;
    return;
  }
  CLevelRender::RequestVisibilityReset();
  next.reset_asked = true;
}

void BeginMomentShotView() {
  if (g_pending.empty() || ScreenShotFolder().empty()) return;
  PendingShot& shot = g_pending.front();
  if (!shot.ready) return;
  shot.drawn = true;
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (!shot.framed || camera == nullptr || g_view_swapped) return;
  g_saved_view = camera->Local();
  g_view_swapped = true;
  camera->Local() = shot.camera;
  camera->UpdateView();
}

void EndMomentShotView() {
  if (!g_view_swapped) return;
  g_view_swapped = false;
  CRenderer* renderer = GetRenderer();
  VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera == nullptr) return;
  camera->Local() = g_saved_view;
  camera->UpdateView();
}
