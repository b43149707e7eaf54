/*
 * Gives access to the one voice-over report manager, which is built on the first call of Get.
 */
#include "audio/audio_services.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

CVOReportManager& CVOReportManager::Get() {
  static CVOReportManager manager;
  return manager;
}

void CVOReportManager::Serialize(CBitStream&, int) {
  TraceCall("CVOReportManager::Serialize");
  NoteStandIn("CVOReportManager::Serialize");
}
