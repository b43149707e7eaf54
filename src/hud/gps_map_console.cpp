// The console command "HUD.GPS": the GPS map's frame, its views that are
// out and the items of its two lists.
#include "core/debug/console.h"
#include "hud/gps_map.h"
#include "hud/gps_map_draw.h"
#include "hud/hud_team_records.h"

namespace {

// Coordinates come from ItemPosition rather than the stored position, because a child's stored x
// and z are only fractions of its parent's box; what is logged is the resolved top-left corner in
// map units.
void PrintGPSItems(CConsole& console, const char* name, const GPSMapItemList& list) {
  const CGPSMap& map = CGPSMap::Get();
  console.Print("GPS: %s list, %u items", name, list.count);
  for (const CGPSMapItem* item = list.head; item != nullptr; item = item->next) {
    const GPSMapPoint at = map.ItemPosition(*item);
    console.Print("GPS:   icon %u %s at (%.3f, %.3f) colour 0x%08X%s%s", item->icon, GPSIconName(item->icon),
                  static_cast<double>(at.x), static_cast<double>(at.y), item->colour,
                  item->parent != nullptr ? ", child" : "", map.ItemDrawable(*item) ? "" : ", not drawable");
  }
}

// Reports state left by the last frame and by set-up. The second argument is there for the command
// signature and is ignored.
void ShowGPSMap(CConsole& console, uint32_t) {
  const CGPSMap& map = CGPSMap::Get();
  // Only x and z are logged, since the frame lies flat on the ground: the axes are flattened and
  // the y half extent is unused by the map conversion.
  console.Print("GPS: frame centre (%g, %g), half extents %g x %g, up (%g, %g), right (%g, %g)%s",
                static_cast<double>(map.centre.x), static_cast<double>(map.centre.z),
                static_cast<double>(map.half_extents.x), static_cast<double>(map.half_extents.z),
                static_cast<double>(map.axes[0].x), static_cast<double>(map.axes[0].z),
                static_cast<double>(map.axes[1].x), static_cast<double>(map.axes[1].z),
                map.ready != 0 ? "" : ", not set up");
  // One missing locator is enough to report the device as without them. The drawn counts belong to
  // the last DrawViews, so they can differ from the lists printed below.
  console.Print("GPS: icon atlas %d uses; device %s, material %s; last drawn: %u views, %u items, %u cones",
                GPSMapIconUses(), map.locators[0] != nullptr && map.locators[1] != nullptr && map.locators[2] != nullptr
                                      ? "with its three locators"
                                      : "without its locators",
                GPSMapMaterial() != nullptr ? "made" : "none", GPSMapLastDrawn().views, GPSMapLastDrawn().items,
                GPSMapLastDrawn().cones);
  const Vector3* corners = GPSMapLastDrawn().corners;
  console.Print("GPS: screen corners (%.2f, %.2f, %.2f), (%.2f, %.2f, %.2f), (%.2f, %.2f, %.2f)",
                static_cast<double>(corners[0].x), static_cast<double>(corners[0].y), static_cast<double>(corners[0].z),
                static_cast<double>(corners[1].x), static_cast<double>(corners[1].y), static_cast<double>(corners[1].z),
                static_cast<double>(corners[2].x), static_cast<double>(corners[2].y), static_cast<double>(corners[2].z));
  const CHUDTeamRecord* records = HUDTeamRecordSlots();
  // A slot with team 0 holds no record, so its view is skipped even if its flags are set.
  for (int32_t i = 0; i < kHUDTeamRecordSlots; ++i) {
    const CGPSMapView& view = records[i].gps;
    if (records[i].team == 0 || !view.Visible()) continue;
    // Index 0 of zoom and indices 0 and 1 of pan are the current smoothed values, not the targets
    // they move towards.
    console.Print("GPS: view of team %08X out%s%s, zoom %.3f, pan (%.3f, %.3f)", records[i].team,
                  view.holder_bone != nullptr ? ", held" : ", no grip", view.active != 0 ? ", active" : "",
                  static_cast<double>(view.zoom[0]), static_cast<double>(view.pan[0]),
                  static_cast<double>(view.pan[1]));
  }
  // Both lists are shared by all views, so they are printed once, after the loop, and not under
  // each view.
  PrintGPSItems(console, "static", GPSStaticItems());
  PrintGPSItems(console, "dynamic", GPSDynamicItems());
}

// The initialiser runs during static initialisation, which registers the command without a set-up
// call; the bool exists only to trigger it.
const bool g_gps_commands = [] {
  CConsole::RegisterCommand("HUD.GPS", "logs the GPS map's frame, views and items", CConsole::Get(), &ShowGPSMap);
  return true;
}();

}  // namespace
