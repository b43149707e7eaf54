/*
 * Plays cues, layered streams and raw stream voices through OpenAL Soft, either on a real output
 * or on a loopback device whose mix is rendered here and can be captured or written to a WAV file.
 * Open chooses the device, then Initialise makes the context and the two effect slots that the
 * sources send to. CreateSoundBank turns waves into AL buffers, PrepareCue makes a cue record,
 * PlayCue binds it to a source, and End is where a started cue finishes. AL updates stay deferred
 * between calls, so changes take effect at the next DoWork or Commit. DoWork has to be called
 * regularly, because it feeds streams, advances fades, notices finished cues and drops their
 * records.
 */
#include "platform/audio/openal/openal_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "platform/audio/bank_format.h"

namespace platform {
namespace {
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
// Hundredths of a decibel to linear amplitude: 0 gives 1.0, -2000 gives 0.1 and -10000 gives
// 0.00001. Positive input gives a gain above 1, so callers clamp the result to what the AL
// property accepts.
float Millibels(float mb) { return std::pow(10.0f, mb / 2000.0f); }
float Clamp(float v, float low, float high) { return std::min(std::max(v, low), high); }
// Maps 255 to slot 5, the one that acts on every category in category_gain_ and paused_. Other
// values pass through unchecked, so each caller tests the range before it indexes an array.
int CategoryRecord(int category) { return category == 255 ? 5 : category; }
constexpr int kDirectKind = 3;
// Compared with the low byte of the flags given to CreateSource. Only this kind is positioned in
// space, sent to the reverb and counted by StatusVoiceCount.
constexpr int kPointKind = 2;

// Writes the low byte first by shifting, so the result does not depend on the byte order of the
// host.
void PutLe(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}
// Writes the 44-byte header of a 16-bit stereo WAV at 4 bytes a frame: 48000 frames give a data
// size of 192000 and a RIFF size of 192036. It is written once with 0 frames to reserve the space
// and again with the real count, so its length must not vary.
void WriteWavHeader(std::FILE* f, uint64_t frames) {
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFF0u));
  std::fwrite("RIFF", 1, 4, f);
  PutLe(f, 36 + data, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLe(f, 16, 4);
  PutLe(f, 1, 2);  // PCM
  PutLe(f, 2, 2);  // stereo
  PutLe(f, OpenAlAudioDevice::kRate, 4);
  PutLe(f, OpenAlAudioDevice::kRate * 4, 4);
  PutLe(f, 4, 2);
  PutLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  PutLe(f, data, 4);
}
}  // namespace

OpenAlAudioDevice& ProgramOpenAlDevice() {
  // Lives for the run; the program closes it before it ends.
  static OpenAlAudioDevice* device = new OpenAlAudioDevice;
  return *device;
}

OpenAlAudioDevice::~OpenAlAudioDevice() { Close(); }

// Any device already open is closed first, with everything that was playing on it. On failure
// `error` is set and device_ is null. No context exists yet after success; Initialise makes it.
bool OpenAlAudioDevice::Open(Output output, std::string* error) {
  Close();
  output_ = output;
  if (output == Output::kLoopback) {
    // Asked of the null device, because the loopback functions are needed before there is a device
    // to ask.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
      *error = "OpenAL has no loopback device (ALC_SOFT_loopback; install libopenal1 1.19 or later)";
      return false;
    }
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr) {
      *error = "OpenAL refused a loopback device (libopenal1)";
      return false;
    }
    // Initialise requests exactly this format for the context, so a device that cannot render it
    // is turned down here, where there is still an error text to fill.
    if (alcIsRenderFormatSupportedSOFT(device, kRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
      alcCloseDevice(device);
      *error = "the OpenAL loopback device cannot render 48 kHz float stereo (libopenal1)";
      return false;
    }
    device_ = device;
    device_name_ = "loopback";
  } else {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
      *error = "no audio output device opens (OpenAL Soft, libopenal1; PipeWire, PulseAudio or ALSA)";
      return false;
    }
    device_ = device;
    // The full device list name needs an extension, so the basic specifier is the fallback and
    // "default" the last resort.
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    if (name == nullptr) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    device_name_ = name != nullptr ? name : "default";
  }
  // Initialise builds the reverb and radio slots on this extension. device_ is already set at this
  // point, so Close releases the device.
  if (alcIsExtensionPresent(Dev(device_), "ALC_EXT_EFX") != ALC_TRUE) {
    *error = "OpenAL has no effects extension (ALC_EXT_EFX; libopenal1 from OpenAL Soft)";
    Close();
    return false;
  }
  ALCint major = 0, minor = 0;
  alcGetIntegerv(Dev(device_), ALC_MAJOR_VERSION, 1, &major);
  alcGetIntegerv(Dev(device_), ALC_MINOR_VERSION, 1, &minor);
  version_ = std::to_string(major) + "." + std::to_string(minor);
  // Both counters start at zero together, since DoWork compares the frames due from seconds_ with
  // frames_rendered_.
  seconds_ = 0.0;
  frames_rendered_ = 0;
  return true;
}

// The context goes before the device, as OpenAL requires. A write error of the output file is
// dropped here; a caller that needs to know about it calls FinishOutputFile first.
void OpenAlAudioDevice::Close() {
  Shutdown();
  std::string ignored;
  FinishOutputFile(&ignored);
  if (device_ != nullptr) alcCloseDevice(Dev(device_));
  device_ = nullptr;
}

// Finishes a file that is still open, then starts the new one. The logged frame number lets the
// cue log lines, which carry the same counter, be placed within the file by subtraction.
bool OpenAlAudioDevice::SetOutputFile(const std::string& path, std::string* error) {
  FinishOutputFile(error);
  wav_ = std::fopen(path.c_str(), "wb");
  if (wav_ == nullptr) {
    *error = "audio output '" + path + "' cannot be written: " + std::strerror(errno);
    return false;
  }
  wav_path_ = path;
  LOG_DEBUG(logcat::kAudio, "loopback frame %llu: the output file starts",
            static_cast<unsigned long long>(frames_rendered_));
  wav_frames_ = 0;
  wav_failed_ = false;
  // The header claims no frames until FinishOutputFile writes it again with the real count.
  WriteWavHeader(wav_, 0);
  return true;
}

// Completes the header and closes the file. Having no file open counts as success. Errors of
// earlier WriteFrames calls surface here through wav_failed_.
bool OpenAlAudioDevice::FinishOutputFile(std::string* error) {
  if (wav_ == nullptr) return true;
  std::fflush(wav_);
  bool ok = !wav_failed_ && !std::ferror(wav_);
  // Going back to the start replaces only the header, which has a fixed length, so the samples
  // behind it stay as they are.
  if (std::fseek(wav_, 0, SEEK_SET) == 0) {
    WriteWavHeader(wav_, wav_frames_);
  } else {
    ok = false;
  }
  // fclose stands on the left of && so that it runs even when an earlier step failed; otherwise
  // the handle would leak.
  ok = std::fclose(wav_) == 0 && ok;
  wav_ = nullptr;
  if (!ok) *error = "audio output '" + wav_path_ + "' could not be written completely";
  return ok;
}

// Takes `count` stereo frames, that is 2 * count floats. The in-memory capture keeps the floats
// unchanged, while the file gets 16-bit samples.
void OpenAlAudioDevice::WriteFrames(const float* frames, uint32_t count) {
  if (capture_) captured_.insert(captured_.end(), frames, frames + 2 * count);
  if (wav_ == nullptr) return;
  std::vector<uint8_t> bytes(4 * size_t{count});
  for (size_t i = 0; i < 2 * size_t{count}; ++i) {
    // The float mix can exceed full scale, so it is clamped before scaling; without that the cast
    // would wrap loud peaks to the opposite sign. 1.0 becomes 32767, -1.0 becomes -32767 and 0.5
    // becomes 16384.
    const auto v = static_cast<int16_t>(std::lround(Clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
    bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), wav_) != bytes.size()) wav_failed_ = true;
  wav_frames_ += count;
}

