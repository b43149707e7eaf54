/*
 * Measures round trips between consoles with small datagrams on one port. QualityLookup stamps
 * each probe with its tick count, QualityListener echoes stamp and index together with its reply
 * data, and the lookup subtracts the stamp from its own clock, so the two clocks need not agree.
 * Both sides move only when their Pump is called, and both read datagrams through
 * ParseQualityDatagram. The network passed in is kept by pointer and must outlive its user.
 */
#include "platform/network/connection_quality.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"

namespace platform {
namespace {

// Times are compared as unsigned differences, which stay right when the tick count wraps: from
// 0xFFFFFF00 to 0x2E8 is 1000 ms.
uint32_t NowMs() { return Clock().TickCount(); }

void PutU16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
uint32_t GetU32(const uint8_t* in) {
  // Each byte is widened before its shift; as a plain int, a high last byte would be shifted into
  // the sign bit.
  return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 24);
}

// Takes the next datagram of the socket into `buffer`: its full length, or
// -1 when nothing waits (the would-block error cleared).
int Receive(INetwork& network, int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) {
  const int received = network.ReceiveFrom(handle, buffer, capacity, from);
  if (received < 0 && network.LastError() == kNetErrorWouldBlock) network.SetLastError(kNetErrorNone);
  return received;
}

}  // namespace

// The size must be the full received length, not the bytes copied, so that a datagram too long for
// the buffer is refused here. On success a reply's data points into `bytes` and lives only as long
// as that buffer; on failure *out is untouched.
bool ParseQualityDatagram(const uint8_t* bytes, size_t size, QualityDatagram* out) {
  if (bytes == nullptr || out == nullptr || size < kReplyHeaderBytes || size > kProbeBytes) return false;
  QualityDatagram datagram;
  datagram.kind = bytes[0];
  datagram.index = bytes[1];
  datagram.stamp = GetU32(bytes + 4);
  if (datagram.kind == kQualityProbe) {
    if (size != kProbeBytes) return false;
  } else if (datagram.kind == kQualityReply) {
    datagram.data_size = GetU16(bytes + 2);
    if (datagram.data_size > kMaxReplyData || kReplyHeaderBytes + datagram.data_size != size) return false;
    datagram.data = bytes + kReplyHeaderBytes;
  } else {
    return false;
  }
  *out = datagram;
  return true;
}

// Bad arguments are refused before Disable, so they leave a running listener as it was; a port
// that fails to open leaves it stopped.
bool QualityListener::Enable(INetwork& network, const uint8_t* data, size_t size) {
  if (size > kMaxReplyData || (size > 0 && data == nullptr)) return false;
  Disable();
  handle_ = network.OpenSocket(kSocketDatagram, kQualityPort);
  if (handle_ < 0) return false;
  network_ = &network;
  window_start_ = NowMs();
  window_answers_ = 0;
  return SetData(data, size);
}

bool QualityListener::SetData(const uint8_t* data, size_t size) {
  if (size > kMaxReplyData || (size > 0 && data == nullptr)) return false;
  // The bytes are copied, so the caller's buffer may go afterwards. Size 0 may come with null data
  // and skips the copy.
  if (size > 0) std::memcpy(data_, data, size);
  size_ = size;
  return true;
}

void QualityListener::Disable() {
  if (handle_ >= 0 && network_ != nullptr) network_->CloseSocket(handle_);
  handle_ = -1;
}

int QualityListener::Pump() {
  if (handle_ < 0 || network_ == nullptr) return 0;
  int count = 0;
  // Bounded: at most a second's answers are read in one pump.
  for (uint32_t pass = 0; pass < kAnswersPerSecond; ++pass) {
    uint8_t probe[kProbeBytes];
    NetAddress4 from;
    const int received = Receive(*network_, handle_, probe, sizeof probe, &from);
    if (received < 0) break;
    QualityDatagram datagram;
    const size_t reply_size = kReplyHeaderBytes + size_;
    if (!ParseQualityDatagram(probe, static_cast<size_t>(received), &datagram) ||
        datagram.kind != kQualityProbe || reply_size > static_cast<size_t>(received)) {
      ++refused;
      continue;
    }
    const uint32_t now = NowMs();
    // The window is fixed, not sliding: it restarts at the first valid probe that comes 1000 ms or
    // more after its start. Within it the 65th probe is refused.
    if (now - window_start_ >= 1000) {
      window_start_ = now;
      window_answers_ = 0;
    }
    if (window_answers_ >= kAnswersPerSecond) {
      ++refused;
      continue;
    }
    // Counted before the send, so a failed send still uses up one of the window's answers.
    ++window_answers_;
    uint8_t reply[kProbeBytes] = {};
    reply[0] = kQualityReply;
    reply[1] = datagram.index;
    PutU16(reply + 2, static_cast<uint16_t>(size_));
    PutU32(reply + 4, datagram.stamp);
    if (size_ > 0) std::memcpy(reply + kReplyHeaderBytes, data_, size_);
    if (network_->SendTo(handle_, from, reply, reply_size) == static_cast<int>(reply_size)) {
      ++answered;
      ++count;
    }
  }
  return count;
}

