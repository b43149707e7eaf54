/*
 * Keeps a hand-held map for each HUD team record and draws it on the device in the holder's hand.
 * Attaching marks a team's view visible; the next update opens it, builds the items, and from then
 * on eases pan and zoom. The draw pass sets the device template at the grip, takes the map's
 * screen from three locators and draws a view cone and the items on it. Item lists, icons,
 * template and material are shared by the views. InitLevel must come before drawing, and Teardown
 * gives everything back.
 */
#include "hud/gps_map.h"
#include "hud/gps_map_draw.h"

#include <cmath>
#include <new>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/package_contents.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "hud/cursor_icon.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_quad_image.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "world/core.h"

namespace {

// An entry's place in the table is the icon number that items carry and the atlas slot it loads
// into, so the order must stay in step with the gps_icon constants.
struct GPSIconEntry {
  const char* name;
  float size;
};
constexpr GPSIconEntry kIcons[kGPSIconCount] = {
    {"", 6.25f},
    {"HUD_GPS_BUDDYTEAM", 6.25f},
    {"HUD_GPS_CASEVAC", 7.5f},
    {"HUD_GPS_FIRETEAM", 6.25f},
    {"HUD_GPS_OBJECTIVE", 7.5f},
    {"HUD_GPS_PERSONNELCARRIER", 5.0f},
    {"HUD_GPS_SINGLESOLDIER", 4.0f},
    {"HUD_GPS_SMALLARMS", 6.25f},
    {"HUD_GPS_BMP", 5.0f},
    {"HUD_GPS_APC", 5.0f},
    {"HUD_GPS_CUBBYHOLE", 0.0f},
    {"HUD_GPS_LABELA", 6.25f},
    {"HUD_GPS_LABELB", 6.25f},
    {"HUD_GPS_LABELC", 6.25f},
    {"HUD_GPS_LABELD", 6.25f},
    {"2_HUD_A", 6.25f},
    {"2_HUD_B", 6.25f},
    {"2_HUD_C", 6.25f},
    {"2_HUD_D", 6.25f},
    {"HUD_GPS_CCP", 6.25f},
    {"HUD_GPS_LARGECIRCLE", 0.0f},
    {"HUD_GPS_CROSSOUT", 0.0f},
    {"2_HUD_RADIO", 7.5f},
    {"WHITE", 16.0f},
};

// The counted atlas: a use count, the loaded mark and the slots' icons
// (shared with every other user of the same texture).
struct GPSIconAtlas {
  int32_t uses = 0;
  bool loaded = false;
  CCursorIcon* slots[kGPSIconCount] = {};
};
GPSIconAtlas& Atlas() {
  static GPSIconAtlas atlas;
  return atlas;
}

constexpr uint32_t kTemplateHash = CrcStringConst("UI_GPSMap_01");
constexpr uint32_t kGPSMaterialHash = CrcStringConst("GPSVertexColorMaterial");
// The view cone: half-transparent yellow, 0.1 map units long, 0.86 radians
// wide.
constexpr uint32_t kGPSConeColour = 0x80FFFF00u;
constexpr float kGPSConeRadius = 0.1f;
// About 49 degrees.
constexpr float kGPSConeSpread = 0.86f;
// The render states the map's pass sets: 20 to 0 for the whole pass, the
// depth compare (8) to always while a view's icons draw.
constexpr uint32_t kGPSStateA = 20;
constexpr uint32_t kGPSStateCompare = 8;
constexpr uint32_t kGPSCompareAlways = 0x207;
// The order matters: InitLevel stores the nodes under these indexes, and the draw hands corners 0,
// 1 and 2 to GPSScreenMatrix in the same order.
constexpr uint32_t kLocatorHashes[3] = {CrcStringConst("HUD_GPS_locator_NW"), CrcStringConst("HUD_GPS_locator_NE"),
                                        CrcStringConst("HUD_GPS_locator_SE")};

// The view of a character's team: character, AI soldier, team, record.
CGPSMapView* ViewOfCharacter(const CHuman* character) {
  if (character == nullptr) return nullptr;
  CAISoldier* soldier = AISoldierOfObject(character);
  CAIActor* team_actor = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  return GPSMapViewOf(team);
}

// Whether the view is held by the unit the HUD controls.
bool HeldByControlledUnit(const CGPSMapView& view) {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  // The holder is tested for null so that a controlled unit with no human does not match a view
  // that nobody holds.
  return unit != nullptr && view.holder != nullptr && unit->GetHuman() == view.holder;
}

}  // namespace

