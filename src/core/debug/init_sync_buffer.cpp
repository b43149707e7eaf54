/*
 * Records the bytes that level initialisation produces, then compares a second run with them chunk
 * by chunk. Reset empties everything and disables the buffer, so Data and RunCallbacks do nothing
 * until BeginLevel or SetEnabled enables it. The mode chosen with SetMode decides whether Data
 * appends or compares, and differences go through Report, which lets the caller carry on.
 */
#include "core/debug/init_sync_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"

CInitSyncBuffer& CInitSyncBuffer::Get() {
  static CInitSyncBuffer instance;
  return instance;
}

void CInitSyncBuffer::Reset() {
  data_.clear();
  write_position_ = 0;
  read_position_ = 0;
  mode_ = kRecording;
  enabled_ = false;
  running_ = false;
  callbacks_.clear();
  remembered_callback_count_ = 0;
  report_count_ = 0;
  last_report_.Clear();
}

// With 3 callbacks remembered and 5 registered, a verifying start drops the newest 2.
void CInitSyncBuffer::BeginLevel() {
  enabled_ = true;
  if (mode_ == kRecording) {
    remembered_callback_count_ = static_cast<uint32_t>(callbacks_.size());
    return;
  }
  while (callbacks_.size() > remembered_callback_count_) callbacks_.pop_back();
}

void CInitSyncBuffer::AddCallback(Callback callback) {
  if (callback == nullptr) return;
  if (std::find(callbacks_.begin(), callbacks_.end(), callback) != callbacks_.end()) return;
  callbacks_.push_back(callback);
}

void CInitSyncBuffer::RunCallbacks() {
  // The running flag makes a nested call from inside a callback return at once instead of
  // recursing.
  if (!enabled_ || running_) return;
  running_ = true;
  // By index: a callback may register another, which then runs too.
  for (size_t i = 0; i < callbacks_.size(); ++i) callbacks_[i]();
  running_ = false;
}

void CInitSyncBuffer::Data(const void* bytes, uint32_t count) {
  if (!enabled_ || count == 0 || bytes == nullptr) return;
  if (mode_ == kRecording) {
    // The recording grows as needed, up to what a 32-bit position can count.
    if (uint64_t{write_position_} + count > 0xFFFFFFFFu) {
      Report("Recording too large for the sync buffer");
      return;
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    data_.resize(write_position_);
    data_.insert(data_.end(), first, first + count);
    write_position_ += count;
    return;
  }
  if (uint64_t{read_position_} + count > write_position_) {
    Report("Trying to read too much from the sync buffer");
    // At the end of the recording, a further non-empty chunk fails the same check instead of being
    // compared at a wrong offset.
    read_position_ = write_position_;
    return;
  }
  const bool same = std::memcmp(data_.data() + read_position_, bytes, count) == 0;
  // Advances on a mismatch too, so the next chunk is still compared with its own bytes.
  read_position_ += count;
  if (!same) Report("Init data out of sync");
}

void CInitSyncBuffer::ClearCallbacks() { callbacks_.clear(); }

void CInitSyncBuffer::Report(const char* reason) {
  last_report_.Format("Init out of sync!!\n\n%s", reason);
  ++report_count_;
  LOG_WARN(logcat::kCore, "%s", last_report_.Text());
}
