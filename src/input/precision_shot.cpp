#include "input/precision_shot.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

namespace {
PrecisionShotRequests g_requests;
}  // namespace

void RequestPrecisionShot(int32_t mode, const Vector3& aim) {
  TraceCall("RequestPrecisionShot");
  NoteStandIn("RequestPrecisionShot");
  g_requests.last_aim = aim;
  if (mode == 1) ++g_requests.aims;
  else ++g_requests.shots;
}

const PrecisionShotRequests& PrecisionShotRequestCounts() { return g_requests; }