bool QualityLookup::Start(INetwork& network, const NetAddress4* hosts, int count, int probes,
                          uint32_t bits_per_second) {
  // Comes before the checks, so even a refused call ends the lookup in progress. It also frees the
  // port that is opened again below.
  Release();
  if (hosts == nullptr || count <= 0 || count > kMaxHosts || (probes != 0 && probes != kLookupProbes) ||
      bits_per_second == 0)
    return false;
  handle_ = network.OpenSocket(kSocketDatagram, kQualityPort);
  if (handle_ < 0) return false;
  network_ = &network;
  count_ = count;
  probes_ = probes;
  // A probe's bits at the rate, at least a millisecond apart.
  interval_ms_ = std::max<uint32_t>(1, static_cast<uint32_t>(kProbeBytes * 8 * 1000 / bits_per_second));
  started_ = NowMs();
  for (int i = 0; i < count; ++i) {
    entries_[i] = QualityEntry{};
    entries_[i].host = hosts[i];
    done_[i] = false;
    timed_[i] = 0;
    last_sent_[i] = started_;
  }
  for (int i = count; i < kMaxHosts; ++i) done_[i] = true;
  bits_per_second_ = bits_per_second;
  return true;
}

// Sends first, then reads replies, and only then gives up on silent hosts, so a reply already
// waiting is read before its host can time out, up to the read limit of a pump.
void QualityLookup::Pump() {
  if (handle_ < 0 || network_ == nullptr) return;
  const uint32_t now = NowMs();
  // Probes due: the n-th of a host at start + n intervals; one request for
  // the reply data when no probe is timed.
  const int to_send = probes_ > 0 ? probes_ : 1;
  for (int i = 0; i < count_; ++i) {
    QualityEntry& entry = entries_[i];
    // A late pump catches up: with a 4 ms interval, a first pump 10 ms after the start sends
    // probes 0, 1 and 2 together, all with the same stamp.
    while (!done_[i] && entry.sent < to_send && now - started_ >= static_cast<uint32_t>(entry.sent) * interval_ms_) {
      uint8_t probe[kProbeBytes] = {};
      probe[0] = kQualityProbe;
      probe[1] = probes_ > 0 ? static_cast<uint8_t>(entry.sent) : kReplyDataOnly;
      PutU32(probe + 4, now);
      network_->SendTo(handle_, entry.host, probe, sizeof probe);
      last_sent_[i] = now;
      // Counted whatever SendTo returned, so a failed probe is not sent again.
      ++entry.sent;
    }
  }
  // Reads at most 16 * 8 = 128 datagrams a pump; the rest wait for the next one.
  for (int pass = 0; pass < kMaxHosts * kLookupProbes; ++pass) {
    uint8_t bytes[kProbeBytes];
    NetAddress4 from;
    const int received = Receive(*network_, handle_, bytes, sizeof bytes, &from);
    if (received < 0) break;
    QualityDatagram reply;
    if (!ParseQualityDatagram(bytes, static_cast<size_t>(received), &reply) || reply.kind != kQualityReply) continue;
    for (int i = 0; i < count_; ++i) {
      QualityEntry& entry = entries_[i];
      if (done_[i] || entry.host != from) continue;
      entry.flags |= QualityEntry::kReplyData;
      // Fits, because parsing limits data_size to kMaxReplyData. Each later reply overwrites the
      // data of the one before, timed or not.
      std::memcpy(entry.reply_data, reply.data, reply.data_size);
      entry.reply_size = reply.data_size;
      // Only a probe this lookup sent is timed, once.
      const bool timed = probes_ > 0 && reply.index < entry.sent && reply.index < kLookupProbes &&
                         (timed_[i] & (1u << reply.index)) == 0 && now - reply.stamp <= now - started_;
      if (timed) {
        timed_[i] = static_cast<uint8_t>(timed_[i] | (1u << reply.index));
        // Capped one below 0xFFFF, which is kNoRoundTrip.
        entry.rtts[entry.answers++] = static_cast<uint16_t>(std::min<uint32_t>(now - reply.stamp, 0xFFFE));
      }
      if (probes_ == 0 || entry.answers >= probes_) {
        Finish(entry);
        done_[i] = true;
      }
      break;
    }
  }
  for (int i = 0; i < count_; ++i) {
    // The wait runs from the last probe, and only once all are sent. A host that answered some of
    // its probes is then measured from those.
    if (done_[i] || entries_[i].sent < to_send || now - last_sent_[i] < kAnswerWaitMs) continue;
    Finish(entries_[i]);
    done_[i] = true;
  }
}

// With an even number of answers the median is the upper middle one: 10, 12, 14, 20 gives index 2,
// so 14. Without answers the round trips keep kNoRoundTrip, and kNotListening is set only if no
// reply came at all.
void QualityLookup::Finish(QualityEntry& entry) {
  if (entry.answers > 0) {
    uint16_t sorted[kLookupProbes];
    std::copy(entry.rtts, entry.rtts + entry.answers, sorted);
    std::sort(sorted, sorted + entry.answers);
    entry.rtt_min_ms = sorted[0];
    entry.rtt_median_ms = sorted[entry.answers / 2];
    entry.up_bits_per_second = entry.down_bits_per_second = bits_per_second_;
    entry.flags |= QualityEntry::kMeasured;
  }
  if ((entry.flags & QualityEntry::kReplyData) == 0) entry.flags |= QualityEntry::kNotListening;
}

int QualityLookup::Pending() const {
  int pending = 0;
  for (int i = 0; i < count_; ++i)
    if (!done_[i]) ++pending;
  return pending;
}

// Count() and Pending() give 0 afterwards, so results are to be read before this.
void QualityLookup::Release() {
  if (handle_ >= 0 && network_ != nullptr) network_->CloseSocket(handle_);
  handle_ = -1;
  count_ = 0;
}

}  // namespace platform