// ---- items --------------------------------------------------------------------------------------

void GPSMapItemList::Clear() {
  CGPSMapItem* item = head;
  while (item != nullptr) {
    // Read before the item is freed. The items were built in place in MemAlloc blocks, so the
    // destructor and MemFree are called by hand. Pointers to them, parent links included, are dead
    // after this.
    CGPSMapItem* next = item->next;
    item->~CGPSMapItem();
    MemFree(item);
    item = next;
  }
  head = tail = nullptr;
  count = 0;
}

GPSMapItemList& GPSStaticItems() {
  static GPSMapItemList list;
  return list;
}
GPSMapItemList& GPSDynamicItems() {
  static GPSMapItemList list;
  return list;
}

// Appends at the tail, so items draw in the order they were added and later ones cover earlier
// ones. Gives null when memory runs out. The list owns the item, but the parent is just a link and
// must outlive its child. With a parent, position x and z place the item relative to it instead of
// in the world.
CGPSMapItem* AddGPSMapItem(uint32_t icon, const Vector3& position, uint32_t colour, float width, float height,
                           uint32_t flags, CGPSMapItem* parent, bool dynamic) {
  void* block = MemAlloc(sizeof(CGPSMapItem));
  if (block == nullptr) return nullptr;
  CGPSMapItem* item = new (block) CGPSMapItem();
  item->icon = icon;
  item->position = position;
  item->colour = colour;
  item->width = width;
  item->height = height;
  item->flags = flags;
  item->parent = parent;
  GPSMapItemList& list = dynamic ? GPSDynamicItems() : GPSStaticItems();
  // An empty list has no tail, so the first item becomes the head as well.
  if (list.tail != nullptr) list.tail->next = item;
  else list.head = item;
  list.tail = item;
  ++list.count;
  return item;
}

const char* GPSIconName(uint32_t icon) { return icon < kGPSIconCount ? kIcons[icon].name : ""; }
float GPSIconDefaultSize(uint32_t icon) { return icon < kGPSIconCount ? kIcons[icon].size : 0.0f; }

// ---- icon atlas ---------------------------------------------------------------------------------

bool LoadGPSMapIcons() {
  GPSIconAtlas& atlas = Atlas();
  // The count rises even when the icons are already there, so each call needs its own release.
  const int32_t before = atlas.uses++;
  if (before > 0 || atlas.loaded) return true;
  // Slot 0 is not filled, so an item with icon 0 does not draw. A texture that cannot be found is
  // logged and does not fail the load; that icon is left out at draw time.
  for (uint32_t i = 1; i < kGPSIconCount; ++i) {
    if (kIcons[i].name[0] == '\0') continue;
    ReleaseCursorIcon(atlas.slots[i]);
    atlas.slots[i] = CCursorIcon::Get(CrcString(0, kIcons[i].name));
    if (atlas.slots[i] == nullptr || atlas.slots[i]->Width() == 0)
      LOG_DEBUG("hud", "GPS map: no texture \"%s\" for icon %u", kIcons[i].name, i);
  }
  atlas.loaded = true;
  return true;
}

void ReleaseGPSMapIcons() {
  GPSIconAtlas& atlas = Atlas();
  // A release with no use left has nothing to give back: the slots were
  // emptied when the count reached 0.
  if (atlas.uses <= 0) return;
  // With two views holding the icons, the first release takes the count from 2 to 1 and the icons
  // stay; the second reaches 0 and empties the slots.
  if (--atlas.uses > 0) return;
  for (CCursorIcon*& slot : atlas.slots) ReleaseCursorIcon(slot);
  atlas.loaded = false;
}

