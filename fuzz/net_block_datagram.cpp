// Reads untrusted bytes as a game-message datagram from a member of a
// two-player network game: the datagram reader and the receive gate, then,
// for every block that entered the apply queue, the apply gate and the apply
// loop. The clock stands at turn 100, so blocks of the turn window pass the
// receive gate.
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/time/clock.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  static const bool dispatcher = InitMessageDispatcher();
  (void)dispatcher;
  static platform::LoopbackFabric fabric;
  static platform::LoopbackHost host(fabric, platform::MakeAddress(10, 0, 0, 1));
  static CNetSession session(&host);
  static const bool started = session.StartNetwork();
  if (!started) __builtin_trap();
  session.slots.Clear();
  for (int player = 0; player < 2; ++player) {
    NetPlayerSlot slot;
    slot.address = platform::MakeAddress(10, 0, 0, static_cast<uint8_t>(player + 1));
    session.slots.AddPlayer(slot, player == 0);
  }
  session.mode = CNetSession::kModeInSession;
  session.ResetGameMessageState();
  CUIManager::Get().in_multiplayer = 1;
  CClock::GetGameClock().Init(100 * 330);

  fabric.Inject(platform::MakeAddress(10, 0, 0, 2), host.OwnAddress(), kGamePort, data, size);
  session.ReceiveTurnBlocks();
  for (CGameMessageBlock* block = session.apply_queue.First(); block != nullptr;
       block = session.apply_queue.Next()) {
    if (block->length > kGameMessageBlockCapacity) __builtin_trap();
    session.ApplyBlock(*block);
  }
  if (session.checksums.Count() > CNetChecksumList::kMaxRecords) __builtin_trap();

  CUIManager::Get().in_multiplayer = 0;
  CClock::GetGameClock().Init(0);
  platform::SetClock(nullptr);
  return 0;
}