// Renders in pieces of at most 1024 frames: 2500 frames are done as 1024, 1024 and 452. Does
// nothing on a real output, where OpenAL pulls the sound itself, or before Initialise. Feeding
// streams here can also end cues.
void OpenAlAudioDevice::Render(uint32_t frames) {
  if (output_ != Output::kLoopback || device_ == nullptr || context_ == nullptr) return;
  while (frames > 0) {
    // Streams are fed between small pieces, so a layer never runs dry in
    // the middle of a rendered frame.
    FeedStreams();
    const uint32_t n = std::min<uint32_t>(frames, 1024);
    scratch_.resize(2 * size_t{n});
    alcRenderSamplesSOFT(Dev(device_), scratch_.data(), static_cast<ALCsizei>(n));
    WriteFrames(scratch_.data(), n);
    frames_rendered_ += n;
    frames -= n;
  }
}

// Creates the context and effect objects on the device that Open chose. Calling it again while a
// context exists succeeds and changes nothing.
bool OpenAlAudioDevice::Initialise() {
  if (device_ == nullptr) return false;
  if (context_ != nullptr) return true;
  // Two sends a source are needed: send 0 carries the reverb and send 1 the radio effect.
  std::vector<ALCint> attributes = {ALC_MAX_AUXILIARY_SENDS, 2, ALC_HRTF_SOFT, ALC_FALSE};
  if (output_ == Output::kLoopback) {
    // A loopback context has no hardware format to fall back on, so the channels, sample type and
    // rate must be named.
    attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT, ALC_FREQUENCY, static_cast<ALCint>(kRate)});
  }
  // The attribute list ends with a zero.
  attributes.push_back(0);
  ALCcontext* context = alcCreateContext(Dev(device_), attributes.data());
  if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context != nullptr) alcDestroyContext(context);
    LOG_ERROR(logcat::kAudio, "OpenAL refused a context on %s", device_name_.c_str());
    return false;
  }
  context_ = context;
  efx_ = true;
  // OpenAL holds the first error until it is read. Clearing it here makes the single check below
  // cover just the effect calls in between.
  alGetError();
  alGenAuxiliaryEffectSlots(1, &reverb_slot_);
  alGenEffects(1, &reverb_effect_);
  alEffecti(reverb_effect_, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
  alGenAuxiliaryEffectSlots(1, &radio_slot_);
  alGenEffects(1, &radio_effect_);
  alEffecti(radio_effect_, AL_EFFECT_TYPE, AL_EFFECT_DISTORTION);
  alEffectf(radio_effect_, AL_DISTORTION_EDGE, 0.5f);
  alEffectf(radio_effect_, AL_DISTORTION_GAIN, 0.5f);
  alEffectf(radio_effect_, AL_DISTORTION_EQCENTER, 1800.0f);
  alAuxiliaryEffectSloti(radio_slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(radio_effect_));
  // context_ is already set, so Shutdown can delete whichever of the slots and effects were made.
  if (alGetError() != AL_NO_ERROR) {
    LOG_ERROR(logcat::kAudio, "OpenAL effect slots refused (EAX reverb and distortion; libopenal1)");
    Shutdown();
    return false;
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // From here on source and listener changes are collected and applied together, so a moved source
  // and its new gain are heard at the same moment. DoWork and Commit both flush and then defer
  // again.
  alDeferUpdatesSOFT();
  ALCint sends = 0;
  alcGetIntegerv(Dev(device_), ALC_MAX_AUXILIARY_SENDS, 1, &sends);
  const char* version = alGetString(AL_VERSION);
  if (version != nullptr) version_ = version;
  LOG_INFO(logcat::kAudio, "OpenAL %s on %s: 2 effect slots (reverb %u, radio %u), %d sends a source",
           version_.c_str(), device_name_.c_str(), reverb_slot_, radio_slot_, sends);
  // Volumes and pauses start fresh with each new context, so the program has to set its category
  // volumes again after Initialise.
  for (float& g : category_gain_) g = 1.0f;
  for (bool& p : paused_) p = false;
  return true;
}

// Releases everything made since Initialise but keeps the device. The order matters: cues let go
// of sources, sources let go of buffers and effect slots, and the context goes last because every
// AL call before it needs it current.
void OpenAlAudioDevice::Shutdown() {
  if (context_ == nullptr) return;
  for (auto& [id, cue] : cues_) {
    // Cleared so that End queues no stop notification for a cue that is about to vanish.
    cue.notify = false;
    if (cue.playing) End(id, cue);
  }
  cues_.clear();
  stopped_.clear();
  for (auto& [id, source] : sources_) {
    alDeleteSources(1, &source.al);
    for (ALuint filter : {source.direct_filter, source.reverb_filter, source.radio_filter})
      if (filter != 0) alDeleteFilters(1, &filter);
  }
  sources_.clear();
  for (auto& [id, stream] : streams_) DeleteStream(stream);
  streams_.clear();
  for (auto& [id, bank] : banks_) DeleteBuffers(bank);
  banks_.clear();
  wave_banks_.clear();
  // OpenAL refuses to delete a slot that a source still sends to, so this follows the deletion of
  // the sources.
  for (uint32_t* slot : {&reverb_slot_, &radio_slot_}) {
    if (*slot != 0) alDeleteAuxiliaryEffectSlots(1, slot);
    *slot = 0;
  }
  for (uint32_t* effect : {&reverb_effect_, &radio_effect_}) {
    if (*effect != 0) alDeleteEffects(1, effect);
    *effect = 0;
  }
  // The context is released as current before it is destroyed.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Ctx(context_));
  context_ = nullptr;
}

// Counts AL objects from the book-keeping, not by asking OpenAL. The base of 4 is the two slots
// and two effects. Platform sources are counted in sources_, so a cue or layer adds a source only
// if it owns one.
int OpenAlAudioDevice::LiveObjects() const {
  int n = context_ != nullptr ? 4 : 0;
  for (const auto& [id, source] : sources_)
    n += 1 + (source.direct_filter != 0) + (source.reverb_filter != 0) + (source.radio_filter != 0);
  // Waves that did not load keep a 0 in the list and are not objects.
  for (const auto& [id, bank] : banks_) n += static_cast<int>(bank.buffers.size() - std::count(bank.buffers.begin(), bank.buffers.end(), 0u));
  for (const auto& [id, cue] : cues_) {
    n += cue.own_al ? 1 : 0;
    for (const auto& layer : cue.layers)
      n += (layer->own_al ? 1 : 0) + static_cast<int>(layer->free_buffers.size() + layer->queued.size());
  }
  for (const auto& [id, stream] : streams_) n += 1 + static_cast<int>(stream.buffers.size());
  return n;
}

// Slot 5 holds every category. A category outside 0 to 4 follows slot 5 alone.
bool OpenAlAudioDevice::CategoryPaused(int category) const {
  return paused_[5] || (category >= 0 && category < 5 && paused_[category]);
}

// One step of the device: feed the streams, flush the collected changes, render the loopback time,
// advance the fades, end what has finished and drop finished records.
void OpenAlAudioDevice::DoWork(float step_seconds) {
  if (context_ == nullptr) return;
  FeedStreams();
  alProcessUpdatesSOFT();
  if (output_ == Output::kLoopback && step_seconds > 0.0f) {
    seconds_ += static_cast<double>(step_seconds);
    // The target comes from the total time, not from this step, so rounding never builds up. At
    // 48000 Hz, steps of 1/144 s aim at frames 333, 667 and 1000, which renders 333, 334 and 333.
    const auto target = static_cast<uint64_t>(std::llround(seconds_ * kRate));
    // At most one second is rendered per call. After a long step the rest stays owed, and later
    // calls catch up.
    if (target > frames_rendered_) Render(static_cast<uint32_t>(std::min<uint64_t>(target - frames_rendered_, kRate)));
  }
  // End only marks a cue, so the map does not change while it is walked; the erase after the loop
  // removes the marked ones.
  for (auto& [id, cue] : cues_) {
    if (!cue.playing) continue;
    if (cue.releasing) {
      // The fade runs from 1 to 0 at a rate per second and also advances while the cue is paused.
      cue.fade -= cue.fade_rate * step_seconds;
      if (cue.fade <= 0.0f) {
        End(id, cue);
        continue;
      }
      ApplyGain(cue);
    }
    // A silent looping cue has no source and lives until it is stopped, a paused cue keeps its
    // place, and layered cues are ended by FeedStreams, which knows whether more data is coming.
    if (cue.al == 0 || cue.paused || !cue.layers.empty()) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(cue.al, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) End(id, cue);
  }
  std::erase_if(cues_, [](const auto& entry) { return entry.second.done; });
  alDeferUpdatesSOFT();
}

// Makes the collected changes take effect now without advancing time, then goes back to
// collecting.
void OpenAlAudioDevice::Commit() {
  if (context_ == nullptr) return;
  alProcessUpdatesSOFT();
  alDeferUpdatesSOFT();
}

// Stores the pointer and not the bytes, so the caller must keep `data` in place for as long as the
// bank is registered.
uint32_t OpenAlAudioDevice::RegisterMemoryWaveBank(uint32_t name_hash, const uint8_t* data, uint32_t size) {
  WaveBankLayout layout;
  std::string why;
  if (data == nullptr || !ReadWaveBank(data, size, &layout, &why)) {
    // The bank's cues come with their own sounds; an unreadable wave bank is
    // registered without entries so the sound system's book-keeping holds.
    LOG_DEBUG(logcat::kAudio, "wave bank %08X holds no entries the engine reads (%s)", name_hash,
              data == nullptr ? "no data" : why.c_str());
  }
  // Banks, cues, sources and stream voices all draw on this one counter, so their ids do not
  // collide.
  const uint32_t id = next_id_++;
  WaveBankSource& bank = wave_banks_[id];
  bank.name_hash = name_hash;
  bank.data = data;
  bank.size = size;
  bank.layout = std::move(layout);
  return id;
}

// Registers a wave bank that stays on disk. A file that cannot be opened gives 0, while one that
// opens but holds no readable table is still registered, with no entries.
uint32_t OpenAlAudioDevice::RegisterStreamedWaveBank(const char* path, uint64_t offset, uint32_t packet, uint32_t) {
  // The bank's name is its file's: "D:\Audio\Music-DVD.xwb" is "Music-DVD".
  const std::string file = path != nullptr ? path : "";
  const size_t slash = file.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // Only the last extension is cut: "a.b.xwb" becomes "a.b".
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  WaveBankSource bank;
  // Layers name their bank by hash, and StartLayers compares it with this value. The CRC therefore
  // has to be made in the same way as the one stored in the sound bank.
  bank.name_hash = CrcString(0, name.c_str());
  bank.path = file;
  bank.offset = offset;
  bank.packet = packet;
  // Only the header and the entry table are read now; the waves are read
  // in packets as they play.
  PacketWaveBytes bytes;
  std::string why;
  uint8_t header[engine_bank::kWaveHeader] = {};
  if (!bytes.Open(file, offset, packet, &why)) {
    LOG_WARN(logcat::kAudio, "streamed wave bank %s: %s", file.c_str(), why.c_str());
    return 0;
  }
  const int64_t got = bytes.Read(0, sizeof header, header);
  // A short read leaves the table size at 0, which the next check treats like a missing header.
  const uint32_t table = got == static_cast<int64_t>(sizeof header) ? WaveBankTableSize(header, sizeof header) : 0;
  std::vector<uint8_t> bytes_of_table(table);
  if (table == 0 || bytes.Read(0, table, bytes_of_table.data()) != static_cast<int64_t>(table) ||
      !ReadWaveBankTable(bytes_of_table.data(), table, bytes.Size(), &bank.layout, &why)) {
    // Registered without entries, as an unreadable bank in memory is: the
    // layers that name it stay silent.
    LOG_DEBUG(logcat::kAudio, "streamed wave bank %s holds no entries the engine reads (%s)", file.c_str(),
              table == 0 ? "no wave bank header" : why.c_str());
    // The check may have stored some entries before it failed; none of them may be played.
    bank.layout.entries.clear();
  }
  LOG_DEBUG(logcat::kAudio, "wave bank %s registered for streaming in packets of %u bytes: %zu waves", file.c_str(),
            PacketWaveBytes::PacketBytes(packet), bank.layout.entries.size());
  const uint32_t id = next_id_++;
  wave_banks_[id] = std::move(bank);
  return id;
}

void OpenAlAudioDevice::UnregisterWaveBank(uint32_t bank) { wave_banks_.erase(bank); }

// Loads a sound bank and decodes its whole block wave bank into AL buffers. The bank also keeps a
// pointer into `image` for layers that use the block's own waves, so the image must stay in place
// until ReleaseSoundBank.
uint32_t OpenAlAudioDevice::CreateSoundBank(const uint8_t* image, uint32_t size) {
  if (context_ == nullptr) return 0;
  SoundBankLayout layout;
  std::string why;
  if (!ReadSoundBankLayout(image, size, false, &layout, &why)) {
    LOG_WARN(logcat::kAudio, "sound bank refused: %s", why.c_str());
    return 0;
  }
  EngineBankBlock block;
  if (!ReadEngineBankBlock(image, size, &block, &why)) {
    LOG_WARN(logcat::kAudio, "sound bank %s refused: %s", layout.name.c_str(), why.c_str());
    return 0;
  }
  Bank bank;
  bank.name = layout.name;
  // Each wave becomes a buffer; a wave that does not decode silences the
  // cues that play it, named, and the bank loads.
  std::vector<bool> usable(block.waves.entries.size(), false);
  // One slot per entry, 0 for a wave that fails, so a definition's wave index can be used directly
  // as the buffer index.
  bank.buffers.assign(block.waves.entries.size(), 0);
  std::vector<int16_t> samples;
  for (size_t i = 0; i < block.waves.entries.size(); ++i) {
    const WaveEntry& e = block.waves.entries[i];
    if (!DecodeWave(block.wave_bank, block.wave_bank_size, e, &samples, &why)) {
      LOG_WARN(logcat::kAudio, "sound bank %s: wave %zu refused: %s", layout.name.c_str(), i, why.c_str());
      continue;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, e.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * 2), static_cast<ALsizei>(e.rate));
    if (e.loop_frames > 0) {
      // Loop points are a start and an end frame rather than a length: start 1000 with 500 frames
      // gives 1000 and 1500. They have to be set before the buffer is attached to a source.
      const ALint points[2] = {static_cast<ALint>(e.loop_start), static_cast<ALint>(e.loop_start + e.loop_frames)};
      alBufferiv(buffer, AL_LOOP_POINTS_SOFT, points);
    }
    if (alGetError() != AL_NO_ERROR) {
      LOG_WARN(logcat::kAudio, "sound bank %s: wave %zu refused by OpenAL", layout.name.c_str(), i);
      if (buffer != 0) alDeleteBuffers(1, &buffer);
      continue;
    }
    bank.buffers[i] = buffer;
    usable[i] = true;
  }
  bank.wave_bank = block.wave_bank;
  bank.wave_bank_size = block.wave_bank_size;
  bank.waves = block.waves;
  for (size_t i = 0; i < layout.entries.size(); ++i) {
    BankCue cue;
    cue.category = layout.entries[i].category;
    cue.placement = layout.entries[i].placement;
    cue.length_ms = layout.entries[i].length_ms;
    // Cues and definitions are matched by position.
    if (i < block.definitions.size()) {
      cue.definition = block.definitions[i];
      // The index is tested against the list before it is used, so a definition naming a wave
      // beyond the end makes a silent cue, not a bad access.
      const uint16_t wave = cue.definition.wave;
      // Layers are found as they start: their wave banks may come later.
      cue.playable = !cue.definition.layers.empty() ||
                     (wave != engine_bank::kNoWave && wave < usable.size() && usable[wave]);
    }
    bank.cues.push_back(cue);
  }
  const uint32_t id = next_id_++;
  LOG_DEBUG(logcat::kAudio, "sound bank %s: %zu cues, %zu waves -> %u", layout.name.c_str(), bank.cues.size(),
            bank.buffers.size(), id);
  banks_[id] = std::move(bank);
  return id;
}

