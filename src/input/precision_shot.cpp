/*
 * Counts each precision shot request and keeps its aim, then passes mode and aim unchanged to
 * SendPrecisionShotOrder, whatever the mode.
 */
#include "input/precision_shot.h"

#include "core/debug/call_trace.h"
#include "input/squad_orders.h"

namespace {
PrecisionShotRequests g_requests;
}  // namespace

void RequestPrecisionShot(int32_t mode, const Vector3& aim) {
  TraceCall("RequestPrecisionShot");
  g_requests.last_aim = aim;
  if (mode == 1) ++g_requests.aims;
  else ++g_requests.shots;
  SendPrecisionShotOrder(mode, aim);
}

const PrecisionShotRequests& PrecisionShotRequestCounts() { return g_requests; }
