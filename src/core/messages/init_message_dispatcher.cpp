/*
 * Obtains the handler table's block once and hands it to the program's dispatcher. A repeated call
 * passes the same block, so the dispatcher keeps its bindings but empties both queues; a failed
 * allocation is tried again.
 */
#include "core/messages/init_message_dispatcher.h"

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"

namespace {
// The handler table's block lives for the program's run.
void* g_handlerTableMemory = nullptr;
}  // namespace

bool InitMessageDispatcher() {
  const MessageDispatcherConfig& config = kStartupDispatcherConfig;
  const size_t bytes = CMessageDispatcher::MemoryNeeded(config);
  if (!g_handlerTableMemory) g_handlerTableMemory = MemAlloc(bytes);
  void* memory = g_handlerTableMemory;
  const bool ok = CMessageDispatcher::Get().Init(config, memory, bytes);
  if (!ok) LOG_ERROR(logcat::kCore, "message dispatcher could not be initialised");
  return ok;
}
