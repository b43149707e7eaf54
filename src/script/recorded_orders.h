#pragma once
// The player orders the AI triggers look at: the apply step of the game
// messages hands each order message of kinds 1, 2, 3, 8, 30, 34 and 35 to
// RecordOrderMessage, so every console records the same orders at the same
// turn, and the script frame ages them once per frame. A record stays
// visible for the frame it was recorded in and the six frames after it.
// Nothing is recorded while the level has no AI trigger.
#include <cstddef>
#include <cstdint>
#include <deque>

struct RecordedOrder {
  static constexpr size_t kBytes = 256;
  uint8_t bytes[kBytes] = {};
  // The bytes the message gave (at most kBytes); the rest read as 0.
  uint32_t length = 0;
  int32_t age = 0;
  // Little-endian field reads within the record's bytes; 0 past them.
  uint8_t U8(size_t offset) const { return offset < length ? bytes[offset] : 0; }
  uint32_t U32(size_t offset) const;
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
};

class CRecordedOrders {
 public:
  // At most this many records are kept; the oldest goes first.
  static constexpr size_t kMaxRecords = 256;
  static constexpr int32_t kMaxAge = 5;

  static CRecordedOrders& Get();
  // Whether orders are recorded (the level has an AI trigger).
  bool Enabled() const { return enabled_ != 0; }
  void Enable() { enabled_ = 1; }
  // Order messages of the seven recorded kinds; others are not kept.
  static bool IsRecordedKind(int kind);
  void Record(const uint8_t* message, size_t length);
  // Records older than five agings go; the others grow one older.
  void Age();
  // The level's end: off, nothing recorded.
  void Reset();
  const std::deque<RecordedOrder>& Records() const { return records_; }

 private:
  std::deque<RecordedOrder> records_;
  uint8_t enabled_ = 0;
};

// The names the game message and script frames call.
inline void RecordOrderMessage(const uint8_t* message, size_t length) {
  CRecordedOrders::Get().Record(message, length);
}
inline void AgeRecordedOrders() { CRecordedOrders::Get().Age(); }
