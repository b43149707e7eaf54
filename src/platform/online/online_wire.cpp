#include "platform/online/online_wire.h"

#include <nettle/hmac.h>

#include <cstring>

namespace online_wire {

void Writer::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}
void Writer::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}
void Writer::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}
void Writer::Text(const std::string& text) {
  const size_t size = text.size() < 255 ? text.size() : 255;
  U8(static_cast<uint8_t>(size));
  Bytes(reinterpret_cast<const uint8_t*>(text.data()), size);
}

bool Reader::Take(size_t size) {
  if (!ok_ || size > size_ - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}
uint8_t Reader::U8() {
  if (!Take(1)) return 0;
  return data_[pos_++];
}
uint16_t Reader::U16() {
  const uint16_t lo = U8();
  return static_cast<uint16_t>(lo | (U8() << 8));
}
uint32_t Reader::U32() {
  const uint32_t lo = U16();
  return lo | (static_cast<uint32_t>(U16()) << 16);
}
uint64_t Reader::U64() {
  const uint64_t lo = U32();
  return lo | (static_cast<uint64_t>(U32()) << 32);
}
bool Reader::Bytes(uint8_t* out, size_t size) {
  if (!Take(size)) {
    std::memset(out, 0, size);
    return false;
  }
  std::memcpy(out, data_ + pos_, size);
  pos_ += size;
  return true;
}
std::string Reader::Text() {
  const size_t size = U8();
  if (!Take(size)) return {};
  std::string text(reinterpret_cast<const char*>(data_ + pos_), size);
  pos_ += size;
  return text;
}

void WriteFriend(Writer& w, const Friend& f) {
  w.U64(f.user_id);
  w.U32(f.user_flags);
  w.Text(f.name);
  w.U32(f.state);
  w.Bytes(f.session_id.data(), f.session_id.size());
  w.U32(f.title_id);
  w.U32(f.host_address);
  w.U16(f.host_port);
}

bool ReadFriend(Reader& r, Friend& f) {
  f.user_id = r.U64();
  f.user_flags = r.U32();
  f.name = r.Text();
  if (f.name.size() > kMaxNameBytes) return false;
  f.state = r.U32();
  r.Bytes(f.session_id.data(), f.session_id.size());
  f.title_id = r.U32();
  f.host_address = r.U32();
  f.host_port = r.U16();
  return r.ok();
}

namespace {
Key Tag(const Key* key, const uint8_t* data, size_t size) {
  hmac_sha256_ctx ctx;
  if (key != nullptr)
    hmac_sha256_set_key(&ctx, key->size(), key->data());
  else
    hmac_sha256_set_key(&ctx, 0, reinterpret_cast<const uint8_t*>(""));
  hmac_sha256_update(&ctx, size, data);
  Key tag;
  hmac_sha256_digest(&ctx, tag.size(), tag.data());
  return tag;
}

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

void AppendFrame(std::vector<uint8_t>& out, const Frame& frame, const Key* key) {
  Writer w;
  w.U32(static_cast<uint32_t>(2 + 4 + frame.payload.size() + kTagBytes));
  w.U16(frame.kind);
  w.U32(frame.sequence);
  w.Bytes(frame.payload.data(), frame.payload.size());
  const Key tag = Tag(key, w.bytes.data() + 4, w.bytes.size() - 4);
  w.Bytes(tag.data(), tag.size());
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}

const char* ReadResultName(ReadResult result) {
  switch (result) {
    case ReadResult::kFrame: return "frame";
    case ReadResult::kNeedMore: return "incomplete";
    case ReadResult::kMalformed: return "malformed frame";
    case ReadResult::kOversized: return "oversized frame";
    case ReadResult::kBadTag: return "unsigned or wrongly signed frame";
  }
  return "?";
}

ReadResult TakeFrame(std::vector<uint8_t>& buffer, const Key* key, Frame& frame) {
  if (buffer.size() < 4) return ReadResult::kNeedMore;
  const uint32_t length = Load32(buffer.data());
  if (length > kMaxFrameBytes) return ReadResult::kOversized;
  if (length < 2 + 4 + kTagBytes) return ReadResult::kMalformed;
  if (buffer.size() - 4 < length) return ReadResult::kNeedMore;
  const uint8_t* body = buffer.data() + 4;
  const size_t signed_size = length - kTagBytes;
  const Key tag = Tag(key, body, signed_size);
  Key got;
  std::memcpy(got.data(), body + signed_size, kTagBytes);
  const bool good = SameKey(tag, got);
  if (good) {
    frame.kind = static_cast<uint16_t>(body[0] | (body[1] << 8));
    frame.sequence = Load32(body + 2);
    frame.payload.assign(body + 6, body + signed_size);
  }
  buffer.erase(buffer.begin(), buffer.begin() + 4 + length);
  return good ? ReadResult::kFrame : ReadResult::kBadTag;
}

Key LogonProof(const Key& secret, const Nonce& client, const Nonce& service, const std::string& name) {
  Writer w;
  w.Bytes(reinterpret_cast<const uint8_t*>("logon"), 5);
  w.Bytes(client.data(), client.size());
  w.Bytes(service.data(), service.size());
  w.Text(name);
  return Tag(&secret, w.bytes.data(), w.bytes.size());
}

Key SessionKey(const Key& secret, const Nonce& client, const Nonce& service) {
  Writer w;
  w.Bytes(reinterpret_cast<const uint8_t*>("session"), 7);
  w.Bytes(client.data(), client.size());
  w.Bytes(service.data(), service.size());
  return Tag(&secret, w.bytes.data(), w.bytes.size());
}

bool SameKey(const Key& a, const Key& b) {
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace online_wire
