/*
 * Copies player order messages into a bounded queue, oldest first, for triggers to read. Record
 * and Age do nothing until Enable is called, and again after Reset.
 */
#include "script/recorded_orders.h"

#include <algorithm>
#include <cstring>

uint32_t RecordedOrder::U32(size_t offset) const {
  // The first test keeps the unsigned subtraction from wrapping. With length 10, offset 6 still
  // reads four bytes and 7 gives 0.
  if (offset > length || length - offset < 4) return 0;
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

CRecordedOrders& CRecordedOrders::Get() {
  static CRecordedOrders orders;
  return orders;
}

bool CRecordedOrders::IsRecordedKind(int kind) {
  return kind == 1 || kind == 2 || kind == 3 || kind == 8 || kind == 30 || kind == 34 || kind == 35;
}

void CRecordedOrders::Record(const uint8_t* message, size_t length) {
  if (enabled_ == 0 || message == nullptr || length == 0 || !IsRecordedKind(message[0])) return;
  if (records_.size() >= kMaxRecords) records_.pop_front();
  RecordedOrder& record = records_.emplace_back();
  record.length = static_cast<uint32_t>(std::min(length, RecordedOrder::kBytes));
  std::memcpy(record.bytes, message, record.length);
  record.age = 0;
}

void CRecordedOrders::Age() {
  if (enabled_ == 0) return;
  // Removal precedes the increment, so a record of age 5 becomes 6 and stays readable until the
  // next call.
  std::erase_if(records_, [](const RecordedOrder& record) { return record.age > kMaxAge; });
  for (RecordedOrder& record : records_) ++record.age;
}

void CRecordedOrders::Reset() {
  records_.clear();
  enabled_ = 0;
}
