// The HUD frame driver: the order in which the level start, each frame,
// both draw passes, the snapshot and the teardown run the HUD's parts.
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "characters/human.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/soldier_camera.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/cursor_icon.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_compass.h"
#include "hud/hud_console.h"
#include "hud/hud_controller.h"
#include "hud/hud_countdown_timers.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_framed_box.h"
#include "hud/hud_quad_image.h"
#include "hud/vehicle_move_cursor.h"
#include "hud/hud_line_tracer.h"
#include "hud/hud_markers.h"
#include "hud/hud_panel_renderer.h"
#include "hud/hud_message_list.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/hud_shared_marker.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/hud_tint.h"
#include "hud/hud_zoom_view.h"
#include "hud/objective_markers.h"
#include "hud/team_death_panel.h"
#include "hud/safe_area_frame.h"
#include "hud/text_panel.h"
#include "hud/text_panel_style.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "input/order_cursors.h"
#include "input/radial_menu_controller.h"
#include "render/font.h"
#include "render/renderer.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "script/npc/group_manager.h"
#include "world/core.h"

namespace {
constexpr uint32_t kConsoleFont = CrcStringConst("CONSOLE");

// What the snapshot's read pass left for the level start.
struct RestoredHUD {
  // Tells a record that was read from the empty default. It is also true for a record that names
  // no unit.
  bool restored = false;
  uint32_t unit = 0;  // the unit's name hash, 0 for none
  uint32_t cursor_word = 0;
};
// Filled by the read pass of HUDSerializeState once the whole record has parsed, and emptied by
// HUDRestoreControlledUnit or a full teardown.
RestoredHUD g_restored;

uint32_t NoTeamHash() {
  static const uint32_t hash = CrcString(0, "No Team");
  return hash;
}

// The name hash of the controlled unit's fire team (a buddy team answers
// with its parent); the no-team hash when a link is missing.
uint32_t ControlledFireTeamName() {
  CAITeam* team = GetSelectedTeam();
  return team != nullptr ? team->GetNameHash() : NoTeamHash();
}

// Control of a fire team's leader at level start: the soldier camera takes
// the leader's character and looks along its heading plus a quarter turn.
bool ControlTeamLeader(CAITeam* team) {
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  CHuman* character = leader != nullptr && leader->core != nullptr ? leader->core->GetHuman() : nullptr;
  // Nothing has been changed up to here, so on false the caller can go on to another unit.
  if (character == nullptr) return false;
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  camera.SetSoldier(character, true);
  camera.SetHeading(CameraObjectHeading(character) + kCameraQuarterTurn);
  SelectTeam(team, true, true);
  LOG_INFO(logcat::kHUD, "camera: the soldier camera follows %s", leader->core->GetName());
  return true;
}

// A unit the player may take at level start: a soldier not down whose team
// is led by a soldier, or a vehicle whose AI is not down.
CAITeam* UsableTeamOf(const CCore* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  // An actor that is not a soldier ends here too; HUDSelectInitialUnit tests vehicles itself.
  if (soldier == nullptr || soldier->IsOutOfAction()) return nullptr;
  CAITeam* team = soldier->GetTeam();
  return team != nullptr && team->GetLeaderSoldier() != nullptr ? team : nullptr;
}

void DrawSpectatorBanner() {
  const CHUDController& hud = CHUDController::Get();
  // The banner shows only while spectating, and not while the controller reports the HUD hidden.
  if (hud.spectator_state == CHUDController::kPlaying || hud.IsHidden()) return;
  const CFont* font = CFontManager::Find(kConsoleFont);
  if (font == nullptr) return;
  const char16_t* text = GetLocalizedTextByName(hud.spectator_state == CHUDController::kPermanentSpectator
                                                    ? "code.spectator.permanent"
                                                    : "code.spectator.temporary");
  if (text == nullptr) return;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  int32_t text_width = 1000, text_height = 0;
  CFont::MeasureText(font, text, &text_width, &text_height, text_flag::kSingleLine, -1);
  const HUDBannerPoint point = SpectatorBannerPoint(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                    text_width);
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
  CFont::DrawTextInt(font, text, point.x, point.y, &white, text_flag::kShadow | text_flag::kSingleLine, &black, -1);
}
}  // namespace

HUDBannerPoint SpectatorBannerPoint(int32_t display_width, int32_t display_height, int32_t text_width) {
  // Scales a point at (320, 50) of a 640 x 480 layout and centres the text on it. Multiplying
  // before dividing keeps the integer precision: 1280 x 720 with a text 200 wide gives x 640 - 100
  // = 540 and y 75.
  return HUDBannerPoint{display_width * 320 / 640 - text_width / 2, display_height * 50 / 480};
}

