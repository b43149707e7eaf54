// The level's save points: their registration, their cycling, the pulsing
// ground rings of the active ones and their share of the world snapshot.
#include <algorithm>
#include <cmath>

#include "ai/ai_stream.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "effects/impacts/impact_manager.h"
#include "hud/hud_controller.h"
#include "rules/faction_manager.h"
#include "script/box_trigger.h"
#include "script/level_triggers.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/trigger.h"
#include "world/core.h"

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The save point's area: the box of its trigger's record, when it has one.
const CLevelBoxRecord* AreaOf(const CSavePointManager::SavePoint& point) {
  const CTrigger trigger = CScriptManager::Get().GetTrigger(point.key);
  // The cast gives null both for a key without a trigger and for a trigger that is not a box, so
  // either case means no area.
  const auto* box = dynamic_cast<const CBoxTrigger*>(trigger.Get());
  return box != nullptr ? box->Record() : nullptr;
}

bool TriggerEvaluated(const CSavePointManager::SavePoint& point) {
  const CTrigger trigger = CScriptManager::Get().GetTrigger(point.key);
  return trigger.Get() != nullptr && trigger.Get()->IsEvaluated();
}

// Bits of one record in the snapshot.
constexpr uint32_t kRecordBits = 1 + 32 + 32 + 16;

}  // namespace

CSavePointManager& CSavePointManager::Get() {
  static CSavePointManager manager;
  return manager;
}

const CSavePointManager::State* CSavePointManager::CurrentState() { return Current(); }

void CSavePointManager::Begin() {
  // A level that never ran End leaves its points behind: they go first.
  save_points_.clear();
  active = 1;
  words[0] = words[1] = 0;
  timer = 0.0f;
  flag = 0;
  current_index = 0;
  selected = 0;
  pulse_time = 0.0f;
  current_save_point = 0;
  last_request.clear();
  last_no_write.clear();
}

void CSavePointManager::End() {
  active = 0;
  save_points_.clear();
  selected = 0;
  current_save_point = 0;
  last_request.clear();
  last_no_write.clear();
}

// A key already registered is refused before anything changes. Otherwise every earlier point is
// switched off, even when the new one is itself registered inactive, so at most one point is
// active right after a successful call.
bool CSavePointManager::RegisterSavePoint(uint32_t key, bool is_active, uint32_t name) {
  if (FindSavePoint(key) != nullptr) return false;
  for (SavePoint& point : save_points_) point.active = 0;
  SavePoint point;
  point.name = name;
  point.key = key;
  point.active = is_active ? 1 : 0;
  save_points_.push_back(point);
  return true;
}

// The pointer returned points into save_points_, so it must not be kept across Begin, End or a
// load, which clear the list.
CSavePointManager::SavePoint* CSavePointManager::FindSavePoint(uint32_t key) {
  for (SavePoint& point : save_points_)
    if (point.key == key) return &point;
  return nullptr;
}

// The fade restarts only when an inactive point is switched on; switching on an active one again
// leaves its ring as it is.
void CSavePointManager::SetActive(SavePoint& point, bool on) {
  if (on && point.active == 0) point.fade = 0.0f;
  point.active = on ? 1 : 0;
}

// Points are tried in list order and the first match wins. Standing inside the box is enough even
// for an inactive point; the ring test applies only to active points whose fade is above 1 and
// whose trigger is evaluated and true.
CSavePointManager::SavePoint* CSavePointManager::FindAt(const Vector3& position, bool with_ring) {
  for (SavePoint& point : save_points_) {
    const CLevelBoxRecord* area = AreaOf(point);
    if (area == nullptr) continue;
    if (BoxContainsPoint(*area, position)) return &point;
    if (!with_ring || point.active == 0 || point.fade <= 1.0f || !TriggerEvaluated(point)) continue;
    if (!CScriptManager::Get().GetTrigger(point.key).IsTrue()) continue;
    const Vector3 half{area->HalfSize(0), area->HalfSize(1), area->HalfSize(2)};
    const float reach = RingOf(half, point.fade, pulse_time).base_radius;
    // The ring is tested as a flat circle: only x and z count, so height makes no difference here,
    // unlike in the box test.
    const float dx = position.x - area->Centre().x;
    const float dz = position.z - area->Centre().z;
    if (reach > std::sqrt(dx * dx + dz * dz)) return &point;
  }
  return nullptr;
}

