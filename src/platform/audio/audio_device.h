#pragma once
// The audio engine as the sound system sees it: every operation the system
// makes of the platform, and no more. Positions and directions arrive already
// in the platform's axes (the sound system swaps them in one place).
// Identifiers are the engine's own; 0 is none.
//
// Two backends are built in: the null engine, which accepts everything and
// answers that nothing plays, and the call recorder, which writes every call
// to a log, answers cue lengths from the bank entries and ends cues as the
// frame time it is handed passes, so the program runs audibly-correct without
// an audio device.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/math_types.h"
#include "platform/audio/kept_lines.h"

namespace platform {

// The 12 I3DL2 listener fields, in their order.
struct ReverbParameters {
  int32_t room = 0;
  int32_t room_hf = 0;
  float room_rolloff = 0.0f;
  float decay_time = 0.0f;
  float decay_hf_ratio = 0.0f;
  int32_t reflections = 0;
  float reflections_delay = 0.0f;
  int32_t reverb = 0;
  float reverb_delay = 0.0f;
  float diffusion = 0.0f;
  float density = 0.0f;
  float hf_reference = 0.0f;
};

// The I3DL2 parameters of one platform source.
struct SourceParameters {
  int32_t direct = 0;
  int32_t direct_hf = 0;
  int32_t room = 0;
  int32_t room_hf = 0;
  float room_rolloff = 0.0f;
  int32_t obstruction_hf = 0;
  float obstruction_lf_ratio = 0.0f;
  int32_t occlusion_hf = 0;
  float occlusion_lf_ratio = 0.0f;
};

// Writes `value` into `out` (at most `room` bytes with the closing zero) as
// "%.<precision>f" prints it; returns the length written.
size_t FormatFixed(char* out, size_t room, double value, int precision);
// The same for a float, without the general conversion for the precisions
// the call lines use (0 to 4).
size_t FormatFixedFloat(char* out, size_t room, float value, int precision);

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  // Creates the engine with its five runtime values (188, 32, 32, 256, 0).
  virtual bool Initialise() = 0;
  virtual bool IsInitialised() const = 0;
  // Releases the engine.
  virtual void Shutdown() = 0;
  // The output setting: low 16 bits 0 stereo, 1 mono, 2 surround.
  virtual uint32_t OutputSetting() { return 0; }
  // Per-frame work; `step_seconds` is the frame's real time.
  virtual void DoWork(float step_seconds) = 0;
  void DoWork() { DoWork(0.0f); }
  // Makes every deferred 3-D change take effect.
  virtual void Commit() {}

  // Wave banks.
  virtual uint32_t RegisterMemoryWaveBank(uint32_t /*name_hash*/, const uint8_t* /*data*/, uint32_t /*size*/) {
    return 0;
  }
  virtual uint32_t RegisterStreamedWaveBank(const char* /*path*/, uint64_t /*offset*/, uint32_t /*packet*/,
                                            uint32_t /*prime*/) {
    return 0;
  }
  virtual void UnregisterWaveBank(uint32_t /*bank*/) {}
  // Sound banks over an image the caller keeps; the release stops its cues.
  virtual uint32_t CreateSoundBank(const uint8_t* /*image*/, uint32_t /*size*/) { return 0; }
  virtual void ReleaseSoundBank(uint32_t /*bank*/) {}

  // Cues. Prepare with flag 8; the properties give a value and the length in
  // milliseconds; a stop with `immediate` cuts it, without plays its release.
  virtual uint32_t PrepareCue(uint32_t /*bank*/, int /*cue_index*/) { return 0; }
  virtual bool CueProperties(uint32_t /*bank*/, int /*cue_index*/, int32_t* /*value*/, uint32_t* /*length_ms*/) {
    return false;
  }
  virtual bool PlayCue(uint32_t /*bank*/, uint32_t /*cue*/, uint32_t /*source*/) { return false; }
  virtual void StopCue(uint32_t /*bank*/, uint32_t /*cue*/, bool /*immediate*/) {}
  virtual void NotifyWhenStopped(uint32_t /*bank*/, uint32_t /*cue*/) {}
  // The next stop notification: the cue that stopped. False when none waits.
  virtual bool NextStopNotification(uint32_t* /*cue*/) { return false; }
  virtual bool SetCueVariable(uint32_t /*cue*/, const char* /*name*/, float /*value*/) { return false; }

