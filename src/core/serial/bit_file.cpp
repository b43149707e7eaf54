/*
 * Pages a file's bits through one sector-aligned window of memory. Reserve finds the window that
 * holds the current position and calls ExchangeWindow when another one is loaded. Reading refills
 * the same storage, while writing hands the storage to a queue and continues in a window taken
 * back or newly allocated. Pump moves requests from waiting to in flight and back to waiting once
 * done, where they serve as a small cache. Close writes the current window, drains the queue and
 * then sets the file's end, in that order.
 */
#include "core/serial/bit_file.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_alloc_zeroed.h"

namespace {

// Window starts are multiples of at least 4096 bits, so this odd value matches none and the first
// Reserve after opening for reading loads a window.
constexpr uint32_t kReadSentinelStart = 65535;  // never a window start
// The cap is itself a whole number of sectors, so rounding a capped request up cannot exceed
// kMaxBytes.
constexpr size_t kMaxWindowBytes = CBitBuffer::kMaxBytes & ~size_t{CBitFile::kSectorBytes - 1};

// A request for 0 bytes gives 512, and one for 1000 gives 1024.
size_t WindowByteCount(size_t requested) {
  const size_t capped = std::min(requested, kMaxWindowBytes);
  const size_t rounded = (capped + CBitFile::kSectorBytes - 1) & ~size_t{CBitFile::kSectorBytes - 1};
  return std::max<size_t>(rounded, CBitFile::kSectorBytes);
}

constexpr uint32_t RoundToSector(uint32_t bytes) { return (bytes + 511u) & ~511u; }

uint8_t* NewClearedWindow(uint32_t bytes) {
  return static_cast<uint8_t*>(MemAllocZeroed(bytes));
}

}  // namespace

CBitFile::CBitFile(size_t window_bytes) : CBitBuffer(WindowByteCount(window_bytes)) {}

CBitFile::~CBitFile() {
  // Must run while storage_ still exists, since it writes out the current window; the base
  // destructor releases that window afterwards.
  Close();
  ReleaseRequests();
}

// Counts a partly filled last byte as whole. With 512-byte windows and a file of 5001 bits (626
// bytes), the window at bit 4096 has 114 bytes. The 64-bit sum keeps the rounding from wrapping
// near the 32-bit limit.
uint32_t CBitFile::LengthFrom(uint32_t start) const {
  const uint32_t file_bytes = static_cast<uint32_t>((uint64_t{file_size_} + 7) / 8);
  const uint32_t from = start / 8;
  if (from >= file_bytes) return 0;
  return std::min(WindowBytes(), file_bytes - from);
}

bool CBitFile::OpenForWrite(const char* name) {
  Close();
  if (storage_ == nullptr || !host_.OpenNew(name)) return false;
  mode_ = kWriting;
  SetDirectAccess(false);  // the window moves: every field is reserved
  window_start_ = 0;
  file_size_ = 0;
  position_ = 0;
  failed_ = false;
  // The window may hold bits from use as a memory buffer, which would otherwise reach the file in
  // the padding of the last sector.
  std::memset(storage_, 0, WindowBytes());
  return true;
}

bool CBitFile::OpenForRead(const char* name) {
  Close();
  if (storage_ == nullptr || !host_.OpenExisting(name)) return false;
  uint64_t bytes = 0;
  if (!host_.Size(bytes) || bytes > CBitBuffer::kMaxBytes) {
    if (bytes > CBitBuffer::kMaxBytes) {
      LOG_WARN(logcat::kCore, "bit file '%s' is too large for a bit stream (%llu bytes)", name,
               static_cast<unsigned long long>(bytes));
    }
    host_.Close();
    return false;
  }
  mode_ = kReading;
  SetDirectAccess(false);
  file_size_ = static_cast<uint32_t>(bytes * 8);
  window_start_ = kReadSentinelStart;
  position_ = 0;
  failed_ = false;
  return true;
}

bool CBitFile::Close() {
  if (!host_.IsOpen()) return true;
  bool ok = true;
  if (mode_ == kWriting) {
    // The current window is in neither request list, so it is written here directly. The queued
    // ones must follow before the flush and the final length.
    const uint32_t length = LengthFrom(window_start_);
    if (length > 0 && !host_.WriteAt(window_start_ / 8, storage_, RoundToSector(length))) failed_ = true;
    Drain();
    if (!host_.Flush()) failed_ = true;
    // The file ends after its last sector of data. Ending it after the
    // current window instead would cut off later windows when the writer
    // had stepped back.
    const uint32_t file_bytes = static_cast<uint32_t>((uint64_t{file_size_} + 7) / 8);
    if (!host_.SetEnd(RoundToSector(file_bytes))) failed_ = true;
    // Taken before failed_ is reset below, so the caller still learns of an earlier failed write.
    ok = !failed_;
  }
  ReleaseRequests();
  if (!host_.Close() && mode_ == kWriting) ok = false;
  mode_ = kClosed;
  SetDirectAccess(true);  // a memory buffer of the window's size again
  window_start_ = 0;
  file_size_ = 0;
  position_ = 0;
  failed_ = false;
  return ok;
}

bool CBitFile::SetPosition(uint32_t position) {
  if (!host_.IsOpen()) return CBitBuffer::SetPosition(position);
  if (position > file_size_) return false;
  // Moving the position transfers nothing; the window follows at the next Reserve.
  position_ = position;
  return true;
}