// Ends the bank's playing cues first, because a buffer still attached to a source cannot be
// deleted. Prepared cues that never played are dropped too. Stop notifications already queued
// remain and are still handed out.
void OpenAlAudioDevice::ReleaseSoundBank(uint32_t bank) {
  for (auto& [id, cue] : cues_)
    if (cue.bank == bank && cue.playing) End(id, cue);
  std::erase_if(cues_, [bank](const auto& entry) { return entry.second.bank == bank; });
  const auto found = banks_.find(bank);
  if (found == banks_.end()) return;
  DeleteBuffers(found->second);
  banks_.erase(found);
}

void OpenAlAudioDevice::DeleteBuffers(Bank& bank) {
  for (uint32_t& buffer : bank.buffers)
    if (buffer != 0) alDeleteBuffers(1, &buffer);
  bank.buffers.clear();
}

// Returns null for an unknown bank or an index out of range. The pointer is into the bank's own
// list, so it must not be kept past ReleaseSoundBank.
const OpenAlAudioDevice::BankCue* OpenAlAudioDevice::FindBankCue(uint32_t bank, int index) const {
  const auto found = banks_.find(bank);
  if (found == banks_.end() || index < 0 || static_cast<size_t>(index) >= found->second.cues.size()) return nullptr;
  return &found->second.cues[static_cast<size_t>(index)];
}