  // Categories (0 to 5, 255 all) and global variables (0 to 31).
  virtual bool PauseCategory(int /*category*/, bool /*paused*/) { return false; }
  virtual bool SetCategoryVolume(int /*category*/, int32_t /*millibels*/) { return false; }
  virtual bool SetGlobalVariable(int /*index*/, int32_t /*value*/) { return false; }

  // Platform sources: flags are the kind with 0x20000000 added.
  virtual uint32_t CreateSource(uint32_t /*flags*/) { return 0; }
  virtual void ReleaseSource(uint32_t /*source*/) {}
  virtual bool SetSourceMode(uint32_t /*source*/, int /*mode*/, bool /*immediate*/) { return false; }
  virtual bool SetSourcePosition(uint32_t /*source*/, const Vector3& /*at*/, bool /*immediate*/) { return false; }
  virtual bool SetSourceVelocity(uint32_t /*source*/, const Vector3& /*v*/, bool /*immediate*/) { return false; }
  virtual bool SetSourceParameters(uint32_t /*source*/, const SourceParameters& /*p*/, bool /*immediate*/) {
    return false;
  }
  virtual bool SetSourcePitch(uint32_t /*source*/, int32_t /*pitch*/) { return false; }
  // Routes the source to `count` mix bins at the given volumes.
  virtual bool SetSourceMixBins(uint32_t /*source*/, const int* /*bins*/, const int32_t* /*millibels*/,
                                int /*count*/) {
    return false;
  }
  virtual bool SourcePlaying(uint32_t /*source*/) { return false; }

  // The listener (deferred to the next commit).
  virtual void SetListenerPosition(const Vector3& /*at*/) {}
  virtual void SetListenerVelocity(const Vector3& /*v*/) {}
  virtual void SetListenerOrientation(const Vector3& /*front*/, const Vector3& /*top*/) {}
  virtual void SetListenerReverb(const ReverbParameters& /*p*/) {}

  // The status report's voice count (free 3-D voices, on a scale of 32).
  virtual int StatusVoiceCount() { return 32; }

  // Stream voices: 16-bit stereo frames handed over as they are decoded (a
  // movie's sound), heard at the listener in a mixing category. A voice
  // holds at most kStreamQueueFrames frames not yet played; a queue beyond
  // them is refused.
  static constexpr uint32_t kStreamQueueFrames = 48000 * 4;
  virtual uint32_t CreateStreamVoice(uint32_t /*rate*/, int /*category*/) { return 0; }
  virtual bool QueueStreamVoice(uint32_t /*voice*/, const int16_t* /*frames*/, uint32_t /*count*/) { return false; }
  virtual void PauseStreamVoice(uint32_t /*voice*/, bool /*paused*/) {}
  virtual void ReleaseStreamVoice(uint32_t /*voice*/) {}
};