int32_t GPSMapIconUses() { return Atlas().uses; }
// An icon whose texture the renderer lacks has nothing to show on the map.
bool GPSMapIconLoaded(uint32_t icon) {
  return icon < kGPSIconCount && Atlas().slots[icon] != nullptr && Atlas().slots[icon]->Width() > 0;
}
const CCursorIcon* GPSMapIcon(uint32_t icon) { return icon < kGPSIconCount ? Atlas().slots[icon] : nullptr; }

// ---- views --------------------------------------------------------------------------------------

void CGPSMapView::Init() {
  // Suits a view that holds nothing: holds_icons is cleared further down without giving a use
  // back, so a view in use has to go through Release first.
  flags = 0;
  brush_width = brush_height = 0.13f;
  brush_colour = 0;
  holder_bone = nullptr;
  holder = nullptr;
  for (float& value : zoom) value = 0.0f;
  for (float& value : pan) value = 0.0f;
  active = 0;
  holds_icons = 0;
}

void CGPSMapView::Setup() {
  // The mark lets a view take one use however often it is set up, to match the one that Release
  // returns.
  if (holds_icons == 0) {
    LoadGPSMapIcons();
    holds_icons = 1;
  }
  brush_width = brush_height = 0.2f;
  view_heading = 0.0f;
  holder = nullptr;
}

void CGPSMapView::Release() {
  holder_bone = nullptr;
  holder = nullptr;
  // The lists belong to all the views, so a view that is not open leaves them alone.
  if (active != 0) {
    GPSStaticItems().Clear();
    GPSDynamicItems().Clear();
    active = 0;
  }
  flags = 0;
  brush_width = brush_height = 0.13f;
  if (holds_icons != 0) {
    // Cleared so that a second Release does not give back a use the view no longer has.
    holds_icons = 0;
    ReleaseGPSMapIcons();
  }
}

void CGPSMapView::SetHolder(CHuman* character) {
  holder = character;
  if (character != nullptr) {
    if (holder_bone == nullptr) holder_bone = character->LeftGripNode();
  } else {
    // Without a grip node Update treats the map as closed, even if the visible flag is still set.
    holder_bone = nullptr;
  }
}

// In pan, 0 and 1 are the current values, 2 and 3 the targets, 4 and 5 the rates; in zoom, 0, 1
// and 2 are the same three. The springs run before the open test, so they also step while the map
// is closed.
void CGPSMapView::Update(float seconds) {
  // 1. Pan springs; snap when close.
  GPSSpringStep(pan[0], pan[2], pan[4], kGPSPanStiffness, seconds);
  GPSSpringStep(pan[1], pan[3], pan[5], kGPSPanStiffness, seconds);
  const float dx = pan[0] - pan[2];
  const float dy = pan[1] - pan[3];
  // The distance is squared, so the snap comes within about 0.032 map units of the target.
  if (dx * dx + dy * dy < 0.001f) {
    pan[4] = pan[5] = 0.0f;
    pan[0] = pan[2];
    pan[1] = pan[3];
  }
  // 2. Zoom spring; snap, then held to 0..1.
  GPSSpringStep(zoom[0], zoom[1], zoom[2], kGPSZoomStiffness, seconds);
  if (std::fabs(zoom[0] - zoom[1]) < 0.001f) {
    zoom[2] = 0.0f;
    zoom[0] = zoom[1];
  }
  // Holds the value alone; the rate in zoom[2] is left as the spring made it.
  zoom[0] = zoom[0] < 0.0f ? 0.0f : (zoom[0] > 1.0f ? 1.0f : zoom[0]);
  // 3.
  GPSClampPan(pan[0], pan[1]);
  // 4. Open with a hand to hold it.
  if (Visible() && holder_bone != nullptr) {
    if (active == 0) {
      // Targets and rates are cleared along with the current values, so a view opens at zoom 0
      // with no pan, whatever was asked for while it was closed.
      for (float& value : zoom) value = 0.0f;
      for (float& value : pan) value = 0.0f;
      RebuildStatic();
      RebuildDynamic();
      active = 1;
      LOG_INFO("hud", "GPS map opened: %u static and %u dynamic items", GPSStaticItems().count,
               GPSDynamicItems().count);
      return;
    }
    // An open view renews its dynamic items on each update; the static ones are built by this
    // method on opening.
    RebuildDynamic();
    // The magnification is one pair for the whole map, while every team's view passes through
    // here. These tests keep the views of other holders from overwriting what the player's own map
    // set.
    if (HeldByControlledUnit(*this) && CHUDController::Get().spectator_state == CHUDController::kPlaying &&
        CHUDStateMachine::Get().Current() == &CHUDStateMachine::Get().gps) {
      const float magnification = GPSMagnification(zoom[0]);
      CGPSMap::Get().view_magnification[0] = magnification;
      CGPSMap::Get().view_magnification[1] = magnification;
    }
    return;
  }
  // 5. Closed: the current values back to 0, targets and rates kept.
  if (active != 0) {
    zoom[0] = 0.0f;
    pan[0] = pan[1] = 0.0f;
    // This is what stops drawing and panning. The item lists are not emptied here, so Teardown
    // clears them itself.
    active = 0;
  }
}