// Makes only a record; AL objects are taken in PlayCue. Returns 0 when the bank or index does not
// exist.
uint32_t OpenAlAudioDevice::PrepareCue(uint32_t bank, int cue_index) {
  if (FindBankCue(bank, cue_index) == nullptr) return 0;
  const uint32_t id = next_id_++;
  Cue& cue = cues_[id];
  cue.bank = bank;
  cue.index = cue_index;
  return id;
}

bool OpenAlAudioDevice::CueProperties(uint32_t bank, int cue_index, int32_t* value, uint32_t* length_ms) {
  const BankCue* cue = FindBankCue(bank, cue_index);
  if (cue == nullptr) return false;
  *value = 0;
  *length_ms = cue->length_ms;
  return true;
}

// Adds up the curves that steer `layer`, where 0 means the whole sound. A cue variable of 0.25 is
// looked up at x = 2500, while global variable 0 is already on the 0 to 10000 scale and is only
// clamped.
float OpenAlAudioDevice::CurveMillibels(const Cue& cue, const BankCue& bank_cue, int layer) const {
  float millibels = 0.0f;
  for (const SoundCurve& curve : bank_cue.definition.curves) {
    if (curve.layer != layer) continue;
    // A variable never set stands at 0.
    float x = 0.0f;
    if (curve.variable.empty()) {
      x = static_cast<float>(std::clamp(global_[0], 0, engine_bank::kCurveRange));
    } else {
      for (const auto& [name, value] : cue.variables)
        if (name == curve.variable) x = value * static_cast<float>(engine_bank::kCurveRange);
    }
    millibels += EvaluateCurve(curve, x);
  }
  return std::max(millibels, -10000.0f);
}

// Computes gain and pitch from all their parts each time, so it may be called after any one of
// them changes, in any order. With a volume of -2000 mB, a category gain of 0.5 and the rest at 1,
// the result is 0.1 * 0.5 = 0.05.
void OpenAlAudioDevice::ApplyGain(const Cue& cue) {
  if (cue.al == 0) return;
  const BankCue* bank_cue = FindBankCue(cue.bank, cue.index);
  if (bank_cue == nullptr) return;
  float gain = Millibels(static_cast<float>(bank_cue->definition.volume_mb) + CurveMillibels(cue, *bank_cue, 0)) *
               cue.variation_gain * cue.fade * category_gain_[5];
  // A bank cue in category 5 or above has no volume slot of its own and follows only the overall
  // one.
  if (bank_cue->category < 5) gain *= category_gain_[bank_cue->category];
  const auto source = sources_.find(cue.source);
  if (source != sources_.end()) gain *= source->second.bin_gain;
  // 1200 cents are an octave: +1200 doubles the rate and -1200 halves it. The cue's random factor
  // and the source's pitch multiply on top.
  float pitch = std::pow(2.0f, static_cast<float>(bank_cue->definition.pitch_cents) / 1200.0f) * cue.variation_pitch;
  if (source != sources_.end()) pitch *= source->second.pitch;
  pitch = Clamp(pitch, 0.0625f, 8.0f);
  if (!cue.layers.empty()) {
    // Each layer adds its own volume and the curves that steer it.
    for (const auto& layer : cue.layers) {
      // Layers that could not start are missing from cue.layers, so a layer's stored number, not
      // its place in that list, finds its definition.
      const SoundLayer& data = bank_cue->definition.layers[static_cast<size_t>(layer->number - 1)];
      const float layer_gain =
          gain * Millibels(std::max(static_cast<float>(data.volume_mb) + CurveMillibels(cue, *bank_cue, layer->number),
                                    -10000.0f));
      alSourcef(layer->al, AL_GAIN, Clamp(layer_gain, 0.0f, 1.0f));
      alSourcef(layer->al, AL_PITCH, pitch);
    }
    return;
  }
  alSourcef(cue.al, AL_GAIN, Clamp(gain, 0.0f, 1.0f));
  alSourcef(cue.al, AL_PITCH, pitch);
}