// n is the place in the list, which is separate from the index stored in a point.
CSavePointManager::SavePoint* CSavePointManager::AtPosition(int32_t n) {
  if (n < 0 || static_cast<size_t>(n) >= save_points_.size()) return nullptr;
  return &save_points_[static_cast<size_t>(n)];
}

// current_index moves even when no point lies there; the caller then gets null and no point is
// marked. After Begin the index is 0, so the first call reaches the second point registered.
CSavePointManager::SavePoint* CSavePointManager::Next() {
  ++current_index;
  SavePoint* point = AtPosition(current_index);
  if (point != nullptr) point->index = static_cast<int16_t>(current_index);
  return point;
}

// The point stepped back to loses its stored index (-1), where Next would have stored its place.
CSavePointManager::SavePoint* CSavePointManager::Previous() {
  --current_index;
  SavePoint* point = AtPosition(current_index);
  if (point != nullptr) point->index = -1;
  return point;
}

// Gives n to the selected point and takes the index from every other point at n or above. With n =
// 2, unselected points holding 2 and 3 drop to -1 while one holding 1 keeps it.
void CSavePointManager::SetIndex(int32_t n) {
  current_index = n;
  if (SavePoint* point = selected != 0 ? FindSavePoint(selected) : nullptr) point->index = static_cast<int16_t>(n);
  for (SavePoint& point : save_points_)
    if (point.index >= n && FindSavePoint(selected) != &point) point.index = -1;
}

// An active point whose trigger is true comes first, then the selected one, then the first whose
// stored index equals current_index. Null when none of the three fits.
CSavePointManager::SavePoint* CSavePointManager::Current() {
  for (SavePoint& point : save_points_)
    if (point.active != 0 && CScriptManager::Get().GetTrigger(point.key).IsTrue()) return &point;
  if (SavePoint* point = selected != 0 ? FindSavePoint(selected) : nullptr) return point;
  for (SavePoint& point : save_points_)
    if (point.index == current_index) return &point;
  return nullptr;
}

void CSavePointManager::Update(float seconds) {
  pulse_time += seconds;
  for (SavePoint& point : save_points_) {
    if (point.active == 0 || !TriggerEvaluated(point)) continue;
    point.live_time += seconds;
    // Up to 1 the fade rises and stops at 1; above 1 it sinks back to 1. With a step of 0.25, 0.9
    // becomes 1.0 and 1.5 becomes 1.25.
    if (point.fade <= 1.0f)
      point.fade = std::min(1.0f, std::max(0.0f, point.fade + seconds));
    else
      point.fade = std::min(2.0f, std::max(1.0f, point.fade - seconds));
  }
}

CSavePointManager::Ring CSavePointManager::RingOf(const Vector3& half_extents, float fade, float pulse) {
  Ring ring;
  const float a = Clamp01(pulse);
  const float k = Clamp01(fade) * a;
  const float length = std::sqrt(half_extents.x * half_extents.x + half_extents.y * half_extents.y +
                                 half_extents.z * half_extents.z);
  // For a flat square box of half extents 10, 0, 10 the length is 14.14 and r is about 10, the
  // half side.
  const float r = length * 0.707f;
  // Both branches run between 15 and r. With r = 5 and the pulse past 1, a fade of 0 gives 15, 0.5
  // gives 10, 1 gives 5, 1.5 gives 10 again and 2 gives 15.
  ring.base_radius = fade > 1.0f ? r + (15.0f - r) * (fade - 1.0f) : r + (15.0f - r) * (1.0f - k);
  const float t = pulse * 4.0f;
  // The added 1 keeps the cosine term from going negative, so the radius swings from base_radius
  // to 0.14 above it.
  ring.radius = ring.base_radius + (std::cos(t) + 1.0f) * 0.07f;
  ring.width = (std::cos(t) * 0.08f + 0.4f) * k;
  const float alpha = (std::cos(t) * 20.0f + 56.0f) * k;
  ring.alpha = alpha > 0.0f ? static_cast<uint32_t>(alpha) : 0u;
  return ring;
}