CGPSMapView* GPSMapViewOf(const CAITeam* team) {
  CHUDTeamRecord* record = FindHUDTeamRecord(team);
  // The view is part of the record, so the pointer is good for as long as the record stays with
  // this team.
  return record != nullptr ? &record->gps : nullptr;
}

void AttachGPSMapToUnit(CHuman* character) {
  CGPSMapView* view = ViewOfCharacter(character);
  if (view == nullptr) {
    LOG_DEBUG("hud", "GPS map: character %s has no team view to take out",
              character != nullptr ? "without an AI soldier, team or team record" : "none");
    return;
  }
  // Just sets the holder and the flag; the map opens in the view's next Update, and stays closed
  // if the character has no grip node.
  view->SetHolder(character);
  view->flags |= CGPSMapView::kVisible;
  LOG_INFO("hud", "GPS map out in the hand of character 0x%08X (%s)", character->NameHash(),
           view->holder_bone != nullptr ? "held" : "no grip node");
}

void DetachGPSMapFromUnit(CHuman* character) {
  // Found through the character's team at the time of the call, not through the view's holder.
  CGPSMapView* view = ViewOfCharacter(character);
  if (view == nullptr) return;
  view->SetHolder(nullptr);
  view->flags &= ~CGPSMapView::kVisible;
}

// ---- the map ------------------------------------------------------------------------------------

CGPSMap& CGPSMap::Get() {
  static CGPSMap map;
  return map;
}

void CGPSMap::Reset() {
  ResetFrame();
  // The locators are nodes within the template and are forgotten, not released. The template
  // itself is not touched here, so Teardown lets it go first.
  for (VornObject*& locator : locators) locator = nullptr;
  ready = 0;
}

void CGPSMap::ResetFrame() {
  // The frame used until a box is accepted: 400 by 400 around the world's origin, with up along -z
  // and right along +x.
  axes[0] = Vector3{0.0f, 0.0f, -1.0f};
  axes[1] = Vector3{1.0f, 0.0f, 0.0f};
  centre = Vector3{0.0f, 0.0f, 0.0f};
  half_extents = Vector3{200.0f, 0.0f, 200.0f};
}

GPSMapFrame CGPSMap::Frame() const {
  GPSMapFrame frame;
  frame.up = axes[0];
  frame.right = axes[1];
  frame.centre = centre;
  frame.half_extents = half_extents;
  return frame;
}