// Turns the source's millibel parameters into one direct filter and two send filters. Obstruction
// dims only the direct path, while occlusion dims both the direct path and the reverb send. It has
// to run again after parameters or radio routing change.
void OpenAlAudioDevice::ApplyFilters(const Source& s) {
  if (!efx_) return;
  const SourceParameters& p = s.parameters;
  const auto ob = static_cast<float>(p.obstruction_hf);
  const auto oc = static_cast<float>(p.occlusion_hf);
  const float qo = p.obstruction_lf_ratio, qc = p.occlusion_lf_ratio;
  // The ratio splits each attenuation between all frequencies and the highs. An obstruction of
  // -2000 with a ratio of 0.25 puts -500 on the overall gain and -1500 on the highs, which
  // together make -2000 up there. A radio source has no direct sound and is heard through its
  // effect slot alone.
  const float direct = s.radio ? 0.0f : Millibels(static_cast<float>(p.direct) + qo * ob + qc * oc);
  const float direct_hf = Millibels(static_cast<float>(p.direct_hf) + ob - qo * ob + oc - qc * oc);
  alFilteri(s.direct_filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
  alFilterf(s.direct_filter, AL_LOWPASS_GAIN, Clamp(direct, 0.0f, 1.0f));
  alFilterf(s.direct_filter, AL_LOWPASS_GAINHF, Clamp(direct_hf, 0.0f, 1.0f));
  // OpenAL copies a filter's settings when it is attached, so it is attached again after each
  // change; editing the filter object alone would not be heard.
  alSourcei(s.al, AL_DIRECT_FILTER, static_cast<ALint>(s.direct_filter));
  if (s.kind == kPointKind && !s.radio) {
    alFilteri(s.reverb_filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    alFilterf(s.reverb_filter, AL_LOWPASS_GAIN, Clamp(Millibels(static_cast<float>(p.room) + qc * oc), 0.0f, 1.0f));
    alFilterf(s.reverb_filter, AL_LOWPASS_GAINHF,
              Clamp(Millibels(static_cast<float>(p.room_hf) + oc - qc * oc), 0.0f, 1.0f));
    alSource3i(s.al, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverb_slot_), 0,
               static_cast<ALint>(s.reverb_filter));
  } else {
    // A source that has become a radio one, or is not a point source, must have its earlier reverb
    // send removed.
    alSource3i(s.al, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
  }
  if (s.radio) {
    // Keeps the middle band and cuts lows and highs to a tenth before the distortion slot.
    alFilteri(s.radio_filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
    alFilterf(s.radio_filter, AL_BANDPASS_GAIN, Clamp(s.radio_gain, 0.0f, 1.0f));
    alFilterf(s.radio_filter, AL_BANDPASS_GAINLF, 0.1f);
    alFilterf(s.radio_filter, AL_BANDPASS_GAINHF, 0.1f);
    alSource3i(s.al, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(radio_slot_), 1,
               static_cast<ALint>(s.radio_filter));
  } else {
    alSource3i(s.al, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 1, AL_FILTER_NULL);
  }
}

// Mode 1 makes a point source's position relative to the listener, and mode 2 turns placement off.
// Leaving mode 2 does not bring the old position back, so the caller sets it again.
void OpenAlAudioDevice::ApplyPlacement(Source& s) {
  // Two-dimensional and direct sources, and point sources with 3-D
  // processing off, sit on the listener.
  const bool at_listener = s.kind != kPointKind || s.mode == 2;
  if (at_listener) {
    alSourcei(s.al, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.al, AL_POSITION, 0.0f, 0.0f, 0.0f);
  } else {
    alSourcei(s.al, AL_SOURCE_RELATIVE, s.mode == 1 ? AL_TRUE : AL_FALSE);
  }
}

// Starts a prepared cue on platform source `source`, or on a source of its own at the listener
// when that id is unknown. Fails for an unknown cue, a cue of another bank or one already playing.
bool OpenAlAudioDevice::PlayCue(uint32_t bank, uint32_t id, uint32_t source) {
  const auto found = cues_.find(id);
  if (context_ == nullptr || found == cues_.end() || found->second.bank != bank || found->second.playing)
    return false;
  Cue& cue = found->second;
  const BankCue* bank_cue = FindBankCue(bank, cue.index);
  if (bank_cue == nullptr) return false;
  cue.source = source;
  cue.playing = true;
  cue.fade = 1.0f;
  cue.releasing = false;
  // Variations draw the presentation generator for sound, never a logic
  // one, and only when the sound asks for them.
  const SoundDefinition& definition = bank_cue->definition;
  if (definition.pitch_variation > 0) {
    const float u = CGameRandom::Get().Generator(CGameRandom::kSound).NextFloat();
    // A draw of 0.5 leaves the pitch alone and the ends reach the full variation either way. With
    // 200 cents, a draw of 0.75 gives +100 cents, a factor of about 1.06.
    cue.variation_pitch = std::pow(2.0f, (2.0f * u - 1.0f) * static_cast<float>(definition.pitch_variation) / 1200.0f);
  }
  if (definition.volume_variation > 0) {
    const float u = CGameRandom::Get().Generator(CGameRandom::kSound).NextFloat();
    // Volume variation is taken off the set volume: 600 mB with a draw of 0.5 gives -300 mB, a
    // gain of about 0.71.
    cue.variation_gain = Millibels(-u * static_cast<float>(definition.volume_variation));
  }
  const auto platform_source = sources_.find(source);
  if (bank_cue->playable && !definition.layers.empty()) {
    if (platform_source != sources_.end()) {
      Source& s = platform_source->second;
      // A platform source carries one cue at a time, so the one it holds is ended before its AL
      // source is reused.
      if (s.cue != 0 && s.cue != id) {
        const auto other = cues_.find(s.cue);
        if (other != cues_.end() && other->second.playing) End(other->first, other->second);
      }
    }
    if (StartLayers(id, cue, *bank_cue,
                    platform_source != sources_.end() ? &platform_source->second : nullptr)) {
      LogLoopbackCue(cue, cue.paused ? "starts paused" : "starts");
      return true;
    }
    // No layer could start: nothing to hear, as below.
  }
  if (!bank_cue->playable || !definition.layers.empty()) {
    // Nothing to hear: the cue ends at once, as a sound of no length does.
    cue.al = 0;
    // A looping cue with nothing to hear stays playing without a source until StopCue, so its
    // owner sees the same life cycle as with sound.
    if (bank_cue->length_ms != sound_bank::kLoops) End(id, cue);
    return true;
  }
  if (platform_source != sources_.end()) {
    Source& s = platform_source->second;
    if (s.cue != 0 && s.cue != id) {
      const auto other = cues_.find(s.cue);
      if (other != cues_.end() && other->second.playing) End(other->first, other->second);
    }
    s.cue = id;
    cue.al = s.al;
  } else {
    alGetError();
    ALuint al = 0;
    alGenSources(1, &al);
    if (alGetError() != AL_NO_ERROR) {
      // The flag was set early so that End could work on this cue. It is taken back here, so a
      // later PlayCue may try again.
      cue.playing = false;
      return false;
    }
    cue.al = al;
    cue.own_al = true;
    alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(al, AL_POSITION, 0.0f, 0.0f, 0.0f);
  }
  const Bank& owner = banks_[bank];
  const uint16_t wave = bank_cue->definition.wave;
  const ALuint buffer = owner.buffers[wave];
  alSourceStop(cue.al);
  // Detaching empties whatever the source held. A source with a fixed buffer accepts no queued
  // ones, and the two branches below use different modes.
  alSourcei(cue.al, AL_BUFFER, 0);
  const bool forever = bank_cue->definition.loop_count == engine_bank::kLoopForever ||
                       bank_cue->length_ms == sound_bank::kLoops;
  if (forever) {
    // A fixed buffer with AL_LOOPING repeats by itself between the buffer's loop points, where it
    // has any.
    alSourcei(cue.al, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(cue.al, AL_LOOPING, AL_TRUE);
  } else {
    alSourcei(cue.al, AL_LOOPING, AL_FALSE);
    // The same buffer is queued once per play, so a loop count of 2 is heard 3 times. The count is
    // capped at 15, which makes 16 plays.
    for (int i = 0; i <= std::min<int>(bank_cue->definition.loop_count, 15); ++i) {
      ALuint queued = buffer;
      alSourceQueueBuffers(cue.al, 1, &queued);
    }
  }
  // Gain and filters are set before the start, so the first samples do not come out with the
  // settings of the source's previous cue.
  ApplyGain(cue);
  if (platform_source != sources_.end()) ApplyFilters(platform_source->second);
  // A cue started in a held category is fully set up but not played; PauseCategory starts it when
  // the hold ends.
  cue.paused = CategoryPaused(bank_cue->category);
  if (!cue.paused) alSourcePlay(cue.al);
  LogLoopbackCue(cue, cue.paused ? "starts paused" : "starts");
  return true;
}

void OpenAlAudioDevice::LogLoopbackCue(const Cue& cue, const char* what) const {
  if (output_ != Output::kLoopback) return;
  const auto bank = banks_.find(cue.bank);
  LOG_DEBUG(logcat::kAudio, "loopback frame %llu: cue %s#%d %s",
            static_cast<unsigned long long>(frames_rendered_),
            bank != banks_.end() ? bank->second.name.c_str() : "?", cue.index, what);
}

// Finishes a playing cue and frees what it owns, but leaves its record in cues_ because callers
// are often walking that map. Without a notification request the record is marked done for DoWork
// to erase. With one it stays until NextStopNotification collects it.
void OpenAlAudioDevice::End(uint32_t id, Cue& cue) {
  LogLoopbackCue(cue, "ends");
  if (!cue.layers.empty()) {
    DeleteLayers(cue);
    // For a layered cue this was only a copy of the first layer's source, which may just have been
    // deleted, so it must not be touched below.
    cue.al = 0;
  }
  if (cue.al != 0) {
    alSourceStop(cue.al);
    alSourcei(cue.al, AL_BUFFER, 0);
    if (cue.own_al) alDeleteSources(1, &cue.al);
  }
  const auto source = sources_.find(cue.source);
  // The source may carry a newer cue by now; only this cue's own claim is cleared.
  if (source != sources_.end() && source->second.cue == id) source->second.cue = 0;
  cue.al = 0;
  cue.own_al = false;
  cue.playing = false;
  cue.done = !cue.notify;
  if (cue.notify) stopped_.push_back(id);
  cue.notify = false;
}

// Stops at once, or fades out when the definition has a release time and the cue has a source. A
// cue that never played is just marked for removal.
void OpenAlAudioDevice::StopCue(uint32_t bank, uint32_t id, bool immediate) {
  const auto found = cues_.find(id);
  if (found == cues_.end() || found->second.bank != bank) return;
  Cue& cue = found->second;
  if (!cue.playing) {
    cue.done = true;
    return;
  }
  const BankCue* bank_cue = FindBankCue(bank, cue.index);
  const uint16_t release = bank_cue != nullptr ? bank_cue->definition.release_ms : 0;
  if (!immediate && release > 0 && cue.al != 0) {
    cue.releasing = true;
    // Fade per second: a release of 250 ms gives 4, so the gain reaches zero after a quarter of a
    // second. A second stop during the release does not restart the fade.
    cue.fade_rate = 1000.0f / static_cast<float>(release);
    return;
  }
  End(id, cue);
}

// Asks for one notification when the cue ends. Once DoWork has erased a finished cue its id is
// unknown, and the request is ignored.
void OpenAlAudioDevice::NotifyWhenStopped(uint32_t, uint32_t id) {
  const auto found = cues_.find(id);
  if (found == cues_.end()) return;
  Cue& cue = found->second;
  if (cue.playing || !cue.done) {
    cue.notify = true;
    return;
  }
  // Asked after it ended (a cue with nothing to hear ends as it starts).
  cue.done = false;
  stopped_.push_back(id);
}

// Hands out ended cues in the order they ended. Collecting one erases its record, so the id is no
// longer usable afterwards.
bool OpenAlAudioDevice::NextStopNotification(uint32_t* id) {
  if (stopped_.empty()) return false;
  *id = stopped_.front();
  stopped_.pop_front();
  cues_.erase(*id);
  return true;
}

// May be called before PlayCue; the value is kept and shapes the gain from the start. Values are
// clamped to 0 to 1, the range the curves are scaled for.
bool OpenAlAudioDevice::SetCueVariable(uint32_t id, const char* name, float value) {
  const auto found = cues_.find(id);
  if (found == cues_.end() || found->second.done || name == nullptr || !std::isfinite(value)) return false;
  Cue& cue = found->second;
  value = Clamp(value, 0.0f, 1.0f);
  bool known = false;
  for (auto& [variable, held] : cue.variables) {
    if (variable == name) {
      held = value;
      known = true;
    }
  }
  // A cue keeps a few variables; the names come from the program, not data.
  if (!known && cue.variables.size() < 8) cue.variables.emplace_back(name, value);
  if (cue.playing) ApplyGain(cue);
  return true;
}

// Works out every cue's hold anew from its own category and the overall slot. Releasing category 2
// while 255 is still paused therefore leaves its cues held.
bool OpenAlAudioDevice::PauseCategory(int category, bool paused) {
  const int record = CategoryRecord(category);
  if (record < 0 || record > 5) return false;
  paused_[record] = paused;
  for (auto& [id, cue] : cues_) {
    if (!cue.playing || cue.al == 0) continue;
    const BankCue* bank_cue = FindBankCue(cue.bank, cue.index);
    const bool hold = bank_cue != nullptr && CategoryPaused(bank_cue->category);
    // Acts only on a change, because playing an AL source that already plays would restart it from
    // the beginning.
    if (hold != cue.paused) PauseCue(cue, hold);
  }
  for (auto& [id, stream] : streams_) ApplyStream(stream);
  return true;
}

// Sets a category's gain, or the overall one for 255, and applies it to cues and stream voices
// already playing. Positive millibels are held at full volume.
bool OpenAlAudioDevice::SetCategoryVolume(int category, int32_t millibels) {
  const int record = CategoryRecord(category);
  if (record < 0 || record > 5) return false;
  category_gain_[record] = Clamp(Millibels(static_cast<float>(millibels)), 0.0f, 1.0f);
  for (const auto& [id, cue] : cues_)
    if (cue.playing) ApplyGain(cue);
  for (auto& [id, stream] : streams_) ApplyStream(stream);
  return true;
}

bool OpenAlAudioDevice::SetGlobalVariable(int index, int32_t value) {
  if (index < 0 || index >= 32) return false;
  global_[index] = value;
  // Only global variable 0 drives curves, so the others need no new gains.
  if (index == 0)
    for (const auto& [id, cue] : cues_)
      if (cue.playing) ApplyGain(cue);
  return true;
}

// Makes an AL source with three filters of its own, for the direct path and the two sends. If any
// of them fails, all are deleted again and 0 is returned.
uint32_t OpenAlAudioDevice::CreateSource(uint32_t flags) {
  if (context_ == nullptr) return 0;
  Source s;
  s.kind = flags & 0xFF;
  alGetError();
  alGenSources(1, &s.al);
  if (alGetError() != AL_NO_ERROR) return 0;
  alGenFilters(1, &s.direct_filter);
  alGenFilters(1, &s.reverb_filter);
  alGenFilters(1, &s.radio_filter);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &s.al);
    for (ALuint filter : {s.direct_filter, s.reverb_filter, s.radio_filter})
      if (filter != 0) alDeleteFilters(1, &filter);
    return 0;
  }
  // With the clamped inverse model and a rolloff of 1, the gain beyond distance 1 is 1 / distance:
  // 0.5 at 2 and 0.25 at 4.
  alSourcef(s.al, AL_REFERENCE_DISTANCE, 1.0f);
  alSourcef(s.al, AL_ROLLOFF_FACTOR, 1.0f);
  ApplyPlacement(s);
  ApplyFilters(s);
  const uint32_t id = next_id_++;
  sources_[id] = s;
  return id;
}

// Cues are ended while the AL source still exists, since End stops it and takes its buffer off.
void OpenAlAudioDevice::ReleaseSource(uint32_t source) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return;
  for (auto& [id, cue] : cues_)
    if (cue.source == source && cue.playing) End(id, cue);
  Source& s = found->second;
  alDeleteSources(1, &s.al);
  for (ALuint filter : {s.direct_filter, s.reverb_filter, s.radio_filter})
    if (filter != 0) alDeleteFilters(1, &filter);
  sources_.erase(found);
}

bool OpenAlAudioDevice::SetSourceMode(uint32_t source, int mode, bool) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  found->second.mode = mode;
  ApplyPlacement(found->second);
  return true;
}