void CSavePointManager::Draw() {
  TraceCall("CSavePointManager::Draw");
  ++draws;
  rings_drawn = 0;
  // Under a cinematic's fade the pulse starts again and nothing shows.
  if (CCinematicManager::Get().fade_value > 0.0f) {
    // A pulse of 0 makes k zero in RingOf, so after the cinematic the rings grow in again from
    // zero width and alpha.
    pulse_time = 0.0f;
    return;
  }
  // Only while the HUD shows a unit of the local player's faction.
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit == nullptr || unit->GetFaction() != GetLocalPlayerFactionHash()) return;
  for (const SavePoint& point : save_points_) {
    if (point.active == 0) continue;
    const CLevelBoxRecord* area = AreaOf(point);
    if (area == nullptr) continue;
    const Vector3 half{area->HalfSize(0), area->HalfSize(1), area->HalfSize(2)};
    const Ring ring = RingOf(half, point.fade, pulse_time);
    // RingOf keeps alpha at 76 or below, so it fits the top byte. The outer colour has zero in
    // that byte.
    const uint32_t inner = (ring.alpha << 24) | 0x00FFF560u;
    const uint32_t outer = 0x00FFFE60u;
    CImpactManager::Get().DrawMarkerCylinder(area->Centre(), ring.radius, ring.radius + ring.width, 0.0f, inner,
                                             outer);
    ++rings_drawn;
  }
}

// Pass 4 writes, pass 5 reads, and other passes succeed without doing anything. A load replaces
// the whole list, and each failure leaves it empty. Fade, live time and the selected key are not
// in the snapshot.
bool CSavePointManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CSavePointManager::Serialize");
  if (pass == 4) {
    // At most the records the count can say, and an index within its bits.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(save_points_.size()), kMaxSaved);
    stream.WriteBits(static_cast<uint32_t>(std::clamp(current_index, 0, 255)), 8);
    stream.WriteBits(count, 8);
    for (uint32_t i = 0; i < count; ++i) {
      const SavePoint& point = save_points_[i];
      stream.WriteBool(point.active != 0);
      stream.WriteBits(point.key, 32);
      stream.WriteBits(point.name, 32);
      // An index of -1 travels as 0xFFFF and becomes -1 again through the int16_t cast on load.
      stream.WriteBits(static_cast<uint16_t>(point.index), 16);
    }
    return true;
  }
  if (pass != 5) return true;
  save_points_.clear();
  // 16 bits are the 8 of the index and the 8 of the count.
  if (StreamBitsLeft(stream) < 16) {
    LOG_ERROR("script", "save points: the snapshot ends before their count");
    return false;
  }
  current_index = static_cast<int32_t>(stream.ReadBits(8));
  const uint32_t count = stream.ReadBits(8);
  // Checked before the first record is read, so a short snapshot adds no points. Three records
  // need 3 * 81 = 243 bits.
  if (StreamBitsLeft(stream) < count * kRecordBits) {
    LOG_ERROR("script", "save points: %u records counted, fewer in the snapshot", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    SavePoint point;
    point.active = stream.ReadBits(1) != 0 ? 1 : 0;
    point.key = stream.ReadBits(32);
    point.name = stream.ReadBits(32);
    point.index = static_cast<int16_t>(stream.ReadBits(16));
    // Lookups go by key and stop at the first match, so a second record with the same key could
    // never be found.
    if (FindSavePoint(point.key) != nullptr) {
      LOG_ERROR("script", "save points: record %u repeats the save point 0x%08X", i, point.key);
      save_points_.clear();
      return false;
    }
    save_points_.push_back(point);
  }
  return true;
}