void CGPSMap::AddBoxTrigger(const uint8_t* record, uint32_t length) {
  // The box's matrix (16 floats), then its name, a word and its two half
  // sizes.
  constexpr uint32_t kHalfSizes = 72;
  // The fields need 80 bytes: 64 for the matrix, 8 for the name and the word, 8 for the two half
  // sizes. Checked before anything is read.
  if (record == nullptr || length < kHalfSizes + 8) {
    LOG_WARN(logcat::kApp, "GPS map box refused: %u bytes of the %u its fields need; the frame stays", length,
             kHalfSizes + 8);
    return;
  }
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = LoadLEF32(record + 4 * i);
  const float half0 = LoadLEF32(record + kHalfSizes), half2 = LoadLEF32(record + kHalfSizes + 4);
  // Every number is checked before any field of the map is written, so a refused box leaves the
  // earlier frame whole.
  bool finite = std::isfinite(half0) && std::isfinite(half2);
  for (float v : m) finite = finite && std::isfinite(v);
  if (!finite) {
    LOG_WARN(logcat::kApp, "GPS map box refused: a number of its frame is not finite; the frame stays");
    return;
  }
  // A half size of 0 would divide the projection by nothing.
  if (half0 == 0.0f || half2 == 0.0f) {
    LOG_WARN(logcat::kApp, "GPS map box refused: half sizes %g x %g, one of them 0; the frame stays",
             static_cast<double>(half0), static_cast<double>(half2));
    return;
  }
  // Up is the matrix's third row negated, right its first row, and the centre its fourth, all with
  // the height dropped. An identity matrix gives up (0, 0, -1) and right (1, 0, 0), the same axes
  // as ResetFrame.
  axes[0] = Vector3{-m[8], 0.0f, -m[10]};
  axes[1] = Vector3{m[0], 0.0f, m[2]};
  centre = Vector3{m[12], 0.0f, m[14]};
  half_extents = Vector3{half0, 0.0f, half2};
  ++entries[1];
  LOG_INFO(logcat::kApp, "GPS map frame: centre (%g, %g), half extents %g x %g", static_cast<double>(centre.x),
           static_cast<double>(centre.z), static_cast<double>(half0), static_cast<double>(half2));
}

bool CGPSMap::InitLevel() {
  // The template of an earlier level goes before the pointer is replaced.
  if (template_node != nullptr) template_node->Release();
  template_node = AttachNamedTemplate(nullptr, kTemplateHash, false);
  bool found = true;
  for (int i = 0; i < 3; ++i) {
    locators[i] = template_node != nullptr ? template_node->FindInSubtree(kLocatorHashes[i]) : nullptr;
    found = found && locators[i] != nullptr;
  }
  // The map's own material, when a renderer draws.
  MakeGPSMapMaterial();
  // Set even when the template or a locator is missing; the return value tells of that, and
  // drawing then passes no corners to the screen matrix.
  ready = 1;
  if (!found) LOG_INFO("hud", "GPS map: the device template \"UI_GPSMap_01\" or a locator of it is missing");
  return found;
}

void CGPSMap::Teardown() {
  CHUDTeamRecord* records = HUDTeamRecordSlots();
  // Goes through all the slots, with or without a team, as a view may still hold a use of the
  // icons.
  for (int32_t i = 0; i < kHUDTeamRecordSlots; ++i) records[i].gps.Release();
  // Needed after the views' own release, because a view that Update has closed skips the lists.
  GPSStaticItems().Clear();
  GPSDynamicItems().Clear();
  ReleaseGPSMapMaterial();
  if (template_node != nullptr) template_node->Release();
  template_node = nullptr;
  Reset();
}

void CGPSMap::ItemSize(const CGPSMapItem& item, float* width, float* height) const {
  // Sizes are turned into map units by the scale of the current frame, so a new frame changes how
  // large the same item is drawn. At a scale of 400, a width of 8 would become 0.02.
  const float scale = GPSMapUnitScale(Frame());
  *width = item.width / scale;
  *height = item.height / scale;
}