void HUDInitLevel() {
  TraceCall("HUDInitLevel");
  CHUDController& hud = CHUDController::Get();
  // HUDTeardownLevel tests this value: only when it is not 0 does the full teardown run.
  hud.inactive = 1;
  ClearHUDConsoleElements();
  CHUDPalette::Get().Load();
  CreateHUDMaterials();
  CHUDPanelRenderer::Get().Create();
  // DrawHUDElements needs this as well as the materials made above; without either it draws
  // nothing.
  HUDElementRenderer().enabled = 1;
  InitGameplayInputContext();
  // Comes before the Init calls below, so that elements they link stay in the rings.
  ResetHUDRings();
  ConfigureHUDTickers(HUDSettings);
  ResetHUDCountdownTimers();
  CTargetCursor::Get();
  CCommandCursor::Get().LoadLevelResources();
  CHUDMarkers::Get().Init();
  CPrecisionCursor::Get().Init();
  CVehicleMoveCursor::Get().Init();
  CContactTracker::Get().Clear();
  CRadar::Get().Init();
  InitHUDSharedMarker();
  // Styles every panel index from the subtitle panel to the lower panel, both included.
  for (int panel = CTextPanel::kSubtitlePanel; panel <= CTextPanel::kLowerPanel; ++panel)
    SetConsoleStyle(CTextPanel::Panel(panel));
  hud.InitLevel();
  CGPSMap::Get().InitLevel();
  CHUDTextFrame::Get().Init();
  InitTextFrameResources();
  InitHUDQuadBuffer();
  CUnitRoster::Get().InitLevel();
  CRadialMenuController::Get().Init();
  CHUDStateMachine::Get().SetInactive();
}

// Picks the unit by one of two routes. A faction with a squad interface uses its first slot's
// first group; any other case searches the unit registry. The squad route returns in every branch
// and never falls back to the search.
void HUDSelectInitialUnit() {
  TraceCall("HUDSelectInitialUnit");
  CFaction* faction = GetLocalPlayerFaction();
  CHUDController& hud = CHUDController::Get();
  if (faction != nullptr && faction->squad_interface != 0) {
    // The first slot of the faction: its first group's team, led by a
    // soldier, or the group's last vehicle.
    CFactionSlot* slot = nullptr;
    // Takes the first name that resolves to a slot; names without one are passed over.
    for (uint32_t name : faction->slot_names) {
      slot = CFactionManager::Get().FindSlot(name);
      if (slot != nullptr) break;
    }
    if (slot == nullptr || slot->groups.Count() == 0) return;
    const CGroupManager::Group* group = CGroupManager::Get().FindGroup(*slot->groups.begin());
    if (group == nullptr) return;
    CAIActor* commanding = group->GetCommandingTeam();
    CAITeam* team = commanding != nullptr ? commanding->AsTeam() : nullptr;
    // A group with a commanding team does not go on to its vehicles, even when the leader cannot
    // be controlled.
    if (team != nullptr) {
      ControlTeamLeader(team);
      return;
    }
    const CCore* vehicle = nullptr;
    // There is no break, so the last vehicle of the group wins.
    for (const CCore* unit : group->units)
      if (unit != nullptr && unit->control_kind == kCoreControlVehicle) vehicle = unit;
    if (vehicle != nullptr) hud.SetControlledUnit(const_cast<CCore*>(vehicle), 0, true, true, true);
    return;
  }
  // The faction's own units in level order: the first usable soldier's team
  // or vehicle.
  const uint32_t faction_hash = faction != nullptr ? faction->name : 0;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    CCore* unit = CCoreRegistry::At(i);
    // Without a local faction the hash is 0 and units of every faction qualify.
    if (unit == nullptr || (faction_hash != 0 && unit->GetFaction() != faction_hash)) continue;
    if (unit->control_kind == kCoreControlSoldier && unit->IsNonPlayerSoldier()) continue;
    if (CAITeam* team = UsableTeamOf(unit)) {
      // When the leader has no character to follow, the search goes on with the next units.
      if (ControlTeamLeader(team)) return;
    }
    // This route also requires an AI that is still in action, which the squad route does not
    // check.
    if (unit->control_kind == kCoreControlVehicle && unit->GetAIActor() != nullptr &&
        !unit->GetAIActor()->IsOutOfAction()) {
      hud.SetControlledUnit(unit, 0, true, true, true);
      return;
    }
  }
  LOG_INFO(logcat::kHUD, "no unit to control at the level start");
}

