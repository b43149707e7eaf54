#pragma once
// The network library's connection-quality service: a host listens on one
// more logical port (kQualityPort) and answers each probe with its reply
// data (at most kMaxReplyData bytes; the session's is 19); a searching
// console looks up a list of hosts, either with kLookupProbes timed probes
// each (the round trip's minimum and median) or with none (only the reply
// data).
//
// Datagrams (little-endian), both 32 bytes on the wire at most:
//   probe: u8 kind 1, u8 probe index (0xFF: a request for the reply data
//          alone), u16 0, u32 the prober's tick count, then zero padding to
//          kProbeBytes;
//   reply: u8 kind 2, u8 the probe's index, u16 reply data length, u32 the
//          probe's tick count, then the reply data.
// A listener never answers with more bytes than the probe carried (so it
// cannot be used to multiply traffic), answers at most kAnswersPerSecond
// probes a second, and ignores anything else. A lookup takes replies only
// from the hosts it asked, for probes it sent.
#include <cstddef>
#include <cstdint>

#include "platform/network/network.h"

namespace platform {

inline constexpr uint16_t kQualityPort = 1006;
inline constexpr size_t kProbeBytes = 32;
inline constexpr size_t kReplyHeaderBytes = 8;
inline constexpr size_t kMaxReplyData = kProbeBytes - kReplyHeaderBytes;
inline constexpr uint8_t kQualityProbe = 1;
inline constexpr uint8_t kQualityReply = 2;
inline constexpr uint8_t kReplyDataOnly = 0xFF;
inline constexpr int kLookupProbes = 8;
inline constexpr uint32_t kLookupBitsPerSecond = 64000;
inline constexpr uint16_t kNoRoundTrip = 0xFFFF;

// A probe or reply read from untrusted bytes; false when the bytes are not
// one (wrong kind, short, a reply whose data length passes its bytes or
// kMaxReplyData).
struct QualityDatagram {
  uint8_t kind = 0;
  uint8_t index = 0;
  uint32_t stamp = 0;
  uint16_t data_size = 0;
  const uint8_t* data = nullptr;
};
bool ParseQualityDatagram(const uint8_t* bytes, size_t size, QualityDatagram* out);

class QualityListener {
 public:
  static constexpr uint32_t kAnswersPerSecond = 64;

  ~QualityListener() { Disable(); }
  // Starts listening with the reply data (at most kMaxReplyData bytes);
  // false when the port cannot be opened or the data is too long.
  bool Enable(INetwork& network, const uint8_t* data, size_t size);
  // New reply data while listening.
  bool SetData(const uint8_t* data, size_t size);
  void Disable();
  bool IsListening() const { return handle_ >= 0; }
  // Answers the probes that wait; the number answered.
  int Pump();

  uint32_t answered = 0;
  uint32_t refused = 0;

 private:
  INetwork* network_ = nullptr;
  int handle_ = -1;
  uint8_t data_[kMaxReplyData] = {};
  size_t size_ = 0;
  uint32_t window_start_ = 0;
  uint32_t window_answers_ = 0;
};

// What a lookup learnt of one host. The bit rates are the probes' own rate
// once a round trip was measured, 0 otherwise.
struct QualityEntry {
  static constexpr uint8_t kMeasured = 0x01;
  static constexpr uint8_t kReplyData = 0x02;
  static constexpr uint8_t kNotListening = 0x04;
  NetAddress4 host;
  uint8_t flags = 0;
  uint16_t rtt_min_ms = kNoRoundTrip;
  uint16_t rtt_median_ms = kNoRoundTrip;
  uint32_t up_bits_per_second = 0;
  uint32_t down_bits_per_second = 0;
  uint8_t reply_data[kMaxReplyData] = {};
  uint16_t reply_size = 0;
  // Probes sent and round trips measured.
  int sent = 0;
  int answers = 0;
  uint16_t rtts[kLookupProbes] = {};
};

class QualityLookup {
 public:
  static constexpr int kMaxHosts = 16;
  // A host that has not answered this long after its last probe is done.
  static constexpr uint32_t kAnswerWaitMs = 2000;

  ~QualityLookup() { Release(); }
  // Starts a lookup of up to kMaxHosts hosts with 0 probes (the reply data
  // only) or kLookupProbes probes paced at `bits_per_second`; false when
  // the port cannot be opened or the arguments are out of range.
  bool Start(INetwork& network, const NetAddress4* hosts, int count, int probes, uint32_t bits_per_second);
  // Sends the probes that are due and takes the replies that wait.
  void Pump();
  // Hosts not yet done.
  int Pending() const;
  int Count() const { return count_; }
  const QualityEntry& Entry(int i) const { return entries_[i]; }
  void Release();

 private:
  void Finish(QualityEntry& entry);

  INetwork* network_ = nullptr;
  int handle_ = -1;
  QualityEntry entries_[kMaxHosts];
  bool done_[kMaxHosts] = {};
  // Per host: a bit per probe index already timed (a repeated reply counts
  // once).
  uint8_t timed_[kMaxHosts] = {};
  uint32_t last_sent_[kMaxHosts] = {};
  int count_ = 0;
  int probes_ = 0;
  uint32_t interval_ms_ = 0;
  uint32_t bits_per_second_ = 0;
  uint32_t started_ = 0;
};

}  // namespace platform