bool OpenAlAudioDevice::SetSourcePosition(uint32_t source, const Vector3& at, bool) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  // The z axis is mirrored, because the program's handedness is the opposite of OpenAL's.
  // Positions, velocities and the listener's orientation must all be flipped alike. A position
  // given to a source fixed at the listener is ignored, not stored.
  if (found->second.kind == kPointKind && found->second.mode != 2)
    alSource3f(found->second.al, AL_POSITION, at.x, at.y, -at.z);
  return true;
}

bool OpenAlAudioDevice::SetSourceVelocity(uint32_t source, const Vector3& v, bool) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  alSource3f(found->second.al, AL_VELOCITY, v.x, v.y, -v.z);
  return true;
}

bool OpenAlAudioDevice::SetSourceParameters(uint32_t source, const SourceParameters& p, bool) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  found->second.parameters = p;
  ApplyFilters(found->second);
  return true;
}

bool OpenAlAudioDevice::SetSourcePitch(uint32_t source, int32_t pitch) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  const float p = static_cast<float>(pitch) / 4096.0f;
  // Steps of 4096, with negative values as the reciprocal: 4096 gives 2.0, -4096 gives 0.5, 2048
  // gives 1.5 and -2048 gives about 0.67.
  found->second.pitch = p < 0.0f ? 1.0f / (1.0f - p) : 1.0f + p;
  const auto cue = cues_.find(found->second.cue);
  if (cue != cues_.end()) ApplyGain(cue->second);
  return true;
}

// Sorts the bins into two paths: 11 and above switch the source to the radio effect with that
// bin's gain, and the loudest of the others becomes the plain gain. Bins 0, 1 and 11 at 0, -600
// and -300 mB give a plain gain of 1.0 and a radio gain of about 0.71.
bool OpenAlAudioDevice::SetSourceMixBins(uint32_t source, const int* bins, const int32_t* millibels, int count) {
  const auto found = sources_.find(source);
  if (found == sources_.end()) return false;
  Source& s = found->second;
  s.radio = false;
  float front = -1.0f;
  for (int i = 0; i < count; ++i) {
    const float gain = Millibels(static_cast<float>(millibels[i]));
    if (bins[i] >= 11) {
      s.radio = true;
      s.radio_gain = gain;
    } else {
      front = std::max(front, gain);
    }
  }
  // The -1 start value marks that no plain bin was named, in which case the gain stays at 1.
  s.bin_gain = front < 0.0f ? 1.0f : front;
  ApplyFilters(s);
  const auto cue = cues_.find(s.cue);
  if (cue != cues_.end()) ApplyGain(cue->second);
  return true;
}

// Goes by the cue records, so a paused cue or a silent looping one also counts as playing.
bool OpenAlAudioDevice::SourcePlaying(uint32_t source) {
  for (const auto& [id, cue] : cues_)
    if (cue.source == source && cue.playing) return true;
  return false;
}

void OpenAlAudioDevice::SetListenerPosition(const Vector3& at) {
  if (context_ != nullptr) alListener3f(AL_POSITION, at.x, at.y, -at.z);
}

void OpenAlAudioDevice::SetListenerVelocity(const Vector3& v) {
  if (context_ != nullptr) alListener3f(AL_VELOCITY, v.x, v.y, -v.z);
}

