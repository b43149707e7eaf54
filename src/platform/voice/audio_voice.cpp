/*
 * Joins the voice engine to OpenAL capture and to the stream voices of the sound output, and
 * decides whether the program's voice library is this one. A null capture_ is the switch between
 * the two sources of speech: while it is null, presence, capture and capturing calls go to the
 * scripted device. Decoded frames take the same path in both cases, through a stream voice made
 * when an output first plays. SelectProgramVoice opens the device before it installs the library,
 * and FinishProgramVoice has to run while the sound output still works.
 */
#include "platform/voice/audio_voice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

#include "core/debug/log.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal/openal_device.h"

namespace platform {

namespace {

ALCdevice* Capture(void* device) { return static_cast<ALCdevice*>(device); }

}  // namespace

AudioVoiceDevice::~AudioVoiceDevice() { Close(); }

bool AudioVoiceDevice::Open(bool microphone, std::string* error) {
  // Closing first lets Open be called again, and leaves capture_ null when no microphone is asked
  // for or none opens.
  Close();
  if (!microphone) return true;
  // A buffer of half a second: the engine takes 20 ms a frame.
  ALCdevice* device = alcCaptureOpenDevice(nullptr, kVoiceSampleRate, AL_FORMAT_MONO16, kVoiceSampleRate / 2);
  if (device == nullptr) {
    if (error != nullptr) *error = "no capture device opens (OpenAL Soft finds no microphone)";
    return false;
  }
  capture_ = device;
  const ALCchar* name = alcGetString(device, ALC_CAPTURE_DEVICE_SPECIFIER);
  LOG_INFO("voice", "microphone: %s", name != nullptr ? name : "(unnamed)");
  return true;
}

void AudioVoiceDevice::Close() {
  ReleaseOutputs();
  if (capture_ != nullptr) {
    if (capturing_) alcCaptureStop(Capture(capture_));
    alcCaptureCloseDevice(Capture(capture_));
  }
  capture_ = nullptr;
  capturing_ = false;
}

void AudioVoiceDevice::ReleaseOutputs() {
  for (uint32_t& stream : streams_) {
    if (stream != 0) AudioDevice().ReleaseStreamVoice(stream);
    // placeholder
    stream = 0;
  }
}

bool AudioVoiceDevice::CommunicatorPresent(uint32_t port) {
  if (capture_ == nullptr) return script_.CommunicatorPresent(port);
  return port == 0;
}

bool AudioVoiceDevice::CaptureFrame(uint32_t port, int16_t* samples) {
  if (capture_ == nullptr) return script_.CaptureFrame(port, samples);
  if (port != 0 || !capturing_ || samples == nullptr) return false;
  ALCint waiting = 0;
  alcGetIntegerv(Capture(capture_), ALC_CAPTURE_SAMPLES, 1, &waiting);
  // Too few samples stay in the capture buffer and count towards a later call. At 8 kHz a 20 ms
  // frame is 160 samples, so with 159 waiting nothing is taken.
  if (waiting < static_cast<ALCint>(kVoiceFrameSamples)) return false;
  alcCaptureSamples(Capture(capture_), samples, static_cast<ALCsizei>(kVoiceFrameSamples));
  return true;
}

void AudioVoiceDevice::SetCapturing(uint32_t port, bool on) {
  if (capture_ == nullptr) {
    script_.SetCapturing(port, on);
    return;
  }
  // Ports without the microphone are ignored, and a repeated request does not start or stop the
  // device twice.
  if (port != 0 || on == capturing_) return;
  capturing_ = on;
  if (on)
    alcCaptureStart(Capture(capture_));
  else
    alcCaptureStop(Capture(capture_));
}

void AudioVoiceDevice::PlayFrame(uint32_t output, const int16_t* samples) {
  if (output >= kVoiceOutputs || samples == nullptr) return;
  IAudioDevice& audio = AudioDevice();
  if (streams_[output] == 0) streams_[output] = audio.CreateStreamVoice(kVoiceSampleRate, kVoiceCategory);
  // The stream voices take 16-bit stereo: the speech on both sides.
  int16_t stereo[kVoiceFrameSamples * 2];
  // Each sample is written twice in a row: 5, -3 becomes 5, 5, -3, -3.
  for (size_t i = 0; i < kVoiceFrameSamples; ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
  // A zero handle means that no voice could be made; it is tested first so that it is never queued
  // to.
  if (streams_[output] == 0 || !audio.QueueStreamVoice(streams_[output], stereo, kVoiceFrameSamples)) {
    // A voice the sound output no longer knows (it was shut down and
    // started again) is made anew for the next frame.
    if (streams_[output] != 0) audio.ReleaseStreamVoice(streams_[output]);
    streams_[output] = 0;
    ++refused_;
    return;
  }
  ++played_[output];
  if (!said_playing_) {
    said_playing_ = true;
    // With the loopback output, where it begins in the rendered frames.
    OpenAlAudioDevice& openal = ProgramOpenAlDevice();
    // The rendered frame count has meaning only if the current sound output is the OpenAL device
    // itself, hence the comparison of addresses.
    if (&audio == &openal && openal.OutputKind() == OpenAlAudioDevice::Output::kLoopback)
      LOG_INFO("voice", "decoded speech plays through the sound output (output %u) from rendered frame %llu", output,
               static_cast<unsigned long long>(openal.FramesRendered()));
    else
      LOG_INFO("voice", "decoded speech plays through the sound output (output %u)", output);
  }
}

int32_t AudioVoiceLibrary::CreateEngine(const uint32_t* block, size_t words, IVoiceEngine** engine) {
  if (engine == nullptr) return kVoiceInvalidArgument;
  *engine = nullptr;
  if (block == nullptr || words < 2) return kVoiceInvalidArgument;
  // One engine exists at a time; the caller must release it before creating another.
  if (engine_ != nullptr) return kVoiceFail;
  engine_ = std::make_unique<CodecVoiceEngine>(device_, block[0]);
  *engine = engine_.get();
  return kVoiceOk;
}

void AudioVoiceLibrary::ReleaseEngine(IVoiceEngine* engine) {
  if (engine == nullptr || engine != engine_.get()) return;
  // A new engine starts with its capture flags false and reports only changes to the device, so a
  // microphone left running here would not be stopped by it.
  for (uint32_t port = 0; port < kVoicePorts; ++port) device_.SetCapturing(port, false);
  engine_.reset();
  device_.ReleaseOutputs();
}

const char* AudioVoiceLibrary::Name() const {
  return device_.UsesMicrophone() ? "OpenAL (Codec 2 at 3200 bit/s, the microphone and the sound output)"
                                  : "OpenAL (Codec 2 at 3200 bit/s, a scripted microphone and the sound output)";
}

AudioVoiceLibrary& ProgramAudioVoice() {
  // Held by a pointer that is not deleted, so the device's destructor, which calls into the sound
  // output, does not run during program exit.
  static AudioVoiceLibrary* library = new AudioVoiceLibrary;
  return *library;
}

bool SelectProgramVoice(const std::string& audio_chosen, std::string* error) {
  if (audio_chosen != "openal" && audio_chosen != "loopback") {
    SetVoiceLibrary(nullptr);
    return true;
  }
  // For loopback, Open gets false and succeeds without touching a capture device.
  if (!ProgramAudioVoice().Device().Open(audio_chosen == "openal", error)) {
    SetVoiceLibrary(nullptr);
    return false;
  }
  SetVoiceLibrary(&ProgramAudioVoice());
  return true;
}

void FinishProgramVoice() {
  AudioVoiceLibrary& library = ProgramAudioVoice();
  if (&VoiceLibrary() == &library && library.Engine() != nullptr) {
    // The engine outlives the outputs: it only plays into a fresh stream
    // voice when a frame comes, which it no longer will.
    library.Device().ReleaseOutputs();
  }
  // Close releases the outputs too, which covers the case where another library is installed or no
  // engine exists.
  library.Device().Close();
}

}  // namespace platform