// Silent: creates, accepts and answers "nothing plays". Banks, cues and
// sources get ids of their own so the sound system keeps its book-keeping;
// a cue played has stopped at once, and its notification waits when asked.
class NullAudioDevice final : public IAudioDevice {
 public:
  bool Initialise() override {
    initialised_ = true;
    return true;
  }
  bool IsInitialised() const override { return initialised_; }
  void DoWork(float) override { ++work_calls_; }
  void Shutdown() override {
    initialised_ = false;
    stopped_.clear();
  }
  uint32_t WorkCalls() const { return work_calls_; }
  uint32_t RegisterMemoryWaveBank(uint32_t, const uint8_t*, uint32_t) override { return next_id_++; }
  uint32_t RegisterStreamedWaveBank(const char*, uint64_t, uint32_t, uint32_t) override { return next_id_++; }
  uint32_t CreateSoundBank(const uint8_t* image, uint32_t size) override;
  void ReleaseSoundBank(uint32_t bank) override { cue_counts_.erase(bank); }
  uint32_t PrepareCue(uint32_t bank, int cue_index) override;
  bool CueProperties(uint32_t bank, int cue_index, int32_t* value, uint32_t* length_ms) override;
  bool PlayCue(uint32_t bank, uint32_t cue, uint32_t source) override;
  // Nothing plays, so every cue has stopped: its notification waits at once.
  void NotifyWhenStopped(uint32_t, uint32_t cue) override { stopped_.push_back(cue); }
  bool NextStopNotification(uint32_t* cue) override;
  bool SetCueVariable(uint32_t, const char*, float) override { return true; }
  bool PauseCategory(int, bool) override { return true; }
  bool SetCategoryVolume(int, int32_t) override { return true; }
  bool SetGlobalVariable(int index, int32_t) override { return index >= 0 && index < 32; }
  uint32_t CreateSource(uint32_t) override { return next_id_++; }
  bool SetSourceMode(uint32_t, int, bool) override { return true; }
  bool SetSourcePosition(uint32_t, const Vector3&, bool) override { return true; }
  bool SetSourceVelocity(uint32_t, const Vector3&, bool) override { return true; }
  bool SetSourceParameters(uint32_t, const SourceParameters&, bool) override { return true; }
  bool SetSourcePitch(uint32_t, int32_t) override { return true; }
  bool SetSourceMixBins(uint32_t, const int*, const int32_t*, int) override { return true; }
  uint32_t CreateStreamVoice(uint32_t rate, int) override { return rate > 0 ? next_id_++ : 0; }
  bool QueueStreamVoice(uint32_t voice, const int16_t*, uint32_t) override { return voice != 0; }

 private:
  bool initialised_ = false;
  uint32_t work_calls_ = 0;
  uint32_t next_id_ = 1;
  std::map<uint32_t, uint32_t> cue_counts_;  // sound bank -> cue count
  std::deque<uint32_t> stopped_;
};

// The call recorder: a headless engine that keeps what a real one would
// (banks, cues, sources, categories) and logs every call, one a line.
class RecordingAudioDevice final : public IAudioDevice {
 public:
  RecordingAudioDevice() = default;
  // The log file (not owned; null: the lines are only kept).
  void SetCallLog(std::FILE* file) { log_ = file; }
  // The last lines logged (at most 4096, each cut to 191 characters), oldest
  // first. A long run holds no more memory than 4096 lines of that room.
  std::vector<std::string> Calls() const;
  void ClearCalls() { kept_.Clear(); }
  // Bytes that hold the kept lines' text: they grow with the lines up to the
  // bound, whatever the run does.
  size_t KeptBytes() const { return kept_.RingBytes(); }
  // Lines logged since start, including those no longer kept.
  uint64_t CallCount() const { return call_count_; }

  // Refusals scripted by tests.
  bool refuse_engine = false;
  bool refuse_sources = false;
  bool refuse_prepare = false;
  bool refuse_play = false;
  // The status count answered; -1: counted as the engines count it (the
  // free point voices, at most 32).
  int status_voice_count = -1;

