#pragma once
// The GPS map: the handheld map device the controlled soldier holds up
// while the HUD is in its GPS state. One map object carries the level's map
// frame; every AI team's HUD team record carries a view (whether the device
// is out, who holds it, zoom and pan with their smoothing). The icons on the
// map are items of two lists shared by all views: the static list, built
// when a view opens, and the dynamic list, rebuilt every frame while it is
// open. The icon textures sit in one counted atlas of 24 slots.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/gps_map_math.h"

class CAITeam;
class CHuman;
class CTexture;
class VornObject;
struct VornCamera;

// One icon on the map. Without a parent the position is a world point; with
// one, its x and z are fractions of the parent's box.
struct CGPSMapItem {
  uint32_t icon = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  float width = 1.0f;
  float height = 1.0f;
  uint32_t colour = 0xFF000000u;
  uint32_t flags = 0x22u;
  CGPSMapItem* parent = nullptr;
  CGPSMapItem* next = nullptr;
};

// A list of items it owns (clearing it frees them), oldest first.
struct GPSMapItemList {
  CGPSMapItem* head = nullptr;
  CGPSMapItem* tail = nullptr;
  uint32_t count = 0;
  void Clear();
};
GPSMapItemList& GPSStaticItems();
GPSMapItemList& GPSDynamicItems();

// A new item at the end of the dynamic (or else the static) list; null when
// no memory is left.
CGPSMapItem* AddGPSMapItem(uint32_t icon, const Vector3& position, uint32_t colour, float width, float height,
                           uint32_t flags, CGPSMapItem* parent, bool dynamic);

// The icons: their count, texture names ("" for icon 0) and the default
// sizes the content builders give an item of each.
inline constexpr uint32_t kGPSIconCount = 24;
const char* GPSIconName(uint32_t icon);
float GPSIconDefaultSize(uint32_t icon);
// The icon numbers the map's contents use.
namespace gps_icon {
inline constexpr uint32_t kBuddyTeam = 1;
inline constexpr uint32_t kCasevac = 2;
inline constexpr uint32_t kFireTeam = 3;
inline constexpr uint32_t kObjective = 4;
inline constexpr uint32_t kPersonnelCarrier = 5;
inline constexpr uint32_t kSingleSoldier = 6;
inline constexpr uint32_t kSmallArms = 7;
inline constexpr uint32_t kBMP = 8;
inline constexpr uint32_t kAPC = 9;
inline constexpr uint32_t kCubbyhole = 10;
inline constexpr uint32_t kLabelA = 11;
inline constexpr uint32_t kRosterA = 15;
inline constexpr uint32_t kCasualtyPoint = 19;
inline constexpr uint32_t kLargeCircle = 20;
inline constexpr uint32_t kCrossOut = 21;
inline constexpr uint32_t kRadio = 22;
inline constexpr uint32_t kWhite = 23;
}  // namespace gps_icon

// The atlas: one use more; the first use loads every named slot. Always
// true.
bool LoadGPSMapIcons();
// One use less; when the count reaches 0 every slot is released and
// emptied. A release with no use left does nothing.
void ReleaseGPSMapIcons();
int32_t GPSMapIconUses();
// Whether the icon's slot holds a texture.
bool GPSMapIconLoaded(uint32_t icon);
// The icon of the slot (null when none is held).
class CCursorIcon;
const CCursorIcon* GPSMapIcon(uint32_t icon);

