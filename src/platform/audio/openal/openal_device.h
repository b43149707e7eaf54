#pragma once
// The audio engine over OpenAL Soft: our own cue engine reads the banks'
// engine blocks (engine_bank.h) and plays each cue on an OpenAL source, with
// 3-D panning, an EAX-reverb slot for the listener's environment, low-pass
// filters for obstruction and occlusion, the radio send (band-pass and
// distortion), categories and stop notifications.
//
// The device lives for the run; the context, sources, buffers, filters and
// effect slots live from Initialise to Shutdown. With the loopback output
// the engine renders 48 kHz float stereo on the main thread as frame time
// passes (DoWork), into memory and an optional 16-bit WAV file, so a
// headless run is heard exactly the same every time. With the default
// device OpenAL's own thread mixes; it never calls the program.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/openal/engine_bank.h"
#include "platform/audio/openal/wave_stream.h"

namespace platform {

class OpenAlAudioDevice final : public IAudioDevice {
 public:
  enum class Output { kDevice, kLoopback };
  static constexpr uint32_t kRate = 48000;

  OpenAlAudioDevice() = default;
  ~OpenAlAudioDevice() override;
  OpenAlAudioDevice(const OpenAlAudioDevice&) = delete;
  OpenAlAudioDevice& operator=(const OpenAlAudioDevice&) = delete;

  // Opens the output. False with what is missing (and the Debian package
  // that brings it) in `error`.
  bool Open(Output output, std::string* error);
  void Close();
  bool IsOpen() const { return device_ != nullptr; }
  Output OutputKind() const { return output_; }
  const std::string& DeviceName() const { return device_name_; }
  const std::string& Version() const { return version_; }

  // Loopback output. The WAV file receives every frame rendered from now on;
  // FinishOutputFile completes its header. Capture keeps the frames in
  // memory (interleaved left, right) for measuring.
  bool SetOutputFile(const std::string& path, std::string* error);
  bool FinishOutputFile(std::string* error);
  void SetCapture(bool on) { capture_ = on; }
  const std::vector<float>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }
  // Renders `frames` frames now (loopback only; DoWork renders the frame's
  // share of time itself).
  void Render(uint32_t frames);
  uint64_t FramesRendered() const { return frames_rendered_; }

  // One line a platform source: its id, kind, OpenAL state and cue.
  std::vector<std::string> VoiceLines() const;
  // OpenAL objects alive now (sources, buffers, filters, slots).
  int LiveObjects() const;

  bool Initialise() override;
  bool IsInitialised() const override { return context_ != nullptr; }
  void Shutdown() override;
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

  // For checks: cues playing now.
  int PlayingCues() const;
  // Packets read from streamed wave banks since the engine was created.
  uint32_t PacketsRead() const { return packets_read_; }

  // A layered cue keeps this many buffers of kStreamFrames frames queued
  // on each layer's source.
  static constexpr int kStreamBuffers = 4;
  static constexpr uint32_t kStreamFrames = 4096;