  bool Initialise() override;
  bool IsInitialised() const override { return initialised_; }
  void Shutdown() override;
  uint32_t OutputSetting() override;
  uint32_t output_setting = 0;
  void DoWork(float step_seconds) override;
  void Commit() override;
  uint32_t RegisterMemoryWaveBank(uint32_t name_hash, const uint8_t* data, uint32_t size) override;
  uint32_t RegisterStreamedWaveBank(const char* path, uint64_t offset, uint32_t packet, uint32_t prime) override;
  void UnregisterWaveBank(uint32_t bank) override;
  uint32_t CreateSoundBank(const uint8_t* image, uint32_t size) override;
  void ReleaseSoundBank(uint32_t bank) override;
  uint32_t PrepareCue(uint32_t bank, int cue_index) override;
  bool CueProperties(uint32_t bank, int cue_index, int32_t* value, uint32_t* length_ms) override;
  bool PlayCue(uint32_t bank, uint32_t cue, uint32_t source) override;
  void StopCue(uint32_t bank, uint32_t cue, bool immediate) override;
  void NotifyWhenStopped(uint32_t bank, uint32_t cue) override;
  bool NextStopNotification(uint32_t* cue) override;
  bool SetCueVariable(uint32_t cue, const char* name, float value) override;
  bool PauseCategory(int category, bool paused) override;
  bool SetCategoryVolume(int category, int32_t millibels) override;
  bool SetGlobalVariable(int index, int32_t value) override;
  uint32_t CreateSource(uint32_t flags) override;
  void ReleaseSource(uint32_t source) override;
  bool SetSourceMode(uint32_t source, int mode, bool immediate) override;
  bool SetSourcePosition(uint32_t source, const Vector3& at, bool immediate) override;
  bool SetSourceVelocity(uint32_t source, const Vector3& v, bool immediate) override;
  bool SetSourceParameters(uint32_t source, const SourceParameters& p, bool immediate) override;
  bool SetSourcePitch(uint32_t source, int32_t pitch) override;
  bool SetSourceMixBins(uint32_t source, const int* bins, const int32_t* millibels, int count) override;
  bool SourcePlaying(uint32_t source) override;
  void SetListenerPosition(const Vector3& at) override;
  void SetListenerVelocity(const Vector3& v) override;
  void SetListenerOrientation(const Vector3& front, const Vector3& top) override;
  void SetListenerReverb(const ReverbParameters& p) override;
  int StatusVoiceCount() override;
  uint32_t CreateStreamVoice(uint32_t rate, int category) override;
  bool QueueStreamVoice(uint32_t voice, const int16_t* frames, uint32_t count) override;
  void PauseStreamVoice(uint32_t voice, bool paused) override;
  void ReleaseStreamVoice(uint32_t voice) override;

  // State for checks: cues playing now, the listener as last handed over.
  int PlayingCues() const;
  Vector3 ListenerPosition() const { return listener_; }
  int32_t CategoryMillibels(int category) const;

 private:
  struct Bank {
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> categories;
  };
  struct Cue {
    uint32_t bank = 0;
    int index = 0;
    bool playing = false;
    bool notify = false;
    bool loops = false;
    bool done = false;
    float left = 0.0f;
    uint32_t source = 0;
  };
  void Log(const char* format, ...);
  // Keeps (and writes to the log file) one call line.
  void Keep(std::string_view line);
  void End(uint32_t id, Cue& cue);

  std::FILE* log_ = nullptr;
  static constexpr size_t kKeptCalls = 4096;
  static constexpr size_t kLineRoom = 192;
  KeptLines kept_{kKeptCalls, kLineRoom};
  uint64_t call_count_ = 0;
  bool initialised_ = false;
  uint32_t next_id_ = 1;
  std::map<uint32_t, Bank> banks_;
  std::map<uint32_t, Cue> cues_;
  std::map<uint32_t, uint32_t> sources_;  // id -> flags
  struct Stream {
    uint32_t rate = 0;
    int category = 0;
    bool paused = false;
    double queued = 0.0;  // frames not yet played
  };
  std::map<uint32_t, Stream> streams_;
  std::deque<uint32_t> stopped_;
  bool paused_[6] = {};
  int32_t category_mb_[6] = {};
  Vector3 listener_{0.0f, 0.0f, 0.0f};
};

IAudioDevice& AudioDevice();
IAudioDevice* SetAudioDevice(IAudioDevice* backend);

// The backend named on the command line ("record", "null"); false for any
// other name. The program's recorder is built once and lives for the run.
bool SelectAudioBackend(const std::string& name, std::FILE* call_log);
RecordingAudioDevice& ProgramAudioRecorder();

}  // namespace platform