void HUDRestoreControlledUnit() {
  TraceCall("HUDRestoreControlledUnit");
  // Without a record this does nothing, so the caller has to select a unit some other way.
  if (!g_restored.restored) return;
  // The record holds a name hash, so the unit is looked up again among those present now. If it is
  // not found, the ordinary level-start choice applies.
  CCore* unit = FindCoreByKey(g_restored.unit);
  if (unit != nullptr) CHUDController::Get().SetControlledUnit(unit, 0, true, true, true);
  else HUDSelectInitialUnit();
  // Set after the unit is taken, so the restored mode wins over anything that taking control does
  // to it.
  CCommandCursor::Get().mode = g_restored.cursor_word;
  // Emptied after use: a second call returns at the top and HUDSnapshotRestored answers false.
  g_restored = RestoredHUD();
}

void HUDUpdate(float seconds) {
  TraceCall("HUDUpdate");
  // The controller runs first, so the parts below work with its state for this frame.
  CHUDController::Get().Update(seconds);
  CTeamDeathPanel::Get().Update(seconds);
  // The states get whole milliseconds and the fraction is dropped: 1/60 s passes 16. The time must
  // not be negative, since that does not convert to unsigned.
  CHUDStateMachine::Get().Current()->Update(static_cast<uint32_t>(seconds * 1000.0f));
  UpdateHUDCountdownTimers(seconds);
  CTargetCursor::Get().Update(seconds);
  CVehicleMoveCursor::Get().Update(seconds);
  CContactTracker::Get().FrameUpdate(seconds);
  CRadar::Get().Update(seconds);
  // The name is looked up each frame, so a change of the selected team reaches the roster without
  // a separate notice.
  CUnitRoster::Get().Update(ControlledFireTeamName(), seconds);
  CUnitStatusPanel::Get().Update(seconds);
  CHUDTint::Get().Fade(seconds, HUDSettings.tint_decay);
  CTextPanel::Panel(CTextPanel::kSubtitlePanel).Update(seconds);
  CPrecisionCursor::Get().Update(seconds);
  UpdateHUDSharedMarker(seconds);
  UpdateHUDTeamRecords(seconds);
  CGPSMap::Get().UpdateViews(seconds);
  SubtitleTicker().Update(seconds);
  MessageTicker().Update(seconds);
  CHUDTextFrame::Get().Update(seconds);
  CRadialMenuController::Get().Update(seconds);
  CHUDMarkers::Get().Update(seconds);
}

void HUDDrawWorldPass(const VornCamera* camera) {
  TraceCall("HUDDrawWorldPass");
  // Returning here also skips the walk of ring 1, so its one-frame elements stay linked until the
  // HUD is drawn again.
  if (HUDOptionFlags & hud_option::kHideHUD) return;
  CTargetCursor::Get().DrawTrail();
  CVehicleMoveCursor::Get().Draw(camera);
  // On hard difficulty the unit status panel is not drawn, though HUDUpdate still updates it.
  if (CSideRelations::Get().difficulty != CSideRelations::kHard) CUnitStatusPanel::Get().Draw();
  CObjectiveMarkers::Get().Draw(camera);
  CHUDTint::Get().DrawSide(0);
  CHUDTint::Get().DrawSide(1);
  // Ring 1 belongs to this pass and ring 0 to the overlay pass. The walk unlinks elements without
  // the persistent bit, so a second walk in the same frame would miss them.
  DrawHUDElements(1);
  DrawHUDSharedMarker();
  // The reticle is placed with the scene's view, before the overlay's.
  DrawPrecisionReticle();
  DrawSpectatorBanner();
}

void HUDDrawOverlayPass(const VornCamera* camera) {
  TraceCall("HUDDrawOverlayPass");
  if (HUDOptionFlags & hud_option::kHideHUD) return;
  // The calls run from back to front: the HUD's materials use no depth, so what is drawn later
  // covers what came before. Moving a call changes what ends up on top.
  CHUDPanelRenderer::Get().Draw();
  CRadialMenuController::Get().Draw(GetRenderer());
  DrawHUDElements(0);
  CHUDCompass::Get().Draw(camera);
  const CHUDController& hud = CHUDController::Get();
  // The roster needs both conditions: no cinematic layout on the controller and the 0x4000 option
  // bit clear.
  if ((hud.flag_word & CHUDController::kCinematicLayout) == 0 && (HUDOptionFlags & 0x4000u) == 0)
    CUnitRoster::Get().Draw();
  CHUDTextFrame::Get().Draw(CSideRelations::Get().difficulty == CSideRelations::kHard);
  DrawSafeAreaFrame(camera);
}

