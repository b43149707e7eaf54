/*
 * Turns the values exchanged with the service into little-endian bytes and back, and wraps
 * payloads in tagged frames. Writer appends to a growing vector; Reader walks a bounded buffer and
 * remembers its first failure, so a record can be read field by field and checked once at the end.
 * AppendFrame and TakeFrame mirror each other and must agree on which bytes the tag covers. The
 * two logon derivations use the same HMAC, under the account's secret.
 */
#include "platform/online/online_wire.h"

#include <nettle/hmac.h>

#include <cstring>

namespace online_wire {

// Low byte first: 0x1234 goes out as 34 12. The wider writers build on this one and keep the
// order.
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
  // The length has to fit its single byte. The cut counts bytes, so it can fall inside a
  // multi-byte character.
  const size_t size = text.size() < 255 ? text.size() : 255;
  U8(static_cast<uint8_t>(size));
  Bytes(reinterpret_cast<const uint8_t*>(text.data()), size);
}

bool Reader::Take(size_t size) {
  // Comparing with what is left, rather than adding to the position, cannot wrap on a huge size.
  // Take does not advance; its callers do so after reading.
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
  // The low half is read in its own statement because the operands of | have no fixed order of
  // evaluation.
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
    // The output is zeroed on failure, so a caller that ignores the result does not see stale
    // bytes.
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
  // The length byte allows 255, so the name's own limit of 15 is tested here. The other fields
  // rely on the single ok() at the end; on failure the record may be partly filled.
  if (f.name.size() > kMaxNameBytes) return false;
  f.state = r.U32();
  r.Bytes(f.session_id.data(), f.session_id.size());
  f.title_id = r.U32();
  f.host_address = r.U32();
  f.host_port = r.U16();
  return r.ok();
}

void WriteSummary(Writer& w, const Summary& s) {
  w.U32(s.message_id);
  w.U64(s.sender_id);
  w.U32(s.sender_flags);
  w.U8(s.type);
  w.U64(s.sent_time);
  w.U32(s.flags);
  w.U32(s.title_id);
  w.U16(s.details_size);
  // The name has no length of its own: 16 bytes are always written, which keeps a summary at 51
  // bytes.
  w.Bytes(s.sender_name.data(), s.sender_name.size());
}

bool ReadSummary(Reader& r, Summary& s) {
  s.message_id = r.U32();
  s.sender_id = r.U64();
  s.sender_flags = r.U32();
  s.type = r.U8();
  s.sent_time = r.U64();
  s.flags = r.U32();
  s.title_id = r.U32();
  s.details_size = r.U16();
  return r.Bytes(s.sender_name.data(), s.sender_name.size()) && r.ok();
}

void WriteProperty(Writer& w, const Property& p) {
  w.U16(p.id);
  // The size is written even when the data is not, telling the reader how much there is to
  // download. For inline data it must equal the byte count, as CheckProperties tests.
  w.U32(p.size);
  w.U8(p.inline_data ? 1 : 0);
  if (p.inline_data) w.Bytes(p.data.data(), p.data.size());
}

bool ReadProperty(Reader& r, Property& p) {
  p.id = r.U16();
  p.size = r.U32();
  const uint8_t inline_data = r.U8();
  // The size is bounded before the resize below, so a corrupt one cannot ask for a huge
  // allocation.
  if (!r.ok() || inline_data > 1 || p.size > kMaxVoiceBytes + 8) return false;
  p.inline_data = inline_data == 1;
  p.data.clear();
  if (!p.inline_data) return true;
  p.data.resize(p.size);
  return r.Bytes(p.data.data(), p.size);
}

const char* CheckProperties(const std::vector<Property>& properties) {
  if (properties.size() > kMaxProperties) return "too many properties";
  for (size_t i = 0; i < properties.size(); ++i) {
    const Property& p = properties[i];
    for (size_t k = 0; k < i; ++k)
      if (properties[k].id == p.id) return "a property given twice";
    // Must come before the switch: the text case indexes the data by the stated size.
    if (p.inline_data && p.data.size() != p.size) return "a property's size is not its data's";
    switch (p.id) {
      case kPropertyText: {
        // Sizes are in bytes of two-byte characters: 2 is a lone terminator, 512 the most. Only
        // the last character is tested for zero.
        if (p.size < 2 || p.size % 2 != 0 || p.size > kMaxTextChars * 2) return "a text of a wrong size";
        if (p.inline_data && (p.data[p.size - 2] != 0 || p.data[p.size - 1] != 0)) return "an unterminated text";
        break;
      }
      case kPropertyValue:
      case kPropertyVoiceLength:
        if (p.size != 4) return "a number of a wrong size";
        break;
      case kPropertyVoiceCount:
        if (p.size != 2) return "a number of a wrong size";
        break;
      case kPropertySession:
        if (p.size != 8) return "a session id of a wrong size";
        break;
      case kPropertyVoice:
        if (p.size == 0 || p.size > kMaxVoiceBytes) return "a voice attachment above 18842 bytes";
        break;
      default: return "an unknown property";
    }
  }
  return nullptr;
}

namespace {
// Key serves as the tag's type too, both being 32 bytes.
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
  // Each byte is widened first: a top byte of 0x80 or more shifted by 24 as an int would reach the
  // sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

void AppendFrame(std::vector<uint8_t>& out, const Frame& frame, const Key* key) {
  Writer w;
  // The length leaves out its own 4 bytes: a 10-byte payload gives 48, and 52 bytes on the wire.
  w.U32(static_cast<uint32_t>(2 + 4 + frame.payload.size() + kTagBytes));
  w.U16(frame.kind);
  w.U32(frame.sequence);
  w.Bytes(frame.payload.data(), frame.payload.size());
  // Skips the length field and runs before the tag is appended; TakeFrame checks the same span.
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

// The buffer shrinks only on kFrame and kBadTag; after kOversized or kMalformed the same bytes
// would give the same answer again. `frame` is written only on kFrame, and its sequence is handed
// over without a check that it rises.
ReadResult TakeFrame(std::vector<uint8_t>& buffer, const Key* key, Frame& frame) {
  if (buffer.size() < 4) return ReadResult::kNeedMore;
  const uint32_t length = Load32(buffer.data());
  if (length > kMaxFrameBytes) return ReadResult::kOversized;
  // At least 38 bytes, so the subtraction below cannot wrap and the kind and sequence are always
  // there.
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
  // Comes last because `body` points into this buffer; the payload has been copied out by now.
  buffer.erase(buffer.begin(), buffer.begin() + 4 + length);
  return good ? ReadResult::kFrame : ReadResult::kBadTag;
}

Key LogonProof(const Key& secret, const Nonce& client, const Nonce& service, const std::string& name) {
  Writer w;
  // The leading word keeps the proof apart from SessionKey's result, which uses the same secret
  // and nonces. Both sides must pass the nonces in the same order.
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

Key HmacTag(const Key& key, const uint8_t* data, size_t size) { return Tag(&key, data, size); }

bool SameKey(const Key& a, const Key& b) {
  uint8_t diff = 0;
  // Differences are gathered over all bytes with no early exit, so the time taken does not tell
  // where two keys part.
  for (size_t i = 0; i < a.size(); ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace online_wire
