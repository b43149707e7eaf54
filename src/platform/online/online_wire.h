#pragma once
// The online service's wire: the frames the game's online library and the
// service program exchange over TCP on loopback.
//
// A frame is u32 length (of what follows, at most 64 KiB), u16 kind, u32
// sequence, the payload and a 32-byte HMAC-SHA256 tag over kind, sequence
// and payload. The logon frames (hello, challenge, proof) are tagged under
// an empty key: they only carry nonces and the proof. Every frame after the
// logon is tagged under the session key both sides derive from the
// account's secret and the two nonces, and each side's sequence numbers
// rise, so a replayed or forged frame is refused. All numbers are
// little-endian; texts are a u8 length and that many bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace online_wire {

inline constexpr size_t kMaxFrameBytes = 64 * 1024;
inline constexpr size_t kTagBytes = 32;
inline constexpr size_t kHeaderBytes = 4 + 2 + 4;
inline constexpr size_t kNonceBytes = 16;
inline constexpr size_t kSecretBytes = 32;
inline constexpr size_t kMaxNameBytes = 15;

using Key = std::array<uint8_t, 32>;
using Nonce = std::array<uint8_t, kNonceBytes>;

// The frame kinds. A reply's kind is its request's kind | kReplyBit; its
// payload begins with the request's sequence and a status (0, or a negative
// code as in the online library).
enum Kind : uint16_t {
  kHello = 1,          // name, client nonce
  kChallenge = 2,      // service nonce
  kProof = 3,          // HMAC(secret, "logon" nonces name)
  kWelcome = 4,        // user id, user flags, name (under the session key)
  kRefused = 5,        // code (under an empty key; ends the connection)
  kSetPresence = 10,   // flags, session id, host address, host port
  kGetFriends = 11,    // ()
  kFriendRequest = 12, // user id, flags
  kRemoveFriend = 13,  // user id
  kAnswerFriend = 14,  // user id, answer
  kInvite = 15,        // user id, session id
  kRevokeInvite = 16,  // user id (0: every invitation), session id
  kAnswerInvite = 17,  // user id, answer
  kFindSession = 18,   // session id -> host address, host port
  kNotify = 19,        // (service -> client) the friend list changed
  kGetMessages = 20,   // () -> u16 count, the summaries (newest first)
  kSendMessage = 21,   // u8 type, recipient user id, flags, u32 message flags, the properties
  kMessageDetails = 22, // u32 message id -> the properties (the voice's data left to download)
  kDownloadVoice = 23, // u32 message id -> u32 size, the voice's bytes
  kGetMutes = 24,      // () -> u16 count, {user id, flags}
  kSetMute = 25,       // user id, flags, u8 on
  kFeedback = 26,      // user id, flags, u32 kind
  kMessagesChanged = 27, // (service -> client) a message came or was read
  kReplyBit = 0x8000,
};

// The service's codes, as the online library reports them.
inline constexpr int32_t kCodeNoSuchUser = static_cast<int32_t>(0x80151201u);
inline constexpr int32_t kCodeRefused = static_cast<int32_t>(0x80151202u);
inline constexpr int32_t kCodeNotFound = static_cast<int32_t>(0x80151203u);
inline constexpr int32_t kCodeBadLogon = static_cast<int32_t>(0x80151006u);
inline constexpr int32_t kCodeKicked = static_cast<int32_t>(0x80151209u);

// A friend as the service lists it.
struct Friend {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  std::string name;
  uint32_t state = 0;
  std::array<uint8_t, 8> session_id{};
  uint32_t title_id = 0;
  uint32_t host_address = 0;
  uint16_t host_port = 0;
};

