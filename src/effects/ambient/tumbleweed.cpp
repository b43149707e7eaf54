#include "effects/ambient/tumbleweed.h"

#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "foundation/level/package_format.h"
#include "render/simple_shadow.h"

namespace {

// The record's fields (byte offsets).
constexpr uint32_t kPlacement = 0;    // 4 x 4 floats: X axis, Y axis, Z axis, origin
constexpr uint32_t kHalfExtents = 72;  // three floats
constexpr uint32_t kCount = 344;       // the most tumbleweeds at once
// A tumbleweed's radius: the middle of the spawn range 0.3 to 0.7.
constexpr float kSize = 0.5f;

Vector3 Row(const uint8_t* record, uint32_t row) {
  const uint8_t* at = record + kPlacement + 16 * row;
  return Vector3{LoadLEF32(at), LoadLEF32(at + 4), LoadLEF32(at + 8)};
}

}  // namespace

CTumbleweedEmitter* CTumbleweedEmitter::Create(const uint8_t* record, uint32_t length) {
  if (record == nullptr || length < kRecordBytes) return nullptr;
  auto* emitter = new CTumbleweedEmitter();
  emitter->axis_x_ = Row(record, 0);
  emitter->axis_z_ = Row(record, 2);
  emitter->origin_ = Row(record, 3);
  emitter->half_x_ = LoadLEF32(record + kHalfExtents);
  emitter->half_z_ = LoadLEF32(record + kHalfExtents + 8);
  const auto wanted = static_cast<int32_t>(LoadLE32(record + kCount));
  emitter->count_ = std::clamp(wanted, 0, kMaxTumbleweeds);
  // Laid evenly along the rectangle's first axis, resting on the ground.
  for (int32_t i = 0; i < emitter->count_; ++i) {
    const float along =
        emitter->half_x_ * (2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(emitter->count_) - 1.0f);
    Tumbleweed& t = emitter->tumbleweeds_[i];
    t.position = Vector3{emitter->origin_.x + emitter->axis_x_.x * along,
                         emitter->origin_.y + emitter->axis_x_.y * along + kSize,
                         emitter->origin_.z + emitter->axis_x_.z * along};
    t.fade = 0.0f;
    t.size = kSize;
    t.shade = 0.0f;
  }
  return emitter;
}

bool CTumbleweedEmitter::Update(float seconds) {
  TraceCall("CTumbleweedEmitter::Update");
  NoteStandIn("CTumbleweedEmitter::Update");
  for (int32_t i = 0; i < count_; ++i) {
    Tumbleweed& t = tumbleweeds_[i];
    // Inside the rectangle a tumbleweed fades in over a second.
    if (seconds > 0.0001f) t.fade = std::min(1.0f, t.fade + seconds);
    // Its blob shadow: fainter the higher it rides, lighter in shade.
    const float h = std::clamp(0.45f * (1.0f - 0.8f * (t.position.y - origin_.y - t.size)), 0.0f, 1.0f);
    const float opacity = (1.0f - 0.45f * t.shade) * t.fade * h;
    CSimpleShadow::Get().AddShadow(Vector3{t.position.x, origin_.y, t.position.z}, 1.8f * t.size, opacity);
  }
  return true;
}
