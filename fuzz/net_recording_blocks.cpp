// Reads untrusted bytes as the game-message part of a replay: the playback
// feed reads every recorded block (a damaged one ends the playback), and
// each block that entered the apply queue goes through the apply gate and
// the apply loop.
#include <cstdint>
#include <cstring>
#include <new>

#include "app/game_status.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "net/net_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static const bool dispatcher = InitMessageDispatcher();
  (void)dispatcher;
  static CNetSession session(nullptr);
  session.ResetGameMessageState();
  CGameStatus& status = CGameStatus::Get();
  status.DeleteBuffers();
  if (size > 0) {
    status.playback_buffer = new (MemAlloc(sizeof(CBitBuffer))) CBitBuffer(size);
    std::memcpy(status.playback_buffer->Data(), data, size);
    status.playback_buffer->SetPosition(0);
  }
  session.FeedPlaybackMessageBlocks();
  if (status.playback_buffer != nullptr &&
      status.playback_buffer->GetPosition() > status.playback_buffer->GetSize())
    __builtin_trap();
  for (CGameMessageBlock* block = session.apply_queue.First(); block != nullptr;
       block = session.apply_queue.Next()) {
    if (block->length > kGameMessageBlockCapacity) __builtin_trap();
    session.ApplyBlock(*block);
  }
  status.DeleteBuffers();
  return 0;
}
