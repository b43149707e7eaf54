/*
 * Writes matchmaking sessions, attributes and statistics values to the wire and reads them back.
 * The readers take the fields in the order the writers put them, so the two sides must change
 * together. Writers cut long texts and lists down to the limits, while readers refuse a count
 * above them and return false, which may leave the target partly filled. A caller must therefore
 * drop the target after a false return.
 */
#include "platform/online/match_wire.h"

namespace online_wire {

uint32_t StatTypeOf(uint16_t id) {
  if (id == kStatName) return kStatText;
  // Ids 7 to 14 and the rating are 64-bit; an id such as 6 or the rank falls through to 32-bit.
  if (id == kStatRating || (id >= 7 && id <= 14)) return kStat64;
  return kStat32;
}

const Attribute* SessionRecord::Find(uint32_t id) const {
  for (const Attribute& a : attributes)
    if (a.id == id) return &a;
  return nullptr;
}

namespace {
void WriteWide(Writer& w, const std::u16string& text, uint32_t limit) {
  // Cut here because ReadWide refuses a count above the limit: an attribute text of 40 units goes
  // out as its first 32.
  const size_t n = text.size() < limit ? text.size() : limit;
  w.U8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) w.U16(static_cast<uint16_t>(text[i]));
}
bool ReadWide(Reader& r, std::u16string& text, uint32_t limit) {
  const uint8_t n = r.U8();
  if (!r.ok() || n > limit) return false;
  text.clear();
  for (uint8_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(r.U16()));
  return r.ok();
}
}  // namespace

void WriteAttribute(Writer& w, const Attribute& a) {
  w.U32(a.id);
  w.U8(a.is_text ? 1 : 0);
  if (a.is_text)
    WriteWide(w, a.text, kMaxAttributeChars);
  else
    w.U64(a.value);
}

bool ReadAttribute(Reader& r, Attribute& a) {
  a.id = r.U32();
  const uint8_t type = r.U8();
  // Another type byte is refused, since the form of the value after it would be unknown.
  if (!r.ok() || type > 1) return false;
  a.is_text = type == 1;
  a.value = 0;
  a.text.clear();
  if (a.is_text) return ReadWide(r, a.text, kMaxAttributeChars);
  a.value = r.U64();
  return r.ok();
}

void WriteSessionRecord(Writer& w, const SessionRecord& s, bool with_ids) {
  if (with_ids) {
    w.Bytes(s.session_id.data(), s.session_id.size());
    w.Bytes(s.key.data(), s.key.size());
  }
  w.Bytes(s.host.data(), s.host.size());
  for (uint32_t c : s.counts) w.U32(c);
  const size_t n = s.attributes.size() < kSessionAttributes ? s.attributes.size() : kSessionAttributes;
  w.U8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) WriteAttribute(w, s.attributes[i]);
  const size_t q = s.quality.size() < kMaxQualityReply ? s.quality.size() : kMaxQualityReply;
  w.U8(static_cast<uint8_t>(q));
  w.Bytes(s.quality.data(), q);
}

bool ReadSessionRecord(Reader& r, SessionRecord& s, bool with_ids) {
  s = SessionRecord{};
  if (with_ids && (!r.Bytes(s.session_id.data(), s.session_id.size()) || !r.Bytes(s.key.data(), s.key.size())))
    return false;
  if (!r.Bytes(s.host.data(), s.host.size())) return false;
  // A record cut short here is caught by the r.ok() test after the attribute count.
  for (uint32_t& c : s.counts) c = r.U32();
  const uint8_t n = r.U8();
  if (!r.ok() || n > kSessionAttributes) return false;
  s.attributes.resize(n);
  for (Attribute& a : s.attributes)
    if (!ReadAttribute(r, a)) return false;
  const uint8_t q = r.U8();
  if (!r.ok() || q > kMaxQualityReply) return false;
  s.quality.resize(q);
  // An empty quality reply is valid and ends the record without another read.
  return q == 0 || r.Bytes(s.quality.data(), q);
}

void WriteStatValue(Writer& w, const StatValue& v) {
  w.U16(v.id);
  w.U8(static_cast<uint8_t>(v.type));
  if (v.type == kStatText)
    WriteWide(w, v.text, kMaxStatNameChars);
  else if (v.type == kStat64)
    w.U64(v.value);
  else
    w.U32(static_cast<uint32_t>(v.value));
}

bool ReadStatValue(Reader& r, StatValue& v) {
  v.id = r.U16();
  v.type = r.U8();
  v.value = 0;
  v.text.clear();
  if (!r.ok()) return false;
  switch (v.type) {
    case kStat32: v.value = r.U32(); return r.ok();
    case kStat64: v.value = r.U64(); return r.ok();
    case kStatText: return ReadWide(r, v.text, kMaxStatNameChars);
    default: return false;
  }
}

bool ReadStatRow(Reader& r, std::vector<StatValue>& row) {
  row.assign(kStatValues, StatValue{});
  // Values are checked by place: place 6 must hold id 6 as 32-bit, place 7 id 7 as 64-bit and
  // place 15 the name as text. Callers can then index a row without searching it.
  for (uint32_t i = 0; i < kStatValues; ++i)
    if (!ReadStatValue(r, row[i]) || row[i].id != kStatIds[i] || row[i].type != StatTypeOf(row[i].id)) return false;
  return true;
}

}  // namespace online_wire
