#include "cinematics/cinematic_manager.h"

#include "ai/ai_team.h"
#include "app/game_setup.h"
#include "app/level/downloaded_content.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "core/text/fixed_string.h"
#include "platform/fs/file_system.h"

CCinematicManager& CCinematicManager::Get() {
  static CCinematicManager manager;
  return manager;
}

bool CCinematicManager::StartCinematic(const CCinematicRequest& request) {
  NoteStandIn("CCinematicManager::StartCinematic");
  last_requested_cinematic = request.name_hash;
  return false;
}

void CCinematicManager::UpdateCurrent(float) {
  TraceCall("CCinematicManager::UpdateCurrent");
  NoteStandIn("CCinematicManager::UpdateCurrent");
}
void CCinematicManager::ExpireEvents() {
  TraceCall("CCinematicManager::ExpireEvents");
  NoteStandIn("CCinematicManager::ExpireEvents");
}
void CCinematicManager::UpdateLoads() {
  TraceCall("CCinematicManager::UpdateLoads");
  NoteStandIn("CCinematicManager::UpdateLoads");
}
void CCinematicManager::UpdatePlaying(float) {
  TraceCall("CCinematicManager::UpdatePlaying");
  NoteStandIn("CCinematicManager::UpdatePlaying");
}
void CCinematicManager::UpdateUnitCinematic() {
  TraceCall("CCinematicManager::UpdateUnitCinematic");
  NoteStandIn("CCinematicManager::UpdateUnitCinematic");
}
void CCinematicManager::UpdateQueued(float) {
  TraceCall("CCinematicManager::UpdateQueued");
  NoteStandIn("CCinematicManager::UpdateQueued");
}
void CCinematicManager::UpdateFade(float) {
  TraceCall("CCinematicManager::UpdateFade");
  NoteStandIn("CCinematicManager::UpdateFade");
}
void CCinematicManager::UpdateOverlayBlend(float) {
  TraceCall("CCinematicManager::UpdateOverlayBlend");
  NoteStandIn("CCinematicManager::UpdateOverlayBlend");
}
void CCinematicManager::DrawLetterbox(const VornCamera*) {
  TraceCall("CCinematicManager::DrawLetterbox");
  NoteStandIn("CCinematicManager::DrawLetterbox");
}
void CCinematicManager::DrawFade(const VornCamera*) {
  TraceCall("CCinematicManager::DrawFade");
  NoteStandIn("CCinematicManager::DrawFade");
}
void CCinematicManager::UnloadCinematics() {
  TraceCall("CCinematicManager::UnloadCinematics");
  loaded_files = 0;
  files_asked_.clear();
}

// The file is found and remembered; reading its directory, tables and sound
// is not built yet, so its directory stays empty.
void CCinematicManager::LoadCinematicFile(int common) {
  TraceCall(common ? "CCinematicManager::LoadCinematicFile(common)"
                   : "CCinematicManager::LoadCinematicFile(level)");
  NoteStandIn("CCinematicManager::LoadCinematicFile");
  CFixedString<64> path;
  const char* directory = GetCurrentContentDir();
  if (!common && directory != nullptr && directory[0] != '\0') {
    path.Assign(directory);
    path.Append("\\");
  } else {
    path.Assign("D:\\Cinematics\\");
  }
  if (common) {
    path.Append("common.CIN");
  } else {
    path.Append(GetCurrentLevelName());
    path.Append(".CIN");
  }
  files_asked_.emplace_back(path.Text());
  if (platform::Files().FileExists(path.Text())) ++loaded_files;
}

namespace {
void KillCamCommand(CConsole&, uint32_t hash) {
  CCinematicManager& manager = CCinematicManager::Get();
  if (hash == CrcStringConst("cinematic.enablekillcam")) manager.kill_cam_disabled = false;
  if (hash == CrcStringConst("cinematic.disablekillcam")) manager.kill_cam_disabled = true;
  if (hash == CrcStringConst("cinematic.enableopforkillcam")) manager.opfor_kill_cam = true;
  if (hash == CrcStringConst("cinematic.disableopforkillcam")) manager.opfor_kill_cam = false;
}
}  // namespace

void RegisterCinematicConsoleEntries() {
  CConsole& console = CConsole::Get();
  CCinematicManager& manager = CCinematicManager::Get();
  CConsole::RegisterBool("cinematic.animations", "Enable Cinematic Animations", console,
                         &manager.animations_enabled);
  CConsole::RegisterBool("cinematic.debugtext", "Toggle Cinematic debugging text", console,
                         &manager.debug_text);
  for (const char* name : {"cinematic.enablekillcam", "cinematic.disablekillcam",
                           "cinematic.enableopforkillcam", "cinematic.disableopforkillcam"})
    CConsole::RegisterCommand(name, nullptr, console, &KillCamCommand);
}

void UpdateInGameCameraProp(const VornCamera*) {
  TraceCall("UpdateInGameCameraProp");
  NoteStandIn("UpdateInGameCameraProp");
}

namespace {
enum : unsigned { kLeftOf = 1, kRightOf = 2, kAbove = 4, kBelow = 8 };
unsigned OutCode(const ScreenRect& clip, int32_t x, int32_t y) {
  unsigned code = 0;
  if (x < clip.left) code |= kLeftOf;
  if (x > clip.right) code |= kRightOf;
  if (y < clip.top) code |= kAbove;
  if (y > clip.bottom) code |= kBelow;
  return code;
}
}  // namespace

int ClipScreenRect(const ScreenRect& clip, ScreenRect& rect) {
  const unsigned first = OutCode(clip, rect.left, rect.top);
  const unsigned second = OutCode(clip, rect.right, rect.bottom);
  if ((first & second) != 0) return -1;
  if ((first | second) == 0) return 0;
  if (first & kLeftOf) rect.left = clip.left;
  if (first & kAbove) rect.top = clip.top;
  if (second & kRightOf) rect.right = clip.right;
  if (second & kBelow) rect.bottom = clip.bottom;
  return 1;
}

void CCinematicManager::Serialize(CBitStream&, int) {
  TraceCall("CCinematicManager::Serialize");
  NoteStandIn("CCinematicManager::Serialize");
}

void CCinematicManager::StopEvent(uint32_t) {
  // Cinematic events come with the cinematic player; none runs until then.
  NoteStandIn("CCinematicManager::StopEvent");
}

bool CCinematicManager::IsActorLocked(const CAIActor* actor) const {
  const CAITeam* team = actor != nullptr ? const_cast<CAIActor*>(actor)->AsTeam() : nullptr;
  if (team != nullptr && (const_cast<CAITeam*>(team)->GetFireTeam()->team_flags & kTeamFlag9) == 0) return true;
  return playing != 0;
}

bool CCinematicManager::IsUnitInCinematic(const CGameObject* unit) const {
  (void)unit;
  // Cinematic events bind no units until the cinematic command tracks do.
  NoteStandIn("CCinematicManager::IsUnitInCinematic");
  return false;
}

void CCinematicManager::StopEventsForActor(const CAIActor* actor) {
  (void)actor;
  // Cinematic events bind no actors until the cinematic command tracks do.
  NoteStandIn("CCinematicManager::StopEventsForActor");
}
