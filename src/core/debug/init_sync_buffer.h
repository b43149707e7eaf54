#pragma once
// A determinism check for level initialisation. While recording, subsystems
// hand it the bytes their initialisation produced; while verifying, they hand
// the same bytes again and the buffer compares them with the recording and
// reports the first difference. Reports are logged and kept for inspection;
// nothing stops. Callbacks registered with it run on demand.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"

class CInitSyncBuffer {
 public:
  enum Mode : uint32_t { kRecording = 0, kVerifying = 1 };
  using Callback = void (*)();

  static CInitSyncBuffer& Get();

  // Positions and mode 0, both flags clear, recording and callbacks dropped.
  void Reset();
  // Enables the buffer. Recording remembers the callback count; verifying
  // removes the callbacks added since (newest first) down to that count.
  void BeginLevel();
  // Appends `callback` unless it is already registered.
  void AddCallback(Callback callback);
  // When enabled and not already running: calls every callback in order.
  void RunCallbacks();
  // While enabled: records `count` bytes, or verifies them against the
  // recording.
  void Data(const void* bytes, uint32_t count);
  void ClearCallbacks();

  Mode GetMode() const { return mode_; }
  void SetMode(Mode mode) { mode_ = mode; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  uint32_t WritePosition() const { return write_position_; }
  uint32_t ReadPosition() const { return read_position_; }
  size_t CallbackCount() const { return callbacks_.size(); }

  // Reports since the last Reset, and the text of the latest one.
  uint32_t ReportCount() const { return report_count_; }
  const char* LastReport() const { return last_report_.Text(); }

 private:
  CInitSyncBuffer() = default;
  void Report(const char* reason);

  // The recording and the callbacks live in the runtime heap, since the
  // buffer outlives every engine-heap reset.
  std::vector<uint8_t> data_;
  uint32_t write_position_ = 0;
  uint32_t read_position_ = 0;
  Mode mode_ = kRecording;
  std::vector<Callback> callbacks_;
  uint32_t remembered_callback_count_ = 0;
  bool running_ = false;
  bool enabled_ = false;
  uint32_t report_count_ = 0;
  CFixedString<256> last_report_;
};
