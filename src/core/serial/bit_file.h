#pragma once
// A bit stream whose bits live in a file, paged through a window of memory.
//
// The window is the buffer's storage and its size in bits is the buffer's
// size; its byte size is a whole number of 512-byte sectors. Every transfer is
// rounded up to whole sectors. Writing hands a left window to a write queue
// and goes on in a fresh one; the two most recently written windows stay in
// memory, so a writer that steps back into one of them takes it back without
// reading the file. A closed stream's file is a whole number of sectors long.
//
// With no file open the stream is exactly a memory buffer of the window's
// size. In read mode bits beyond the end of the file read as 0 and the
// position keeps advancing; SetPosition refuses a position beyond the file.
//
// The file access goes through CBitFileHost (host paths for now).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/bit_file_host.h"

class CBitFile : public CBitBuffer {
 public:
  static constexpr uint32_t kSectorBytes = 512;
  enum Mode : uint32_t { kClosed = 0, kReading = 1, kWriting = 2 };

  // A closed stream with a cleared window of `window_bytes` (rounded up to
  // whole sectors, at least one).
  explicit CBitFile(size_t window_bytes);
  ~CBitFile() override;

  // Creates the file anew for writing; false (stream closed) when refused.
  bool OpenForWrite(const char* name);
  // Opens an existing file for reading; false (stream closed) when refused or
  // when the file is too large for 32-bit bit positions.
  bool OpenForRead(const char* name);
  // Writes out and closes an open file. False when any write of this file
  // failed (the file is then incomplete); true for a closed stream. The
  // position goes back to 0.
  bool Close();

  bool SetPosition(uint32_t position) override;
  uint32_t GetSize() const override;
  uint32_t Reserve(uint32_t wanted, uint32_t& granted) override;

  Mode GetMode() const { return mode_; }
  // True once a transfer of the open file has failed.
  bool Failed() const { return failed_; }

 private:
  struct WriteRequest {
    bool done = false;
    uint32_t offset = 0;  // bytes
    uint32_t length = 0;  // bytes
    uint8_t* storage = nullptr;
  };

  uint32_t WindowBits() const { return size_; }
  uint32_t WindowBytes() const { return size_ / 8; }
  // Bytes of the file from the window at bit `start`, at most one window.
  uint32_t LengthFrom(uint32_t start) const;
  void ExchangeWindow(uint32_t start);
  void FillFromFile(uint8_t* window, uint32_t start);
  uint8_t* TakeBack(uint32_t offset);
  void QueueWrite(uint32_t offset, uint32_t length, uint8_t* storage);
  bool Pump();
  void StartWrite(WriteRequest& request);
  void Drain();
  void ReleaseRequests();

  Mode mode_ = kClosed;
  uint32_t window_start_ = 0;  // bit position of the loaded window
  uint32_t file_size_ = 0;     // bits
  bool failed_ = false;
  CBitFileHost host_;
  std::vector<WriteRequest> waiting_;    // waiting or done
  std::vector<WriteRequest> in_flight_;  // at most one
};