void OpenAlAudioDevice::SetListenerOrientation(const Vector3& f, const Vector3& t) {
  if (context_ == nullptr) return;
  // A zero vector gives no direction, so the listener keeps the orientation it had.
  if ((f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) || (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)) return;
  const ALfloat orientation[6] = {f.x, f.y, -f.z, t.x, t.y, -t.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

// Converts the listener's reverb settings to EAX reverb properties. OpenAL rejects a value outside
// a property's range and keeps the old one, so each is clamped to that range.
void OpenAlAudioDevice::SetListenerReverb(const ReverbParameters& p) {
  if (context_ == nullptr || reverb_effect_ == 0) return;
  const ALuint e = reverb_effect_;
  alEffectf(e, AL_EAXREVERB_DENSITY, Clamp(p.density / 100.0f, 0.0f, 1.0f));
  alEffectf(e, AL_EAXREVERB_DIFFUSION, Clamp(p.diffusion / 100.0f, 0.0f, 1.0f));
  alEffectf(e, AL_EAXREVERB_GAIN, Clamp(Millibels(static_cast<float>(p.room)), 0.0f, 1.0f));
  alEffectf(e, AL_EAXREVERB_GAINHF, Clamp(Millibels(static_cast<float>(p.room_hf)), 0.0f, 1.0f));
  alEffectf(e, AL_EAXREVERB_GAINLF, 1.0f);
  alEffectf(e, AL_EAXREVERB_DECAY_TIME, Clamp(p.decay_time, 0.1f, 20.0f));
  alEffectf(e, AL_EAXREVERB_DECAY_HFRATIO, Clamp(p.decay_hf_ratio, 0.1f, 2.0f));
  // The ceiling of 3.16 corresponds to +1000 mB; the late reverb's 10.0 below is +2000 mB.
  alEffectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, Clamp(Millibels(static_cast<float>(p.reflections)), 0.0f, 3.16f));
  alEffectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, Clamp(p.reflections_delay, 0.0f, 0.3f));
  alEffectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, Clamp(Millibels(static_cast<float>(p.reverb)), 0.0f, 10.0f));
  alEffectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, Clamp(p.reverb_delay, 0.0f, 0.1f));
  alEffectf(e, AL_EAXREVERB_HFREFERENCE, Clamp(p.hf_reference, 1000.0f, 20000.0f));
  alEffectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, Clamp(p.room_rolloff, 0.0f, 10.0f));
  // The slot holds a copy of the effect, so it has to be loaded again for the new values to be
  // heard.
  alAuxiliaryEffectSloti(reverb_slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(e));
}

// Reports the point sources that carry no cue, and never more than 32.
int OpenAlAudioDevice::StatusVoiceCount() {
  int free_voices = 0;
  for (const auto& [id, s] : sources_)
    if (s.kind == kPointKind && s.cue == 0) ++free_voices;
  return std::min(free_voices, 32);
}

// Opens a voice for 16-bit stereo frames supplied by the caller. It belongs to one of the
// categories 0 to 4; the overall slot is not accepted, since its gain is applied on top anyway.
// Returns 0 on failure.
uint32_t OpenAlAudioDevice::CreateStreamVoice(uint32_t rate, int category) {
  const int record = CategoryRecord(category);
  if (context_ == nullptr || rate < 4000 || rate > 96000 || record < 0 || record > 4) return 0;
  StreamVoice voice;
  voice.rate = rate;
  voice.category = record;
  alGetError();
  alGenSources(1, &voice.al);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(voice.al, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(voice.al, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(voice.al, AL_ROLLOFF_FACTOR, 0.0f);
  const uint32_t id = next_id_++;
  // The assignment yields the stored voice, so ApplyStream records the held state in the map's
  // copy and not in the local one.
  ApplyStream(streams_[id] = voice);
  if (output_ == Output::kLoopback)
    LOG_DEBUG(logcat::kAudio, "loopback frame %llu: stream voice %u opens",
              static_cast<unsigned long long>(frames_rendered_), id);
  return id;
}

// Frees the buffers that have been played. OpenAL gives them back oldest first, which matches the
// front of the list, and a buffer must leave the queue before it can be deleted.
void OpenAlAudioDevice::ReclaimStreamBuffers(StreamVoice& voice) {
  ALint done = 0;
  alGetSourcei(voice.al, AL_BUFFERS_PROCESSED, &done);
  for (; done > 0 && !voice.buffers.empty(); --done) {
    ALuint buffer = voice.buffers.front().first;
    alSourceUnqueueBuffers(voice.al, 1, &buffer);
    alDeleteBuffers(1, &buffer);
    voice.buffers.pop_front();
  }
}

// Queues the whole block or nothing: false when it would take the queue past kStreamQueueFrames,
// so the caller can offer the same frames later. OpenAL copies the samples, so `frames` may be
// reused at once. A count of 0 only frees played buffers.
bool OpenAlAudioDevice::QueueStreamVoice(uint32_t id, const int16_t* frames, uint32_t count) {
  const auto found = streams_.find(id);
  if (found == streams_.end() || frames == nullptr) return false;
  StreamVoice& voice = found->second;
  // Besides making room, this keeps a voice that ran dry from playing its old buffers again when
  // it is restarted below.
  ReclaimStreamBuffers(voice);
  if (count == 0) return true;
  // Summed in 64 bits so that a huge count cannot wrap round and pass the limit. A partly played
  // buffer counts in full until it is finished.
  uint64_t queued = count;
  for (const auto& [buffer, n] : voice.buffers) queued += n;
  if (queued > kStreamQueueFrames) return false;
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_STEREO16, frames, static_cast<ALsizei>(size_t{count} * 4),
               static_cast<ALsizei>(voice.rate));
  alSourceQueueBuffers(voice.al, 1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    if (buffer != 0) alDeleteBuffers(1, &buffer);
    return false;
  }
  voice.buffers.emplace_back(buffer, count);
  // A voice that ran dry starts again with the new frames.
  ALint state = AL_INITIAL;
  alGetSourcei(voice.al, AL_SOURCE_STATE, &state);
  // A held voice only collects frames; ApplyStream starts it when the hold ends.
  if (!voice.held && state != AL_PLAYING) alSourcePlay(voice.al);
  return true;
}

void OpenAlAudioDevice::PauseStreamVoice(uint32_t id, bool paused) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  found->second.paused = paused;
  ApplyStream(found->second);
}

// Sets the gain and merges the voice's own pause with its category's into `held`, so lifting one
// of them does not resume a voice that the other still holds.
void OpenAlAudioDevice::ApplyStream(StreamVoice& voice) {
  alSourcef(voice.al, AL_GAIN, Clamp(category_gain_[voice.category] * category_gain_[5], 0.0f, 1.0f));
  const bool hold = voice.paused || CategoryPaused(voice.category);
  if (hold == voice.held) return;
  voice.held = hold;
  ALint state = AL_INITIAL;
  alGetSourcei(voice.al, AL_SOURCE_STATE, &state);
  if (hold && state == AL_PLAYING) alSourcePause(voice.al);
  if (!hold && !voice.buffers.empty() && state != AL_PLAYING) alSourcePlay(voice.al);
}

// The source lets go of its queue and is deleted first, because queued buffers cannot be deleted.
void OpenAlAudioDevice::DeleteStream(StreamVoice& voice) {
  alSourceStop(voice.al);
  alSourcei(voice.al, AL_BUFFER, 0);
  alDeleteSources(1, &voice.al);
  for (auto& [buffer, n] : voice.buffers) alDeleteBuffers(1, &buffer);
  voice.buffers.clear();
}

void OpenAlAudioDevice::ReleaseStreamVoice(uint32_t id) {
  const auto found = streams_.find(id);
  if (found == streams_.end()) return;
  if (output_ == Output::kLoopback)
    LOG_DEBUG(logcat::kAudio, "loopback frame %llu: stream voice %u closes",
              static_cast<unsigned long long>(frames_rendered_), id);
  DeleteStream(found->second);
  streams_.erase(found);
}

int OpenAlAudioDevice::PlayingCues() const {
  int n = 0;
  for (const auto& [id, cue] : cues_) n += cue.playing ? 1 : 0;
  return n;
}

