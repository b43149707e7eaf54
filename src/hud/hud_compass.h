#pragma once
// The compass strip along the top of the screen: a curved row of ticks with
// the eight direction labels, turning with the view, with icons for the
// current objective, wounded soldiers waiting for evacuation and the
// evacuation drop point. Icons outside the strip go to short lists at the
// screen's left and right edges. Under the strip a text frame names the
// objective straight ahead with its distance.
#include <cstdint>
#include <string>

#include "core/math/math_types.h"
#include "hud/hud_sprite.h"

class CCore;
class VornCamera;

class CHUDCompass {
 public:
  static constexpr int kEdgeEntries = 4;
  static constexpr int kIcons = 5;
  static constexpr size_t kCustomTextCapacity = 128;
  // Icon kinds.
  static constexpr int32_t kObjective = 1;
  static constexpr int32_t kSecondary = 2;
  static constexpr int32_t kWounded = 3;
  static constexpr int32_t kCasevac = 4;
  // The objective colour's red, green and blue (alpha 192).
  static constexpr uint32_t kObjectiveColour = 0xC02020C0u;

  static CHUDCompass& Get();

  // Level start: the icon textures; the custom message cleared.
  void Init();
  // State teardown: the textures let go; the custom message cleared.
  void Teardown();
  // Every frame from the HUD's overlay pass.
  void Draw(const VornCamera* camera);

  // Bearing of the object relative to the view in degrees, in [-180, 180];
  // false when neither has a horizontal extent.
  static bool RelativeBearing(const Vector3& forward, const Vector3& direction, float* degrees);
  // The strip point of a bearing within the visible arc, clamped to the
  // screen's margins; false outside the arc.
  bool PlaceOnStrip(const Vector3& forward, const Vector3& direction, float* x, float* y) const;
  // Adds a kind to a side's list, sorted, without repeats; the last entry
  // drops off a full list.
  void AddToEdge(int side, int32_t kind);
  // The heading of a view in degrees, against the GPS map's axes.
  static float Heading(const Vector3& forward);
  // Tick k's bearing for a heading, wrapped into [-180, 180], whether it is
  // within the visible arc, and the strip's height on the screen there.
  float TickBearing(float heading_degrees, int32_t k) const;
  bool OnStrip(float bearing) const { return bearing <= visible_arc * 0.5f && bearing >= -visible_arc * 0.5f; }
  float StripY(float bearing) const;
  // The direction label of tick k (every fourth tick), null for the others.
  static const char16_t* TickLabel(int32_t k);
  // "12.5m".
  static std::u16string DistanceText(float metres);
  // The custom line and title, cut to 127 characters.
  void SetCustomText(const char16_t* line, const char16_t* title);

  struct EdgeEntry {
    uint8_t used = 0;
    int32_t kind = 0;
  };

  float strip_width = 480.0f;
  float visible_arc = 80.0f;
  float base_height = 64.0f;
  float degrees_per_radian = 57.2958f;
  int32_t tick_count = 32;
  float tick_spacing = 11.25f;
  float spread = 0.01f;
  float bow_height = 25.0f;
  uint8_t visible = 1;
  uint32_t last_text_key = 0;
  EdgeEntry edges[2][kEdgeEntries];
  HUDSprite icons[kIcons];
  uint8_t custom_message = 0;
  char16_t custom_line[kCustomTextCapacity] = {};
  char16_t custom_title[kCustomTextCapacity] = {};

  // The text frame under the strip.
  struct TextFrame {
    bool shown = false;
    std::u16string title;
    std::u16string line;
  };
  TextFrame frame;
  // What the last draw did, for the log and tests.
  int32_t ticks_drawn = 0;
  int32_t labels_drawn = 0;
  int32_t icons_drawn = 0;
  int32_t wounded_marked = 0;
  float heading = 0.0f;
  // The soldiers' health states the evacuation markers look at.
  static constexpr int32_t kHealthWounded = 1;
  static constexpr int32_t kHealthDown = 2;
  static constexpr int32_t kHealthCarried = 3;
  // The blink of the wounded soldiers' icons by the game clock.
  static float BlinkAlpha();

 private:
  CHUDCompass() = default;
  void DrawStrip(float screen_width);
  void ShowIcon(int32_t kind, float x, float y, float alpha, int orientation, const uint32_t* colour);
  void DrawEdgeLists(float screen_width, float screen_height);
  // An icon on the strip, or its kind in the edge list of its side.
  void PlaceOrEdge(int32_t kind, const Vector3& forward, const Vector3& to, float alpha, uint32_t colour);
  // The player's wounded soldiers waiting for evacuation and, while one is
  // carried, the faction's drop point.
  void DrawEvacuationMarkers(const Vector3& forward, const Vector3& eye);
};