 private:
  struct BankCue {
    uint8_t category = 0;
    uint8_t placement = 0;
    uint32_t length_ms = 0;
    bool playable = false;
    SoundDefinition definition;
  };
  struct Bank {
    std::string name;
    std::vector<BankCue> cues;
    std::vector<uint32_t> buffers;
    // The block's own wave bank, for layers that play from it.
    const uint8_t* wave_bank = nullptr;
    uint32_t wave_bank_size = 0;
    WaveBankLayout waves;
  };
  // A registered wave bank: in memory, or a file read in packets.
  struct WaveBankSource {
    uint32_t name_hash = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::string path;
    uint64_t offset = 0;
    uint32_t packet = 0;
    WaveBankLayout layout;
  };
  // One layer of a layered cue, decoded as it plays into a queue of
  // buffers on its source.
  struct Layer {
    int number = 0;  // 1 for the definition's first layer
    uint32_t al = 0;
    bool own_al = false;
    std::unique_ptr<WaveBytes> bytes;
    std::unique_ptr<PacketWaveBytes> packets;  // the same object as bytes, streamed
    std::unique_ptr<WaveStream> stream;
    std::vector<uint32_t> free_buffers;
    std::deque<uint32_t> queued;
    uint32_t counted_packets = 0;
  };
  struct Cue {
    uint32_t bank = 0;
    int index = 0;
    uint32_t source = 0;
    uint32_t al = 0;  // the OpenAL source playing it
    bool own_al = false;
    bool playing = false;
    bool notify = false;
    bool done = false;
    bool paused = false;
    bool releasing = false;
    float fade = 1.0f;
    float fade_rate = 0.0f;
    float variation_gain = 1.0f;   // this play's volume and pitch variation
    float variation_pitch = 1.0f;
    std::vector<std::pair<std::string, float>> variables;  // as last set, 0 to 1
    std::vector<std::unique_ptr<Layer>> layers;
  };
  struct Source {
    uint32_t al = 0;
    uint32_t kind = 0;
    int mode = 0;
    float bin_gain = 1.0f;
    bool radio = false;
    float radio_gain = 0.0f;
    float pitch = 1.0f;
    SourceParameters parameters;
    uint32_t direct_filter = 0;
    uint32_t reverb_filter = 0;
    uint32_t radio_filter = 0;
    uint32_t cue = 0;
  };
  struct StreamVoice {
    uint32_t al = 0;
    uint32_t rate = 0;
    int category = 0;
    bool paused = false;  // by its owner
    bool held = false;    // paused here (owner or category)
    std::deque<std::pair<uint32_t, uint32_t>> buffers;  // queued: buffer, frames
  };
  const BankCue* FindBankCue(uint32_t bank, int index) const;
  // With the loopback output, a verbose line placing a cue's start or end
  // in the rendered frames, so a run's log lines up with its WAV file.
  void LogLoopbackCue(const Cue& cue, const char* what) const;
  // Takes back the buffers a stream voice has played.
  void ReclaimStreamBuffers(StreamVoice& voice);
  // Category gain and pause of a stream voice.
  void ApplyStream(StreamVoice& voice);
  void DeleteStream(StreamVoice& voice);
  void DeleteBuffers(Bank& bank);
  void End(uint32_t id, Cue& cue);
  // The millibels the definition's curves add at the cue's variables and
  // global variable 0.
  float CurveMillibels(const Cue& cue, const BankCue& bank_cue, int layer) const;
  // Starts the layers of a layered cue together; false when none can play.
  bool StartLayers(uint32_t id, Cue& cue, const BankCue& bank_cue, Source* platform_source);
  // Decodes into the free buffers of every playing layered cue; a layer
  // whose stream fails ends its cue.
  void FeedStreams();
  bool FeedLayer(Layer& layer);
  void PauseCue(Cue& cue, bool paused);
  void DeleteLayers(Cue& cue);
  void ApplyGain(const Cue& cue);
  void ApplyFilters(const Source& source);
  void ApplyPlacement(Source& source);
  bool CategoryPaused(int category) const;
  void WriteFrames(const float* frames, uint32_t count);

  Output output_ = Output::kDevice;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::string device_name_;
  std::string version_;
  bool efx_ = false;
  uint32_t reverb_slot_ = 0;
  uint32_t reverb_effect_ = 0;
  uint32_t radio_slot_ = 0;
  uint32_t radio_effect_ = 0;
  uint32_t next_id_ = 1;
  std::map<uint32_t, Bank> banks_;
  std::map<uint32_t, WaveBankSource> wave_banks_;
  uint32_t packets_read_ = 0;
  std::vector<int16_t> stream_scratch_;
  std::map<uint32_t, Cue> cues_;
  std::map<uint32_t, Source> sources_;
  std::map<uint32_t, StreamVoice> streams_;
  std::deque<uint32_t> stopped_;
  bool paused_[6] = {};
  float category_gain_[6] = {1, 1, 1, 1, 1, 1};
  int32_t global_[32] = {};

  // Loopback rendering.
  double seconds_ = 0.0;
  uint64_t frames_rendered_ = 0;
  bool capture_ = false;
  std::vector<float> captured_;
  std::vector<float> scratch_;
  std::FILE* wav_ = nullptr;
  std::string wav_path_;
  uint64_t wav_frames_ = 0;
  bool wav_failed_ = false;
};

// The program's OpenAL engine: built on first use, lives for the run.
OpenAlAudioDevice& ProgramOpenAlDevice();

}  // namespace platform