// Message types and the property ids a message carries.
inline constexpr uint8_t kMessagePlain = 1;
inline constexpr uint8_t kMessageFriendRequest = 2;
inline constexpr uint8_t kMessageInvite = 3;
inline constexpr uint16_t kPropertyText = 0x06C4;     // wide text with its terminator, at most 256 characters
inline constexpr uint16_t kPropertyValue = 0x04C5;    // u32
inline constexpr uint16_t kPropertyVoice = 0x09C1;    // the voice attachment, at most kMaxVoiceBytes
inline constexpr uint16_t kPropertyVoiceCount = 0x03C2;  // u16 1
inline constexpr uint16_t kPropertyVoiceLength = 0x04C3; // u32 ms
inline constexpr uint16_t kPropertySession = 0x0581;  // 8 bytes
inline constexpr uint32_t kMaxVoiceBytes = 18842;
inline constexpr uint32_t kMaxTextChars = 256;
inline constexpr uint32_t kMaxProperties = 8;
inline constexpr uint32_t kMaxSummaries = 125;
inline constexpr uint32_t kMaxMutes = 250;
// The message flag of a voice attachment.
inline constexpr uint32_t kMessageHasVoice = 1u << 2;

// A message as the service lists it. The sender's name is 16 raw bytes,
// not always terminated.
struct Summary {
  uint32_t message_id = 0;
  uint64_t sender_id = 0;
  uint32_t sender_flags = 0;
  uint8_t type = 0;
  uint64_t sent_time = 0;  // 100 ns since 1601-01-01 UTC
  uint32_t flags = 0;
  uint32_t title_id = 0;
  uint16_t details_size = 0;
  std::array<uint8_t, 16> sender_name{};
};
inline constexpr size_t kSummaryBytes = 4 + 8 + 4 + 1 + 8 + 4 + 4 + 2 + 16;

// One property of a message: u16 id, u32 size, u8 inline and, when
// inline, the size's bytes (a voice in a listing is not inline: it is
// downloaded on its own).
struct Property {
  uint16_t id = 0;
  uint32_t size = 0;
  bool inline_data = true;
  std::vector<uint8_t> data;
};

struct MuteEntry {
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
};

// Little-endian writing of a payload.
class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Bytes(const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
  // A text of at most 255 bytes (longer texts are cut).
  void Text(const std::string& text);
  std::vector<uint8_t> bytes;
};

// Bounded reading of a payload: any read past the end fails and leaves the
// reader failed; the values read then are 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  bool Bytes(uint8_t* out, size_t size);
  std::string Text();
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == size_; }

 private:
  bool Take(size_t size);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

void WriteFriend(Writer& w, const Friend& f);
bool ReadFriend(Reader& r, Friend& f);
void WriteSummary(Writer& w, const Summary& s);
bool ReadSummary(Reader& r, Summary& s);
void WriteProperty(Writer& w, const Property& p);
// False when the record is cut short or an inline size passes
// kMaxVoiceBytes + 8 (no property is larger).
bool ReadProperty(Reader& r, Property& p);
// The reasons a message's properties are refused, or nullptr: an unknown
// id, a size wrong for its id, a text that is not terminated within 256
// characters, a voice above kMaxVoiceBytes, an id given twice.
const char* CheckProperties(const std::vector<Property>& properties);

struct Frame {
  uint16_t kind = 0;
  uint32_t sequence = 0;
  std::vector<uint8_t> payload;
};

// Appends one frame, tagged under `key` (nullptr: the empty key).
void AppendFrame(std::vector<uint8_t>& out, const Frame& frame, const Key* key);

enum class ReadResult { kFrame, kNeedMore, kMalformed, kOversized, kBadTag };
const char* ReadResultName(ReadResult result);

// Takes one frame off the front of `buffer` when a whole one is there and
// its tag checks under `key` (nullptr: the empty key). A frame whose length
// is too small or above the limit is refused before its bytes arrive; a
// frame with a wrong tag is taken off and refused.
ReadResult TakeFrame(std::vector<uint8_t>& buffer, const Key* key, Frame& frame);

// The logon proof and the session key, both from the account's secret.
Key LogonProof(const Key& secret, const Nonce& client, const Nonce& service, const std::string& name);
Key SessionKey(const Key& secret, const Nonce& client, const Nonce& service);
bool SameKey(const Key& a, const Key& b);  // in constant time
// HMAC-SHA256 of `size` bytes under `key`.
Key HmacTag(const Key& key, const uint8_t* data, size_t size);

}  // namespace online_wire