std::vector<std::string> OpenAlAudioDevice::VoiceLines() const {
  std::vector<std::string> lines;
  for (const auto& [id, s] : sources_) {
    ALint state = AL_INITIAL;
    if (context_ != nullptr) alGetSourcei(s.al, AL_SOURCE_STATE, &state);
    const char* text = state == AL_PLAYING ? "playing" : state == AL_PAUSED ? "paused"
                       : state == AL_STOPPED ? "stopped" : "initial";
    char line[160];
    std::snprintf(line, sizeof line, "source %u kind %u %s cue %u%s", id, s.kind, text, s.cue,
                  s.radio ? " radio" : "");
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace platform

namespace platform {

// Holds or starts all sources of a cue with one call. StartLayers also uses it for the first
// start. Callers must not pass a cue that has no source.
void OpenAlAudioDevice::PauseCue(Cue& cue, bool paused) {
  cue.paused = paused;
  std::vector<ALuint> sources;
  if (cue.layers.empty()) {
    sources.push_back(cue.al);
  } else {
    for (const auto& layer : cue.layers) sources.push_back(layer->al);
  }
  // Layers pause and resume together, so they stay in step.
  if (paused)
    alSourcePausev(static_cast<ALsizei>(sources.size()), sources.data());
  else
    alSourcePlayv(static_cast<ALsizei>(sources.size()), sources.data());
}

// Frees each layer's buffers and its source, unless that is a platform source, which belongs to
// sources_. The caller must clear cue.al, which still names the first layer's source.
void OpenAlAudioDevice::DeleteLayers(Cue& cue) {
  for (auto& layer : cue.layers) {
    alSourceStop(layer->al);
    alSourcei(layer->al, AL_BUFFER, 0);
    if (layer->own_al) alDeleteSources(1, &layer->al);
    for (ALuint buffer : layer->free_buffers) alDeleteBuffers(1, &buffer);
    for (ALuint buffer : layer->queued) alDeleteBuffers(1, &buffer);
  }
  cue.layers.clear();
}

// Opens every layer it can, fills their queues and starts them together. A layer that fails is
// logged or skipped and the others still play; false means that none could start.
bool OpenAlAudioDevice::StartLayers(uint32_t id, Cue& cue, const BankCue& bank_cue, Source* platform_source) {
  const Bank& owner = banks_[cue.bank];
  const SoundDefinition& definition = bank_cue.definition;
  const bool forever = definition.loop_count == engine_bank::kLoopForever || bank_cue.length_ms == sound_bank::kLoops;
  // 0 tells the stream to repeat without end; otherwise a loop count of 2 means 3 plays.
  const uint32_t plays = forever ? 0u : uint32_t{definition.loop_count} + 1u;
  for (size_t i = 0; i < definition.layers.size(); ++i) {
    const SoundLayer& data = definition.layers[i];
    auto layer = std::make_unique<Layer>();
    // Numbered from 1, because a curve's layer 0 stands for the whole sound.
    layer->number = static_cast<int>(i + 1);
    const WaveEntry* entry = nullptr;
    std::string why;
    if (data.bank_hash == 0) {
      if (data.wave < owner.waves.entries.size()) {
        entry = &owner.waves.entries[data.wave];
        layer->bytes = std::make_unique<MemoryWaveBytes>(owner.wave_bank, owner.wave_bank_size);
      }
    } else {
      // The first bank with the right hash and enough entries is taken, so a bank registered
      // without entries is passed over.
      for (const auto& [bank_id, bank] : wave_banks_) {
        if (bank.name_hash != data.bank_hash || data.wave >= bank.layout.entries.size()) continue;
        entry = &bank.layout.entries[data.wave];
        // Streamed banks keep no memory pointer, so null selects the packet reader. Each layer
        // opens a reader of its own, which lets layers read different places of one file.
        if (bank.data != nullptr) {
          layer->bytes = std::make_unique<MemoryWaveBytes>(bank.data, bank.size);
        } else {
          layer->packets = std::make_unique<PacketWaveBytes>();
          if (!layer->packets->Open(bank.path, bank.offset, bank.packet, &why)) entry = nullptr;
        }
        break;
      }
    }
    WaveBytes* bytes = layer->packets != nullptr ? static_cast<WaveBytes*>(layer->packets.get()) : layer->bytes.get();
    layer->stream = std::make_unique<WaveStream>();
    if (entry == nullptr || bytes == nullptr || !layer->stream->Open(*entry, bytes, plays, &why)) {
      LOG_WARN(logcat::kAudio, "sound bank %s cue %d: layer %zu silent (%s)", owner.name.c_str(), cue.index, i + 1,
               why.empty() ? "its wave bank or wave is not loaded" : why.c_str());
      continue;
    }
    alGetError();
    // The first layer that opens takes the platform source and with it the position in space; the
    // others get sources of their own at the listener.
    if (cue.layers.empty() && platform_source != nullptr) {
      layer->al = platform_source->al;
      platform_source->cue = id;
    } else {
      alGenSources(1, &layer->al);
      if (alGetError() != AL_NO_ERROR) continue;
      layer->own_al = true;
      alSourcei(layer->al, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(layer->al, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    alSourceStop(layer->al);
    alSourcei(layer->al, AL_BUFFER, 0);
    // The stream repeats the wave itself. On a looping source OpenAL never reports a buffer as
    // processed, so the queue would not be refilled.
    alSourcei(layer->al, AL_LOOPING, AL_FALSE);
    layer->free_buffers.resize(kStreamBuffers);
    alGenBuffers(kStreamBuffers, layer->free_buffers.data());
    if (alGetError() != AL_NO_ERROR) {
      layer->free_buffers.clear();
      if (layer->own_al) alDeleteSources(1, &layer->al);
      continue;
    }
    cue.layers.push_back(std::move(layer));
  }
  if (cue.layers.empty()) return false;
  cue.al = cue.layers.front()->al;
  cue.own_al = false;
  // Every queue is filled before any source starts, so that decoding time cannot put the layers
  // out of step.
  for (auto& layer : cue.layers) FeedLayer(*layer);
  ApplyGain(cue);
  if (platform_source != nullptr) ApplyFilters(*platform_source);
  cue.paused = CategoryPaused(bank_cue.category);
  if (!cue.paused) PauseCue(cue, false);
  return true;
}

// Takes back the buffers that were played and refills them from the stream until none is free or
// the stream ends. False means the stream failed; a normal end returns true.
bool OpenAlAudioDevice::FeedLayer(Layer& layer) {
  ALint processed = 0;
  alGetSourcei(layer.al, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0 && !layer.queued.empty(); --processed) {
    ALuint buffer = layer.queued.front();
    alSourceUnqueueBuffers(layer.al, 1, &buffer);
    layer.queued.pop_front();
    layer.free_buffers.push_back(buffer);
  }
  const uint32_t channels = layer.stream->Channels();
  // The scratch buffer is shared by all layers, which works because OpenAL copies the samples
  // before the next layer is decoded.
  stream_scratch_.resize(size_t{kStreamFrames} * channels);
  while (!layer.free_buffers.empty() && !layer.stream->Finished()) {
    const uint32_t n = layer.stream->Decode(stream_scratch_.data(), kStreamFrames);
    // No frames although the stream is not finished: leaving the loop here keeps it from spinning,
    // and the return value reports a failure.
    if (n == 0) break;
    ALuint buffer = layer.free_buffers.back();
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, stream_scratch_.data(),
                 static_cast<ALsizei>(size_t{n} * channels * 2), static_cast<ALsizei>(layer.stream->Rate()));
    alSourceQueueBuffers(layer.al, 1, &buffer);
    layer.free_buffers.pop_back();
    layer.queued.push_back(buffer);
  }
  if (layer.packets != nullptr) {
    // The reader's counter is a running total, so only what was added since the last feed goes
    // into the device's sum.
    packets_read_ += layer.packets->PacketsRead() - layer.counted_packets;
    layer.counted_packets = layer.packets->PacketsRead();
  }
  return !layer.stream->Failed();
}

// Tops up every playing layered cue and ends one when all of its layers have decoded everything
// and stopped sounding. Called from DoWork and before each piece that Render makes.
void OpenAlAudioDevice::FeedStreams() {
  if (context_ == nullptr) return;
  for (auto& [id, cue] : cues_) {
    if (!cue.playing || cue.layers.empty()) continue;
    const BankCue* bank_cue = FindBankCue(cue.bank, cue.index);
    // A paused cue keeps its place, however little is left of it.
    bool done = !cue.paused;
    for (size_t i = 0; i < cue.layers.size(); ++i) {
      Layer& layer = *cue.layers[i];
      if (!FeedLayer(layer)) {
        // A stream that fails stops its cue; the notification tells its owner.
        LOG_WARN(logcat::kAudio, "sound bank %s cue %d: layer %d stopped: %s",
                 bank_cue != nullptr ? banks_[cue.bank].name.c_str() : "?", cue.index, layer.number,
                 layer.stream->Error().c_str());
        // The cue is ended after the loop, not here, because End clears the layer list being
        // walked.
        done = true;
        break;
      }
      ALint state = AL_STOPPED;
      alGetSourcei(layer.al, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING || !layer.stream->Finished()) done = false;
      // A layer that ran dry while more was coming goes on.
      if (!cue.paused && state != AL_PLAYING && !layer.queued.empty() && !layer.stream->Finished())
        alSourcePlay(layer.al);
    }
    if (done) End(id, cue);
  }
}

}  // namespace platform