uint32_t CBitFile::GetSize() const { return host_.IsOpen() ? file_size_ : size_; }

// The returned offset counts from the window's start, not the file's. With a 4096-bit window,
// position 4090 and 10 bits wanted, the grant is 6 at offset 4090; the next call loads the window
// at 4096 and returns offset 0.
uint32_t CBitFile::Reserve(uint32_t wanted, uint32_t& granted) {
  if (!host_.IsOpen()) return CBitBuffer::Reserve(wanted, granted);
  const uint32_t window_bits = WindowBits();
  const uint32_t position = position_;
  const uint32_t in_window = position % window_bits;
  granted = 0;
  // Leaves before the exchange, so an empty request does not page.
  if (wanted == 0) return in_window;
  const uint32_t start = position - in_window;
  if (start != window_start_) ExchangeWindow(start);
  uint32_t grant = std::min(wanted, window_bits - in_window);
  const uint32_t in_word = position % 32;
  if (in_word + grant > 32) grant = 32 - in_word;
  // Bit positions are 32-bit: the stream ends where they would wrap.
  grant = std::min(grant, 0xFFFFFFFFu - position);
  position_ = position + grant;
  if (mode_ == kWriting && position_ > file_size_) file_size_ = position_;
  granted = grant;
  return in_window;
}

// Expects a cleared window, since bytes the file does not supply are left as they are.
void CBitFile::FillFromFile(uint8_t* window, uint32_t start) {
  const uint32_t length = LengthFrom(start);
  if (length == 0) return;
  // Sector-rounded, never more than one window; a short read at the end of
  // the file leaves the cleared bytes.
  host_.ReadAt(start / 8, window, std::min(RoundToSector(length), WindowBytes()));
}

void CBitFile::ExchangeWindow(uint32_t start) {
  if (mode_ == kReading) {
    std::memset(storage_, 0, WindowBytes());
    FillFromFile(storage_, start);
    window_start_ = start;
    return;
  }
  // The queue now owns the old storage, so storage_ must be replaced before returning. If queueing
  // frees the very window wanted next, its write has already been carried out and the file can
  // supply it.
  QueueWrite(window_start_ / 8, LengthFrom(window_start_), storage_);
  uint8_t* window = nullptr;
  if (start < file_size_) window = TakeBack(start / 8);
  if (window == nullptr) {
    window = NewClearedWindow(WindowBytes());
    if (start < file_size_) FillFromFile(window, start);
  }
  storage_ = window;
  window_start_ = start;
}

uint8_t* CBitFile::TakeBack(uint32_t offset) {
  // A window in flight is waited for; the host backend completes every write
  // when it starts, so it is already done here.
  for (std::vector<WriteRequest>* list : {&waiting_, &in_flight_}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->offset != offset) continue;
      uint8_t* storage = it->storage;
      // Erasing the request without freeing its storage passes ownership to the caller. The window
      // is queued again when it is left.
      list->erase(it);
      return storage;
    }
  }
  return nullptr;
}

void CBitFile::QueueWrite(uint32_t offset, uint32_t length, uint8_t* storage) {
  WriteRequest request;
  request.offset = offset;
  request.length = length;
  request.storage = storage;
  waiting_.push_back(request);
  Pump();
}

// Retires a finished transfer, trims the cache and starts the next write. After windows A, B, C
// and D are queued in turn, A has been freed, B and C wait as done, and D is in flight.
bool CBitFile::Pump() {
  if (!in_flight_.empty() && !in_flight_.front().done) return true;
  for (const WriteRequest& request : in_flight_) waiting_.push_back(request);
  in_flight_.clear();
  size_t done = 0;
  for (const WriteRequest& request : waiting_) done += request.done ? 1 : 0;
  // Frees from the front, oldest first, until two done requests remain. Unwritten ones are skipped
  // because they hold the sole copy of their bits.
  for (auto it = waiting_.begin(); done > 2 && it != waiting_.end();) {
    if (it->done) {
      MemFree(it->storage);
      it = waiting_.erase(it);
      --done;
    } else {
      ++it;
    }
  }
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->done) continue;
    in_flight_.push_back(*it);
    waiting_.erase(it);
    // Passes the element stored in the list, not a copy, so that the done flag set by StartWrite
    // is seen by the next Pump.
    StartWrite(in_flight_.back());
    return true;
  }
  return !in_flight_.empty();
}

void CBitFile::StartWrite(WriteRequest& request) {
  // Rounding up stays inside the storage because a window is a whole number of sectors.
  if (request.length > 0 &&
      !host_.WriteAt(request.offset, request.storage, std::min(RoundToSector(request.length), WindowBytes()))) {
    failed_ = true;
  }
  // Set after a failed write too, or Drain would not end; the failure lives on in failed_.
  request.done = true;  // the host backend completes the transfer at once
}

// Pumps until nothing is in flight or unwritten, then drops the cached windows as well.
void CBitFile::Drain() {
  for (;;) {
    const bool pending = std::any_of(waiting_.begin(), waiting_.end(), [](const WriteRequest& r) { return !r.done; });
    if (in_flight_.empty() && !pending) break;
    Pump();
  }
  ReleaseRequests();
}

void CBitFile::ReleaseRequests() {
  for (WriteRequest& request : waiting_) MemFree(request.storage);
  for (WriteRequest& request : in_flight_) MemFree(request.storage);
  waiting_.clear();
  in_flight_.clear();
}
