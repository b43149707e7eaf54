// Feeds arbitrary numbers to the arithmetic of the HUD's panels (the
// screen-edge projection and the callouts' placement, the ammunition
// percentage, the CE springs and fill fan, the name fade, the pulse and the
// flash) and arbitrary session slot words to the talking-player list: every
// answer stays within its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hud/hud_panel_math.h"
#include "hud/team_death_panel.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"
#include "net/slot_table.h"

namespace {
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{at < size ? data[at++] : uint8_t{0}} << (8 * i);
    return v;
  }
  float Real() {
    const uint32_t w = Word();
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  float point[2];
  const int32_t side =
      ProjectViewPointToScreenEdge(in.Real(), in.Real(), in.Real(), in.Real(), in.Real(), 640.0f, 480.0f, point);
  if (side < 0 || side > 4) __builtin_trap();
  CUnitStatusPanel::Entry entry;
  entry.kind = static_cast<int32_t>(in.Word() % 3);
  int32_t left = static_cast<int32_t>(in.Word() % 28), right = 0;
  if (std::isfinite(point[0]) && std::isfinite(point[1]) && std::fabs(point[0]) < 1e9f && std::fabs(point[1]) < 1e9f)
    PlaceCallout(entry, side, point, &left, &right);
  const int32_t percent = AmmoPercent(static_cast<int32_t>(in.Word()), static_cast<int32_t>(in.Word()));
  if (percent < 0 || percent > 100) __builtin_trap();
  float value = in.Real(), speed = in.Real();
  CriticallyDampedStep(&value, &speed, in.Real(), in.Real(), in.Real(), 0.005f);
  uint32_t displayed = in.Word();
  float fade = in.Real();
  StepTeamNameFade(in.Word(), &displayed, &fade, in.Real(), in.Real(), in.Real());
  if (fade < 0.0f || fade > 1.0f) __builtin_trap();
  (void)PulseColour(in.Real(), in.Word(), in.Word());
  const float flash = FadeFlashStrength(in.Real(), in.Real());
  if (flash > 40.0f) __builtin_trap();
  // The CE meter's fill fan for any level and meter: within its buffer, its
  // places rising.
  CEFanStop stops[31];
  const int32_t fan = CEMeterFillStops(in.Real(), in.Real(), stops, static_cast<int32_t>(in.Word() % 32));
  if (fan < 0 || fan > 31) __builtin_trap();
  for (int32_t i = 1; i < fan; ++i)
    if (!(stops[i].t > stops[i - 1].t)) __builtin_trap();
  CNetSlotTable table;
  bool talking[CTeamDeathPanel::kTalkingSlots];
  for (int32_t i = 0; i < CNetSlotTable::kSlots; ++i) {
    const uint32_t w = in.Word();
    table.slots[i].flags = static_cast<uint8_t>(w);
    talking[i] = (w >> 8) & 1u;
  }
  int32_t out[CTeamDeathPanel::kTalkingSlots];
  const int32_t n = CollectTalkingPlayers(table, talking, out);
  if (n < 0 || n > CTeamDeathPanel::kTalkingSlots) __builtin_trap();
  for (int32_t i = 0; i < n; ++i)
    if (out[i] < 0 || out[i] >= CNetSlotTable::kSlots) __builtin_trap();
  return 0;
}