GPSMapPoint CGPSMap::ItemPosition(const CGPSMapItem& item) const {
  float width = 0.0f, height = 0.0f;
  ItemSize(item, &width, &height);
  if (item.parent == nullptr) return GPSPlaceOnPoint(WorldToMap(item.position), width, height, item.flags);
  float parent_width = 0.0f, parent_height = 0.0f;
  ItemSize(*item.parent, &parent_width, &parent_height);
  // Climbs the parent links by calling itself until it meets an item without a parent, so the
  // links must not form a ring.
  return GPSPlaceOnParent(ItemPosition(*item.parent), parent_width, parent_height, item.position.x, item.position.z,
                          width, height);
}

void CGPSMap::Pan(CGPSMapView& view, float x, float y) {
  if (view.active == 0) return;
  // Moves the target alone; Update eases the current pan towards it.
  GPSPanTarget(view.zoom[0], x, y, view.pan[2], view.pan[3]);
}

void CGPSMap::UpdateViews(float seconds) {
  CHUDTeamRecord* records = HUDTeamRecordSlots();
  for (int32_t i = 0; i < kHUDTeamRecordSlots; ++i) {
    if (records[i].team != 0) records[i].gps.Update(seconds);
  }
}

void CGPSMap::ClearLists() {
  TraceCall("CGPSMap::ClearLists");
  // Takes down the template, the material and the views too, not just the lists, so InitLevel has
  // to run before a map can draw again.
  Teardown();
}

bool CGPSMap::ItemDrawable(const CGPSMapItem& item) const {
  if (item.icon >= kGPSIconCount || !GPSMapIconLoaded(item.icon)) return false;
  float width = 0.0f, height = 0.0f;
  ItemSize(item, &width, &height);
  // Written so that a NaN size fails as well as one near 0.
  return width >= 0.0001f && height >= 0.0001f;
}

namespace {

CMaterial*& MapMaterial() {
  static CMaterial* material = nullptr;
  return material;
}

GPSMapDrawCounts& LastDrawn() {
  static GPSMapDrawCounts counts;
  return counts;
}

}  // namespace

CMaterial* GPSMapMaterial() { return MapMaterial(); }
void MakeGPSMapMaterial() {
  // Made once and kept. Without a renderer it stays null and the draw pass does nothing until a
  // later call makes it.
  if (MapMaterial() == nullptr && GetRenderer() != nullptr) MapMaterial() = CreateHUDMaterial(kGPSMaterialHash);
}
void ReleaseGPSMapMaterial() {
  if (MapMaterial() != nullptr) MapMaterial()->Release();
  MapMaterial() = nullptr;
}
const GPSMapDrawCounts& GPSMapLastDrawn() { return LastDrawn(); }

