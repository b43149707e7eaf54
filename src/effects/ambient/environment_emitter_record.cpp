/*
 * Decodes one packed record into a native struct, and lays the placement part of that struct back
 * out as sixteen floats. The parser checks the length once, fills a local copy from fixed offsets
 * and hands it over only when complete, so the later reads need no bounds checks of their own.
 */
#include "effects/ambient/environment_emitter_record.h"

#include <utility>

#include "foundation/level/package_format.h"

namespace {

constexpr uint32_t kRecordPlacement = 0;
constexpr uint32_t kRecordType = 68;
constexpr uint32_t kRecordHalfExtents = 72;
// The offset of the size field, not the length of the record, which is kBytes.
constexpr uint32_t kRecordSize = 84;
constexpr uint32_t kRecordText = 88;
constexpr uint32_t kRecordCount = 344;
constexpr uint32_t kRecordInterval = 348;
constexpr uint32_t kRecordColour = 352;
constexpr uint32_t kRecordFlag = 368;

Vector3 LoadRecordVector(const uint8_t* at) { return Vector3{LoadLEF32(at), LoadLEF32(at + 4), LoadLEF32(at + 8)}; }

}  // namespace

void EnvironmentEmitterRecord::Placement(float out[16]) const {
  const Vector3* rows[4] = {&axis_x, &axis_y, &axis_z, &origin};
  for (int r = 0; r < 4; ++r) {
    // Row r fills out[4r] to out[4r + 3], so the origin lands in out[12] to out[14].
    out[4 * r + 0] = rows[r]->x;
    out[4 * r + 1] = rows[r]->y;
    out[4 * r + 2] = rows[r]->z;
    out[4 * r + 3] = column_w[r];
  }
}

bool ParseEnvironmentEmitterRecord(const uint8_t* record, uint32_t length, EnvironmentEmitterRecord& out) {
  if (record == nullptr || length < EnvironmentEmitterRecord::kBytes) return false;
  EnvironmentEmitterRecord r;
  Vector3* rows[4] = {&r.axis_x, &r.axis_y, &r.axis_z, &r.origin};
  for (uint32_t row = 0; row < 4; ++row) {
    const uint8_t* at = record + kRecordPlacement + 16 * row;
    *rows[row] = LoadRecordVector(at);
    r.column_w[row] = LoadLEF32(at + 12);
  }
  r.type = LoadLE32(record + kRecordType);
  r.half_extents = LoadRecordVector(record + kRecordHalfExtents);
  r.size = LoadLEF32(record + kRecordSize);
  // The scan stops after 256 bytes even without a 0 byte, so it ends where the count begins (88 +
  // 256 = 344).
  uint32_t text_length = 0;
  while (text_length < EnvironmentEmitterRecord::kTextBytes && record[kRecordText + text_length] != 0) ++text_length;
  r.text.assign(reinterpret_cast<const char*>(record + kRecordText), text_length);
  r.count = static_cast<int32_t>(LoadLE32(record + kRecordCount));
  r.interval = LoadLEF32(record + kRecordInterval);
  for (uint32_t i = 0; i < 4; ++i) r.colour[i] = LoadLEF32(record + kRecordColour + 4 * i);
  r.flag = record[kRecordFlag];
  out = std::move(r);
  return true;
}
