// Reads untrusted bytes as a soldier scanner's share of the world snapshot:
// its reference pass (the soldier) and its value pass (the scan, applied
// and spare directions, the two timers, the look-at node's kind and hash,
// the marker, the limits, arcs and sensing range, the flags). A refused
// read leaves the scanner as it was (the state Init gives); a read that is
// taken holds only finite values, a sensing range of 0 or more and known
// flag bits, and is written again to the same bits.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/ai_scanner.h"
#include "ai/ai_tuning.h"
#include "core/serial/bit_buffer.h"

namespace {

bool AllFinite(const CAIScanner& scanner) {
  for (const Vector3* v :
       {&scanner.scan_direction, &scanner.applied_direction, &scanner.spare, &scanner.MarkerPosition()})
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  for (float f : {scanner.scan_time_left, scanner.idle_time_left, scanner.left_limit, scanner.right_limit,
                  scanner.arc_left, scanner.arc_right, scanner.fov_distance})
    if (!std::isfinite(f)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool tuned = [] {
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    return true;
  }();
  (void)tuned;
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
  CAIScanner scanner(nullptr);
  scanner.Init();
  const uint32_t initial = scanner.Checksum();
  const bool taken = scanner.Serialize(stream, 3) && scanner.Serialize(stream, 5);
  if (!taken) {
    if (scanner.Checksum() != initial || scanner.LookAtKind() != AIScanLookAt::kNone) __builtin_trap();
    return 0;
  }
  if (!AllFinite(scanner) || scanner.fov_distance < 0.0f) __builtin_trap();
  constexpr uint32_t kKnown = CAIScanner::kSweeping | CAIScanner::kGunScan | CAIScanner::kNextSideLeft |
                              CAIScanner::kSuspended | CAIScanner::kNodeTurnOutside | CAIScanner::kNodeAlwaysTurn |
                              CAIScanner::kNodeWithGun;
  if ((scanner.flags & ~kKnown) != 0) __builtin_trap();
  if (scanner.LookAtKind() == AIScanLookAt::kNode && scanner.LookAtNodeHash() == 0) __builtin_trap();
  // Written again and read back, the share is the same.
  CBitBuffer again(256);
  if (!scanner.Serialize(again, 4)) __builtin_trap();
  again.SetPosition(0);
  CAIScanner copy(nullptr);
  if (!copy.Serialize(again, 5) || copy.Checksum() != scanner.Checksum() ||
      copy.LookAtKind() != scanner.LookAtKind() || copy.LookAtNodeHash() != scanner.LookAtNodeHash())
    __builtin_trap();
  return 0;
}