void DrawGPSMapView(CGPSMapView& view, GPSMapDrawCounts& counts) {
  CGPSMap& map = CGPSMap::Get();
  CRenderer* renderer = GetRenderer();
  CMaterial* material = MapMaterial();
  if (renderer == nullptr || material == nullptr || view.holder_bone == nullptr) return;
  // Saved after the early return, so that path has no state to put back; the end of the function
  // restores it.
  const uint32_t saved_compare = renderer->StateValue(kGPSStateCompare);
  renderer->SetStateValue(kGPSStateCompare, kGPSCompareAlways);
  // The device follows the hand: the template at the grip's world matrix
  // places its three screen corners.
  Vector3 corners[3];
  bool found = map.template_node != nullptr;
  if (found) {
    // One template serves all the views, so it is moved to each hand in turn. Its world matrices
    // must be updated before the locators are read, or the corners would be those of the last
    // placing.
    map.template_node->Local() = view.holder_bone->world;
    map.template_node->UpdateWorldMatrix(true);
  }
  for (int i = 0; i < 3 && found; ++i) {
    found = map.locators[i] != nullptr;
    if (found) {
      const Matrix44& world = map.locators[i]->world;
      corners[i] = Vector3{world.At(3, 0), world.At(3, 1), world.At(3, 2)};
    }
  }
  for (int i = 0; i < 3; ++i) counts.corners[i] = found ? corners[i] : Vector3{0.0f, 0.0f, 0.0f};
  // Uses all three corners or none: one missing locator sends nulls for the whole set.
  const Matrix44 screen = found ? GPSScreenMatrix(&corners[0], &corners[1], &corners[2])
                                : GPSScreenMatrix(nullptr, nullptr, nullptr);
  // Has to go up before the draws below, whose corners are given in map coordinates.
  renderer->PushMatrixConstants(&screen, 1);
  // The view cone at the leader of the controlled soldier's team.
  const CAISoldier* controlled = AISoldierOf(CHUDController::Get().ControlledUnit());
  const CAITeam* team = controlled != nullptr ? controlled->GetTeam() : nullptr;
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader != nullptr) {
    view.brush_colour = kGPSConeColour;
    const CCursorIcon* white = GPSMapIcon(gps_icon::kWhite);
    if (white != nullptr && GPSMapIconLoaded(gps_icon::kWhite)) {
      // The map point's y goes into the z of the cone's vector, which lies in the flat map plane.
      const GPSMapPoint apex = map.WorldToMap(leader->GetPosition());
      QuadImageVertex cone[3];
      QuadImageWedgeCorners(kGPSConeRadius, view.view_heading, kGPSConeSpread, kGPSConeColour,
                            Vector3{apex.x, 0.0f, apex.y}, cone);
      if (DrawHUDQuadCorners(material, white->Textures(), cone, 3)) ++counts.cones;
    }
  }
  // The items, static then dynamic, each a quad of its whole texture.
  for (const GPSMapItemList* list : {&GPSStaticItems(), &GPSDynamicItems()}) {
    for (const CGPSMapItem* item = list->head; item != nullptr; item = item->next) {
      view.brush_colour = item->colour;
      map.ItemSize(*item, &view.brush_width, &view.brush_height);
      // An item without a loaded texture or a real size is passed over, which also means the icon
      // pointer used below is not null.
      if (!map.ItemDrawable(*item)) continue;
      const GPSMapPoint at = map.ItemPosition(*item);
      QuadImageVertex quad[4];
      // The position is a corner of the quad, not its middle: at (0.40, 0.60) with a size of 0.02
      // it runs to (0.42, 0.62).
      QuadImageFlatCorners(at.x, at.y, at.x + view.brush_width, at.y + view.brush_height, 0.0f, 0.0f, 1.0f, 1.0f,
                           item->colour, 0.0f, quad);
      if (DrawHUDQuadCorners(material, GPSMapIcon(item->icon)->Textures(), quad, 4)) ++counts.items;
    }
  }
  renderer->SetStateValue(kGPSStateCompare, saved_compare);
}

void CGPSMap::DrawViews(const VornCamera*) {
  TraceCall("CGPSMap::DrawViews");
  GPSMapDrawCounts& counts = LastDrawn();
  // Cleared before the early return, so a pass that cannot draw reports 0 and not the figures of
  // the one before.
  counts = GPSMapDrawCounts();
  drawn_views = 0;
  drawn_items = 0;
  CRenderer* renderer = GetRenderer();
  // Without the map's material nothing is drawn.
  if (MapMaterial() == nullptr || renderer == nullptr) return;
  const uint32_t saved20 = renderer->StateValue(kGPSStateA);
  renderer->SetStateValue(kGPSStateA, 0);
  CHUDTeamRecord* records = HUDTeamRecordSlots();
  for (int32_t i = 0; i < kHUDTeamRecordSlots; ++i) {
    CGPSMapView& view = records[i].gps;
    // A view that was just attached is visible but not yet active, so it waits here until Update
    // has opened it and built its items.
    if (records[i].team == 0 || !view.Visible() || view.holder_bone == nullptr || view.active == 0) continue;
    DrawGPSMapView(view, counts);
    ++counts.views;
  }
  renderer->SetStateValue(kGPSStateA, saved20);
  drawn_views = counts.views;
  drawn_items = counts.items;
}