void HUDTeardownLevel() {
  TraceCall("HUDTeardownLevel");
  CHUDController& hud = CHUDController::Get();
  // The gameplay context leaves the input stack whatever the level did.
  if (hud.inactive == 0) {
    // Stops only the input context; the other parts and any restored record are left as they are.
    StopHUDInputContext();
    return;
  }
  CRadar::Get().Shutdown();
  CContactTracker::Get().Clear();
  CTargetCursor::Get().Reset();
  CGrenadeCursor::Get().Reset();
  ResetHUDCountdownTimers();
  ClearHUDConsoleElements();
  // Empties the rings before the texture sets are released below, so no linked element is left
  // holding a released icon. Elements reset later are not affected, since unlinking one that is
  // already out does nothing.
  ResetHUDRings();
  ResetGameplayContextPanel();
  GameplayPanel().text_box.Clear();
  CTeamDeathPanel::Get().Reset();
  hud.ResetLevel();
  CUnitRoster::Get().Reset();
  CHUDMarkers::Get().Teardown();
  CUnitStatusPanel::Get().Reset();
  CGPSMap::Get().Teardown();
  ResetHUDTeamRecords();
  ResetHUDElementsHidden();
  ResetHUDZoomedView();
  CRadialMenuController::Get().Reset();
  ResetHUDTickers();
  CPrecisionCursor::Get().Clear();
  ReleaseHUDSharedMarker();
  ReleaseLineTracerMaterial();
  ReleaseTextFrameResources();
  ReleaseHUDQuadBuffer();
  // The palette's texture sets go one by one: the level table's other sets
  // (the game state's fonts among them) stay until the state's teardown.
  CHUDPalette::Get().Release();
  ReleaseCursorInfo();
  // The icon cache's nodes live on the level's heap: every user has let its
  // icons go by now.
  if (CCursorIcon::LogCached("HUD teardown") != 0) LOG_ERROR(logcat::kHUD, "HUD teardown: cursor icons left held");
  CHUDStateMachine::Get().ResetAllStates();
  StopHUDInputContext();
  // A record that was read but not used must not carry over into the next level.
  g_restored = RestoredHUD();
}

// Pass 2 writes, pass 3 reads and any other pass succeeds without touching the stream. The record
// is one presence bit, the unit's id when that bit is set, and 32 bits of cursor mode. With 16-bit
// ids that makes 49 bits, or 33 without a unit.
bool HUDSerializeState(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, CHUDController::Get().ControlledUnit());
    stream.WriteBits(CCommandCursor::Get().mode, 32);
    return true;
  }
  if (pass != 3) return true;
  const uint32_t id_bits = CSerializable::IdWidth();
  auto left = [&stream] {
    // The comparison keeps the unsigned subtraction from wrapping when the position is at or past
    // the end. With a size of 40 and a position of 33, 7 bits are left, too few for the cursor
    // word.
    return stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0u;
  };
  if (left() < 1) {
    LOG_ERROR(logcat::kHUD, "HUD record: the share is too short");
    return false;
  }
  // Parsed into a local first, so a record that fails halfway leaves g_restored unchanged.
  RestoredHUD read;
  read.restored = true;
  // A clear bit means no unit was controlled; the hash then stays 0.
  if (stream.ReadBits(1) != 0) {
    if (left() < id_bits) {
      LOG_ERROR(logcat::kHUD, "HUD record: the share is too short");
      return false;
    }
    const uint32_t id = stream.ReadBits(id_bits);
    // The cast yields null both for an unknown id and for an object that is not a unit, and either
    // one fails the read.
    const CCore* unit = dynamic_cast<const CCore*>(CSerializable::FindById(id));
    if (unit == nullptr) {
      LOG_ERROR(logcat::kHUD, "HUD record: the controlled unit %u is no unit", id);
      return false;
    }
    // Keeps the name hash instead of the pointer, so nothing here depends on the object living
    // until HUDRestoreControlledUnit runs.
    read.unit = unit->GetNameHash();
  }
  if (left() < 32) {
    LOG_ERROR(logcat::kHUD, "HUD record: the share is too short");
    return false;
  }
  read.cursor_word = stream.ReadBits(32);
  // Published only now, with every field read.
  g_restored = read;
  return true;
}

bool CHUDController::Serialize(CBitStream& stream, int pass) {
  TraceCall("CHUDController::Serialize");
  return HUDSerializeState(stream, pass);
}

// True from a successful read until the record is used or a full teardown drops it.
bool HUDSnapshotRestored() { return g_restored.restored; }
