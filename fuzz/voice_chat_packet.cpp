// Reads untrusted bytes as voice datagrams reaching the voice chat of a
// console in a three-player session, with the headless voice engine: each is
// an op byte, a 16-bit little-endian length and that many bytes; op & 3
// picks the source (0 and 1 players of the session, 2 a console of no slot,
// 3 this console) and op bit 2 runs a 20 ms voice step after it. Nothing is
// submitted from an address of no slot or the console's own, and never more
// frames than a packet may hold.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/voice/headless_voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
    const platform::NetAddress4 sources[4] = {platform::MakeAddress(10, 0, 0, 2), platform::MakeAddress(10, 0, 0, 3),
                                              platform::MakeAddress(10, 0, 0, 9), self.OwnAddress()};
    platform::HeadlessVoiceLibrary library;
    CNetSession session(&self);
    if (!session.StartNetwork()) __builtin_trap();
    const platform::NetAddress4 addresses[3] = {self.OwnAddress(), sources[0], sources[1]};
    for (int i = 0; i < 3; ++i) {
      NetPlayerSlot record;
      record.address = addresses[i];
      if (i == 0 ? session.slots.AddHostPlayer(record, true) == nullptr
                 : session.slots.AddPlayer(record, false) == nullptr)
        __builtin_trap();
    }
    session.mode = CNetSession::kModeInSession;
    CVoiceChat& chat = session.voice_chat;
    chat.library = &library;
    chat.Stop();
    if (!chat.Start(true)) __builtin_trap();
    chat.SyncTalkers();
    for (size_t at = 0; at + 3 <= size;) {
      const uint8_t op = data[at];
      const size_t length = size_t{data[at + 1]} | (size_t{data[at + 2]} << 8);
      at += 3;
      const size_t take = length < size - at ? length : size - at;
      fabric.Inject(sources[op & 3u], self.OwnAddress(), CVoiceChat::kVoicePort, data + at, take);
      at += take;
      chat.ReceiveFrames();
      if ((op & 4u) != 0) {
        clock.AdvanceMs(20);
        chat.Update();
      }
    }
    uint64_t submitted = 0;
    for (int i = 0; i < 2; ++i) {
      platform::VoiceTalkerStats stats;
      if (library.Engine()->TalkerStats(TalkerIdOfAddress((10u << 24) | (2u + i)), &stats))
        submitted += stats.frames_submitted;
    }
    platform::VoiceTalkerStats stranger;
    if (library.Engine()->TalkerStats(TalkerIdOfAddress((10u << 24) | 9u), &stranger)) __builtin_trap();
    if (submitted > chat.packets_received * 5) __builtin_trap();
    chat.Stop();
  }
  platform::SetClock(previous);
  return 0;
}