// The view of one AI team (in its HUD team record).
struct CGPSMapView {
  static constexpr uint32_t kVisible = 0x2;
  uint32_t flags = 0;
  float brush_width = 0.13f;
  float brush_height = 0.13f;
  uint32_t brush_colour = 0;
  // The direction of the view cone (radians, clockwise from the top of the
  // map), written by the camera system.
  float view_heading = 0.0f;
  // The holder's left grip node and the holder; none while the device is
  // not in a hand.
  VornObject* holder_bone = nullptr;
  CHuman* holder = nullptr;
  // Current, target and rate.
  float zoom[3] = {0.0f, 0.0f, 0.0f};
  // Current x and y, target x and y, rate x and y.
  float pan[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // The map has been opened and its static items built.
  uint8_t active = 0;
  // Whether Setup took a use of the atlas (Release gives back only that).
  uint8_t holds_icons = 0;

  void Init();
  // The record bound to its team: atlas loaded, brush 0.2, heading 0.
  void Setup();
  // The record reset: the holder dropped, items cleared when active, the
  // view hidden and the atlas use given back (once).
  void Release();
  // Stores the holder and finds its left grip node when none is held yet;
  // none lets the node go.
  void SetHolder(CHuman* character);
  // One frame: springs, then opening, the per-frame items, or closing.
  void Update(float seconds);
  bool Visible() const { return (flags & kVisible) != 0; }
  // The map's contents (gps_map_contents.cpp).
  void RebuildStatic();
  void RebuildDynamic();
};

class CGPSMap {
 public:
  static CGPSMap& Get();
  // The frame back to its defaults; locators and ready cleared.
  void Reset();
  // The level's map box record (a box trigger record of the GPS kind): up
  // axis = minus the matrix's third row, right axis = its first row,
  // centre = its fourth row, each flattened; half extents = the box's two
  // half sizes. A short record, one with numbers that are not finite or a
  // half size of 0 is refused with a warning naming it; the frame stays.
  void AddBoxTrigger(const uint8_t* record, uint32_t length);
  void SetFrame(const uint8_t* record, uint32_t length) { AddBoxTrigger(record, length); }
  // The frame back to the defaults (a level without a map box).
  void ResetFrame();
  // The HUD's level start: the device template and its locators; true when
  // all three locators were found.
  bool InitLevel();
  // The HUD teardown: every view released, both lists emptied, the frame
  // back to its defaults.
  void Teardown();
  // The state teardown's call: the same as Teardown.
  void ClearLists();
  GPSMapFrame Frame() const;
  GPSMapPoint WorldToMap(const Vector3& point) const { return GPSWorldToMap(Frame(), point); }
  // An item's size and top-left corner in map units (a child through its
  // parents).
  void ItemSize(const CGPSMapItem& item, float* width, float* height) const;
  GPSMapPoint ItemPosition(const CGPSMapItem& item) const;
  // The stick on an active view's pan target.
  static void Pan(CGPSMapView& view, float x, float y);
  // Every view's frame step.
  void UpdateViews(float seconds);
  // Whether an item can be drawn: the view out, an icon of the table whose
  // slot holds a texture, both sizes at least 0.0001 map units.
  bool ItemDrawable(const CGPSMapItem& item) const;
  // Draws every open view (the game frame, after the level).
  void DrawViews(const VornCamera* camera);
  void Draw(const VornCamera* camera) { DrawViews(camera); }

  // Boxes read since start-up (level file records that set the frame).
  uint32_t entries[2] = {0, 0};
  // The map's two ground axes, up then right, its centre and half extents.
  Vector3 axes[2] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}};
  Vector3 centre{0.0f, 0.0f, 0.0f};
  Vector3 half_extents{200.0f, 0.0f, 200.0f};
  // The device template's three screen corners (NW, NE, SE), or none.
  VornObject* template_node = nullptr;
  VornObject* locators[3] = {nullptr, nullptr, nullptr};
  uint8_t ready = 0;
  // The HUD view's two magnification values while the controlled unit holds
  // the map in the GPS state: 2 + 6 x zoom.
  float view_magnification[2] = {2.0f, 2.0f};
  // Views drawn by the last DrawViews, items drawn (for the log and tests).
  uint32_t drawn_views = 0;
  uint32_t drawn_items = 0;

 private:
  CGPSMap() = default;
};

// The device taken out by a character: its team's view gets the holder and
// turns visible. Nothing without an AI soldier, team or team record.
void AttachGPSMapToUnit(CHuman* character);
// The device put away: holder and grip let go, the view hidden.
void DetachGPSMapFromUnit(CHuman* character);
// The view of a team's HUD record, or null.
CGPSMapView* GPSMapViewOf(const CAITeam* team);
