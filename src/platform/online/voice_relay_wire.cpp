/*
 * Turns relay datagrams into bytes and back, for both directions. Writing lays the fields down in
 * a fixed order and appends the tag last, computed over everything before it. Reading checks the
 * size before it touches a field and hands out a result only when every check has passed. The down
 * reader verifies the tag itself, while the up reader leaves that to a separate RelayTagValid
 * call, because the key is looked up by the user id it reads.
 */
#include "platform/online/voice_relay_wire.h"

#include <utility>

namespace online_wire {

namespace {

std::vector<uint8_t> Tagged(Writer& w, const Key& key) {
  const Key tag = HmacTag(key, w.bytes.data(), w.bytes.size());
  w.Bytes(tag.data(), tag.size());
  // A member reached through a reference is not moved implicitly, so the move is spelled out. The
  // writer gives up its buffer here and is done.
  return std::move(w.bytes);
}

}  // namespace

std::vector<uint8_t> WriteRelayUp(const RelayUp& up, const Key& key) {
  if (up.payload.size() > kRelayPayloadBytes) return {};
  Writer w;
  w.U8(up.kind);
  w.U64(up.user_id);
  w.U32(up.user_flags);
  w.U32(up.sequence);
  w.Bytes(up.session.data(), up.session.size());
  w.U32(up.to_address);
  w.U16(static_cast<uint16_t>(up.payload.size()));
  w.Bytes(up.payload.data(), up.payload.size());
  return Tagged(w, key);
}

std::vector<uint8_t> WriteRelayDown(const RelayDown& down, const Key& key) {
  if (down.payload.size() > kRelayPayloadBytes) return {};
  Writer w;
  w.U8(kRelayForwarded);
  w.U32(down.from_address);
  w.U32(down.sequence);
  w.Bytes(down.session.data(), down.session.size());
  w.U16(static_cast<uint16_t>(down.payload.size()));
  w.Bytes(down.payload.data(), down.payload.size());
  return Tagged(w, key);
}

const char* ReadRelayUp(const uint8_t* data, size_t size, RelayUp* up) {
  // This lower bound also keeps the size subtraction further down from wrapping below zero.
  if (data == nullptr || size < kRelayUpHeaderBytes + kTagBytes) return "shorter than a relay header";
  if (size > kRelayMaxDatagramBytes) return "longer than a relay datagram";
  Reader r(data, size - kTagBytes);
  RelayUp read;
  read.kind = r.U8();
  read.user_id = r.U64();
  read.user_flags = r.U32();
  read.sequence = r.U32();
  r.Bytes(read.session.data(), read.session.size());
  read.to_address = r.U32();
  const uint16_t length = r.U16();
  if (read.kind != kRelayVoice && read.kind != kRelayHello) return "an unknown kind";
  if (length > kRelayPayloadBytes) return "a payload above the bound";
  // A 20-byte payload must arrive in exactly 31 + 20 + 32 = 83 bytes, so neither spare bytes nor a
  // missing tail gets through.
  if (static_cast<size_t>(length) != size - kTagBytes - kRelayUpHeaderBytes) return "a length that is not its size";
  if (read.kind == kRelayHello && length != 0) return "a hello with a payload";
  if (read.kind == kRelayVoice && length == 0) return "a voice datagram without a payload";
  read.payload.resize(length);
  if ((length > 0 && !r.Bytes(read.payload.data(), length)) || !r.AtEnd()) return "cut short";
  if (up != nullptr) *up = std::move(read);
  return nullptr;
}

bool RelayTagValid(const uint8_t* data, size_t size, const Key& key) {
  if (data == nullptr || size < kTagBytes) return false;
  Key got;
  for (size_t i = 0; i < kTagBytes; ++i) got[i] = data[size - kTagBytes + i];
  return SameKey(HmacTag(key, data, size - kTagBytes), got);
}

const char* ReadRelayDown(const uint8_t* data, size_t size, const Key& key, RelayDown* down) {
  if (data == nullptr || size < kRelayDownHeaderBytes + kTagBytes) return "shorter than a relay header";
  if (size > kRelayDownHeaderBytes + kRelayPayloadBytes + kTagBytes) return "longer than a relay datagram";
  Reader r(data, size - kTagBytes);
  RelayDown read;
  const uint8_t kind = r.U8();
  read.from_address = r.U32();
  read.sequence = r.U32();
  r.Bytes(read.session.data(), read.session.size());
  const uint16_t length = r.U16();
  if (kind != kRelayForwarded) return "an unknown kind";
  // The size limit above already holds the payload to its bound, so agreeing with the size is
  // enough here.
  if (static_cast<size_t>(length) != size - kTagBytes - kRelayDownHeaderBytes || length == 0)
    return "a length that is not its size";
  // The tag covers the raw header and payload, and is checked before the payload is copied out.
  if (!RelayTagValid(data, size, key)) return "a wrong tag";
  read.payload.resize(length);
  if (!r.Bytes(read.payload.data(), length) || !r.AtEnd()) return "cut short";
  if (down != nullptr) *down = std::move(read);
  return nullptr;
}

}  // namespace online_wire
