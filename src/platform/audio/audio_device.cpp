/*
 * Provides the current audio device through one slot, along with a silent backend and a recording
 * one that imitates an engine in memory. The recorder turns each logged call into a text line,
 * which Keep counts, stores and optionally writes to a file. Banks, cues, sources and streams live
 * in maps keyed by ids from one counter, so an id is not shared between kinds. A cue goes from
 * PrepareCue to PlayCue, runs down in DoWork, and passes through End, which either queues a stop
 * notification or marks it for removal. The number formatting at the top keeps per-frame call
 * lines cheap while matching printf.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "platform/audio/bank_format.h"
#include "platform/service_slot.h"

namespace platform {
namespace {
ServiceSlot<IAudioDevice>& Slot() {
  // The recorder is constructed while the slot's argument is evaluated, so it is complete before
  // the slot and destroyed after it.
  static ServiceSlot<IAudioDevice> slot(&ProgramAudioRecorder());
  return slot;
}
// 255 shares the last of the six records with category 5. Other numbers pass through unchanged, so
// callers must check the range before indexing with the result.
int CategoryRecord(int category) { return category == 255 ? 5 : category; }

// A call line built piece by piece, for the calls made every frame: the
// text is the one the printf format beside each use gives, without the cost
// of parsing the format and of printf's float conversion.
class CallLine {
 public:
  CallLine& Text(std::string_view text) {
    // Text beyond the room is cut, not refused: with 250 characters held, a piece of 10 adds 5,
    // and later pieces add nothing. The buffer has no closing zero, so it must be read through
    // View while the CallLine still lives.
    const size_t n = std::min(text.size(), kRoom - size_);
    std::memcpy(line_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  CallLine& Unsigned(uint32_t value) { return Integer(value); }
  CallLine& Signed(int32_t value) { return Integer(value); }
  // As "%.<precision>f" prints `value`.
  CallLine& Fixed(float value, int precision) {
    // The largest float has 39 whole digits; with a sign, a point and 4 decimals that makes 45
    // characters, so 64 is enough for the precisions used here.
    char digits[64];
    return Text(std::string_view(digits, FormatFixedFloat(digits, sizeof digits, value, precision)));
  }
  CallLine& Point(const Vector3& v) {
    return Text("(").Fixed(v.x, 2).Text(", ").Fixed(v.y, 2).Text(", ").Fixed(v.z, 2).Text(")");
  }
  std::string_view View() const { return std::string_view(line_, size_); }

 private:
  template <class T>
  CallLine& Integer(T value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room.
    char digits[16];
    const auto done = std::to_chars(digits, digits + sizeof digits, value);
    return Text(std::string_view(digits, static_cast<size_t>(done.ptr - digits)));
  }

  // As much as the printf form's 256-byte buffer holds.
  static constexpr size_t kRoom = 255;
  char line_[kRoom];
  size_t size_ = 0;
};
}  // namespace

size_t FormatFixed(char* out, size_t room, double value, int precision) {
  // Must come first, since room - 1 below would wrap around for an unsigned zero.
  if (room == 0) return 0;
  // std::to_chars with a precision writes the digits printf writes (in the
  // "C" locale the program keeps); what it cannot do (infinities, NaNs,
  // lack of room) printf does.
  if (std::isfinite(value)) {
    // One byte is held back because to_chars writes no closing zero.
    const auto done = std::to_chars(out, out + room - 1, value, std::chars_format::fixed, precision);
    if (done.ec == std::errc{}) {
      *done.ptr = '\0';
      return static_cast<size_t>(done.ptr - out);
    }
  }
  const int n = std::snprintf(out, room, "%.*f", precision, value);
  // snprintf returns the length it wanted to write, which can exceed the buffer, so the result is
  // limited to what was really stored.
  return n < 0 ? 0 : std::min(static_cast<size_t>(n), room - 1);
}

size_t FormatFixedFloat(char* out, size_t room, float value, int precision) {
  // A float has 24 significant bits and 10^4 = 625 * 2^4 adds at most 10, so
  // the float times 10^precision is exact in a double for precisions up to 4;
  // rounding that product to a whole number in the current rounding mode is
  // the rounding printf makes of the exact decimal value. Below 2^53 the
  // whole number is exact too, and its digits are the ones printf writes.
  static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  if (precision >= 0 && precision <= 4) {
    // Under the default rounding mode ties go to the even number: 0.125 at precision 2 becomes
    // 12.5, then 12, and prints as "0.12".
    const double whole = std::nearbyint(static_cast<double>(value) * kScale[precision]);
    if (std::fabs(whole) < 0x1p53) {  // false for infinities and NaNs
      auto digits = static_cast<uint64_t>(std::fabs(whole));
      char text[32];
      // Digits come out lowest first, so the text is built backwards from the end of the buffer.
      // Below 2^53 there are at most 16 digits, plus a point and a sign, which fits in 32.
      char* first = text + sizeof text;
      for (int i = 0; i < precision; ++i, digits /= 10) *--first = static_cast<char>('0' + digits % 10);
      if (precision > 0) *--first = '.';
      // Runs at least once, so a value below one still gets its leading zero: 12 at precision 2
      // writes "2", "1", the point, then "0".
      do {
        *--first = static_cast<char>('0' + digits % 10);
        digits /= 10;
      } while (digits != 0);
      // The sign is taken from the original value, because the digits come from an absolute value
      // and may have rounded to zero: -0.001 at precision 2 gives "-0.00", as printf does.
      if (std::signbit(value)) *--first = '-';
      const auto length = static_cast<size_t>(text + sizeof text - first);
      // Strictly less, to leave a byte for the closing zero. If the text does not fit, nothing has
      // been written yet and the general path below does the cutting.
      if (length < room) {
        std::memcpy(out, first, length);
        out[length] = '\0';
        return length;
      }
    }
  }
  // Also reached for precisions outside 0 to 4, for scaled values of 2^53 or more, and for
  // infinities and NaNs.
  return FormatFixed(out, room, value, precision);
}

IAudioDevice& AudioDevice() { return Slot().Get(); }
IAudioDevice* SetAudioDevice(IAudioDevice* backend) { return Slot().Set(backend); }

RecordingAudioDevice& ProgramAudioRecorder() {
  static RecordingAudioDevice recorder;
  return recorder;
}

bool SelectAudioBackend(const std::string& name, std::FILE* call_log) {
  // Static because the slot is handed its address, which must stay valid after this function
  // returns.
  static NullAudioDevice silent;
  if (name == "null") {
    SetAudioDevice(&silent);
    return true;
  }
  // An empty name selects the recorder too. The log is set before the device is switched, so the
  // first call through the slot is already written to it. An unknown name changes neither the log
  // nor the device.
  if (name == "record" || name.empty()) {
    ProgramAudioRecorder().SetCallLog(call_log);
    SetAudioDevice(&ProgramAudioRecorder());
    return true;
  }
  return false;
}

uint32_t NullAudioDevice::CreateSoundBank(const uint8_t* image, uint32_t size) {
  SoundBankLayout layout;
  std::string why;
  // The image is parsed only to learn how many cues it has, which later bounds the cue indexes. An
  // unreadable image gives 0, the id for none.
  if (!ReadSoundBankLayout(image, size, false, &layout, &why)) return 0;
  const uint32_t id = next_id_++;
  cue_counts_[id] = static_cast<uint32_t>(layout.entries.size());
  return id;
}

uint32_t NullAudioDevice::PrepareCue(uint32_t bank, int cue_index) {
  const auto found = cue_counts_.find(bank);
  if (found == cue_counts_.end() || cue_index < 0 || static_cast<uint32_t>(cue_index) >= found->second) return 0;
  // The cue id is not remembered, which is why PlayCue can check only that the cue is not 0 and
  // that the bank exists.
  return next_id_++;
}

bool NullAudioDevice::CueProperties(uint32_t bank, int cue_index, int32_t* value, uint32_t* length_ms) {
  const auto found = cue_counts_.find(bank);
  if (found == cue_counts_.end() || cue_index < 0 || static_cast<uint32_t>(cue_index) >= found->second) return false;
  *value = 0;
  *length_ms = 0;
  return true;
}

bool NullAudioDevice::PlayCue(uint32_t bank, uint32_t cue, uint32_t) {
  return cue_counts_.count(bank) != 0 && cue != 0;
}

bool NullAudioDevice::NextStopNotification(uint32_t* cue) {
  if (stopped_.empty()) return false;
  *cue = stopped_.front();
  stopped_.pop_front();
  return true;
}

void RecordingAudioDevice::Log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf ends the line within 255 characters, so strlen gives the length actually stored
  // rather than the length the format asked for.
  Keep(std::string_view(line, std::strlen(line)));
}

// All recorded lines end here, so the count, the kept lines and the file stay in step. The file
// gets the line as passed, while the kept copy has less room.
void RecordingAudioDevice::Keep(std::string_view line) {
  ++call_count_;
  kept_.Add(line);
  if (log_ != nullptr) std::fprintf(log_, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::vector<std::string> RecordingAudioDevice::Calls() const { return kept_.Lines(); }

bool RecordingAudioDevice::Initialise() {
  // Logged before the refusal is acted on, so a refused start also leaves a line.
  Log("CreateEngine 188 32 32 256 0%s", refuse_engine ? " -> refused" : "");
  if (refuse_engine) return false;
  initialised_ = true;
  return true;
}

// Cues are dropped without going through End, so no stop lines or notifications follow. The id
// counter, pause flags and category volumes are kept, so ids handed out earlier do not come back
// after a restart.
void RecordingAudioDevice::Shutdown() {
  Log("ReleaseEngine");
  initialised_ = false;
  banks_.clear();
  cues_.clear();
  sources_.clear();
  streams_.clear();
  stopped_.clear();
}

uint32_t RecordingAudioDevice::CreateStreamVoice(uint32_t rate, int category) {
  const int record = CategoryRecord(category);
  // Needs a prior Initialise, a rate from 4000 to 96000, and a category from 0 to 4. 255 maps to
  // record 5 and is therefore refused.
  if (!initialised_ || rate < 4000 || rate > 96000 || record < 0 || record > 4 || refuse_sources) {
    Log("CreateStreamVoice %u %d -> 0", rate, category);
    return 0;
  }
  const uint32_t id = next_id_++;
  streams_[id] = Stream{rate, category, false, 0.0};
  Log("CreateStreamVoice %u %d -> %u", rate, category, id);
  return id;
}

bool RecordingAudioDevice::QueueStreamVoice(uint32_t voice, const int16_t* frames, uint32_t count) {
  const auto found = streams_.find(voice);
  // A block is taken whole or not at all. The limit is 192000 frames: with 190000 waiting, 2000
  // more are accepted and 2001 refused. Only the count is kept, not the samples.
  const bool ok = found != streams_.end() && frames != nullptr &&
                  found->second.queued + count <= static_cast<double>(kStreamQueueFrames);
  Log("QueueStreamVoice %u %u%s", voice, count, ok ? "" : " refused");
  if (ok) found->second.queued += count;
  return ok;
}

void RecordingAudioDevice::PauseStreamVoice(uint32_t voice, bool paused) {
  Log("%s %u", paused ? "PauseStreamVoice" : "ResumeStreamVoice", voice);
  const auto found = streams_.find(voice);
  if (found != streams_.end()) found->second.paused = paused;
}

void RecordingAudioDevice::ReleaseStreamVoice(uint32_t voice) {
  Log("ReleaseStreamVoice %u", voice);
  streams_.erase(voice);
}

uint32_t RecordingAudioDevice::OutputSetting() {
  Log("OutputSetting -> %u", output_setting);
  return output_setting;
}

// Ends a cue but leaves its map entry, so callers may use it while looping over the cues. With a
// notification requested, the entry stays until NextStopNotification takes it; otherwise it is
// marked done and DoWork removes it.
void RecordingAudioDevice::End(uint32_t id, Cue& cue) {
  cue.playing = false;
  cue.done = !cue.notify;
  if (cue.notify) stopped_.push_back(id);
  cue.notify = false;
  Log("CueStopped %u", id);
}

// Advances the simulated time. Cues are aged first, then finished ones are removed, then streams
// are drained.
void RecordingAudioDevice::DoWork(float step_seconds) {
  Keep(CallLine().Text("DoWork ").Fixed(step_seconds, 4).View());  // "DoWork %.4f"
  for (auto& [id, cue] : cues_) {
    // Looping cues have no remaining time to count down; they end only through a stop or the
    // release of their source or bank.
    if (!cue.playing || cue.loops) continue;
    const auto bank = banks_.find(cue.bank);
    // The category comes from the cue's entry in its bank; if bank or index cannot be found,
    // category 0 is assumed.
    const int category = bank != banks_.end() && cue.index >= 0 &&
                                 static_cast<size_t>(cue.index) < bank->second.categories.size()
                             ? bank->second.categories[static_cast<size_t>(cue.index)]
                             : 0;
    // A paused category freezes the cue's remaining time, and record 5 freezes every cue. The
    // bound check keeps larger category bytes from indexing past the six flags.
    if ((category < 6 && paused_[category]) || paused_[5]) continue;
    // A 1500 ms cue starts at about 1.5; a step of 1 second leaves 0.5, and the next one takes it
    // below zero and ends it.
    cue.left -= step_seconds;
    if (cue.left <= 0.0f) End(id, cue);
  }
  // Cues that ended without a notification waiting are forgotten.
  std::erase_if(cues_, [](const auto& entry) { return entry.second.done; });
  // Stream voices play their frames as time passes.
  for (auto& [id, stream] : streams_) {
    const int category = CategoryRecord(stream.category);
    if (stream.paused || paused_[5] || (category >= 0 && category < 5 && paused_[category])) continue;
    // A step of 0.5 seconds at rate 48000 plays 24000 frames. The clamp at zero means time spent
    // with an empty queue is not charged to frames queued later.
    stream.queued = std::max(0.0, stream.queued - static_cast<double>(step_seconds) * stream.rate);
  }
}

// Only logged: the recorder stores the listener position when it is set, so nothing waits for a
// commit.
void RecordingAudioDevice::Commit() { Keep("Commit"); }

uint32_t RecordingAudioDevice::RegisterMemoryWaveBank(uint32_t name_hash, const uint8_t*, uint32_t size) {
  const uint32_t id = next_id_++;
  Log("RegisterWaveBank %08X memory %u bytes -> %u", name_hash, size, id);
  return id;
}

uint32_t RecordingAudioDevice::RegisterStreamedWaveBank(const char* path, uint64_t offset, uint32_t packet,
                                                        uint32_t prime) {
  const uint32_t id = next_id_++;
  Log("RegisterWaveBank %s streamed offset %llu packet %u prime %u -> %u", path,
      static_cast<unsigned long long>(offset), packet, prime, id);
  return id;
}

void RecordingAudioDevice::UnregisterWaveBank(uint32_t bank) { Log("UnregisterWaveBank %u", bank); }

uint32_t RecordingAudioDevice::CreateSoundBank(const uint8_t* image, uint32_t size) {
  SoundBankLayout layout;
  std::string why;
  if (!ReadSoundBankLayout(image, size, false, &layout, &why)) {
    Log("CreateSoundBank %u bytes -> refused (%s)", size, why.c_str());
    return 0;
  }
  const uint32_t id = next_id_++;
  Bank& bank = banks_[id];
  for (const SoundBankEntry& e : layout.entries) {
    // Both lists are filled together, so one cue index is valid for lengths and categories alike.
    bank.lengths.push_back(e.length_ms);
    bank.categories.push_back(e.category);
  }
  Log("CreateSoundBank %s %u bytes %zu cues -> %u", layout.name.c_str(), size, layout.entries.size(), id);
  return id;
}

void RecordingAudioDevice::ReleaseSoundBank(uint32_t bank) {
  Log("ReleaseSoundBank %u", bank);
  // Playing cues go through End first, so requested notifications are still queued. Their entries
  // are then erased, and a queued id may therefore outlive its cue, which the later erase by id
  // tolerates.
  for (auto& [id, cue] : cues_)
    if (cue.bank == bank && cue.playing) End(id, cue);
  std::erase_if(cues_, [bank](const auto& entry) { return entry.second.bank == bank; });
  banks_.erase(bank);
}

uint32_t RecordingAudioDevice::PrepareCue(uint32_t bank, int cue_index) {
  const auto found = banks_.find(bank);
  if (refuse_prepare || found == banks_.end() || cue_index < 0 ||
      static_cast<size_t>(cue_index) >= found->second.lengths.size()) {
    Log("PrepareCue %u %d 8 -> refused", bank, cue_index);
    return 0;
  }
  const uint32_t id = next_id_++;
  Cue& cue = cues_[id];
  cue.bank = bank;
  cue.index = cue_index;
  const uint32_t length = found->second.lengths[static_cast<size_t>(cue_index)];
  // A special length value marks a loop. For other cues the milliseconds become seconds, the unit
  // DoWork subtracts.
  cue.loops = length == sound_bank::kLoops;
  cue.left = cue.loops ? 0.0f : static_cast<float>(length) * 0.001f;
  Log("PrepareCue %u %d 8 -> %u", bank, cue_index, id);
  return id;
}

bool RecordingAudioDevice::CueProperties(uint32_t bank, int cue_index, int32_t* value, uint32_t* length_ms) {
  const auto found = banks_.find(bank);
  // On failure nothing is logged and the caller's outputs are left untouched.
  if (found == banks_.end() || cue_index < 0 || static_cast<size_t>(cue_index) >= found->second.lengths.size())
    return false;
  *value = 0;
  *length_ms = found->second.lengths[static_cast<size_t>(cue_index)];
  Log("CueProperties %u %d -> %u ms", bank, cue_index, *length_ms);
  return true;
}

bool RecordingAudioDevice::PlayCue(uint32_t bank, uint32_t cue, uint32_t source) {
  const auto found = cues_.find(cue);
  // The cue must belong to the named bank and must not be playing already. The source number is
  // stored without being looked up.
  if (refuse_play || found == cues_.end() || found->second.bank != bank || found->second.playing) {
    Log("PlayCue %u %u on %u -> refused", bank, cue, source);
    return false;
  }
  found->second.playing = true;
  found->second.source = source;
  Log("PlayCue %u %u on %u", bank, cue, source);
  return true;
}

// The cue ends at once whatever `immediate` says; the flag changes only the number logged. A cue
// that is not playing is just marked done, without a notification, and the next DoWork removes it.
void RecordingAudioDevice::StopCue(uint32_t bank, uint32_t cue, bool immediate) {
  Log("StopCue %u %u -1 %d", bank, cue, immediate ? 2 : 0);
  const auto found = cues_.find(cue);
  if (found == cues_.end()) return;
  if (found->second.playing)
    End(cue, found->second);
  else
    found->second.done = true;
}

void RecordingAudioDevice::NotifyWhenStopped(uint32_t bank, uint32_t cue) {
  Log("RegisterNotification 1 %u %u", bank, cue);
  const auto found = cues_.find(cue);
  // Only End reads this flag, so it has to be set before the cue stops.
  if (found != cues_.end()) found->second.notify = true;
}

bool RecordingAudioDevice::NextStopNotification(uint32_t* cue) {
  if (stopped_.empty()) return false;
  *cue = stopped_.front();
  stopped_.pop_front();
  // Taking the notification is what finally frees the cue, since End left it unmarked for DoWork.
  cues_.erase(*cue);
  return true;
}

bool RecordingAudioDevice::SetCueVariable(uint32_t cue, const char* name, float value) {
  // "SetCueVariable 1 1 255 0 0.0 %.3f %u %s"
  Keep(CallLine()
           .Text("SetCueVariable 1 1 255 0 0.0 ")
           .Fixed(value, 3)
           .Text(" ")
           .Unsigned(cue)
           .Text(" ")
           .Text(name != nullptr ? name : "")
           .View());
  return cues_.count(cue) != 0;
}

bool RecordingAudioDevice::PauseCategory(int category, bool paused) {
  Log("%s %d", paused ? "PauseCategory" : "ResumeCategory", category);
  const int record = CategoryRecord(category);
  if (record < 0 || record > 5) return false;
  // Record 5 is a flag of its own, so resuming it leaves categories that were paused one by one
  // still paused.
  paused_[record] = paused;
  return true;
}

bool RecordingAudioDevice::SetCategoryVolume(int category, int32_t millibels) {
  // "SetCategoryVolume %d %d"
  Keep(CallLine().Text("SetCategoryVolume ").Signed(category).Text(" ").Signed(millibels).View());
  // The call is logged before the range is checked, so a rejected category still appears in the
  // log.
  const int record = CategoryRecord(category);
  if (record < 0 || record > 5) return false;
  category_mb_[record] = millibels;
  return true;
}

int32_t RecordingAudioDevice::CategoryMillibels(int category) const {
  const int record = CategoryRecord(category);
  return record >= 0 && record <= 5 ? category_mb_[record] : 0;
}

bool RecordingAudioDevice::SetGlobalVariable(int index, int32_t value) {
  // "SetGlobalVariable %d %d"
  Keep(CallLine().Text("SetGlobalVariable ").Signed(index).Text(" ").Signed(value).View());
  return index >= 0 && index < 32;
}

uint32_t RecordingAudioDevice::CreateSource(uint32_t flags) {
  if (refuse_sources) {
    Log("CreateSource %08X -> refused", flags);
    return 0;
  }
  const uint32_t id = next_id_++;
  // The flags are kept because StatusVoiceCount picks out sources by their low byte.
  sources_[id] = flags;
  Log("CreateSource %08X -> %u", flags, id);
  return id;
}

void RecordingAudioDevice::ReleaseSource(uint32_t source) {
  Log("ReleaseSource %u", source);
  // The source's playing cues are ended, not erased, so their notifications and removal take the
  // usual path.
  for (auto& [id, cue] : cues_)
    if (cue.source == source && cue.playing) End(id, cue);
  sources_.erase(source);
}

// Like the other source setters below, this stores nothing: it logs the values and answers whether
// the source exists.
bool RecordingAudioDevice::SetSourceMode(uint32_t source, int mode, bool immediate) {
  Log("SetSourceMode %u %d%s", source, mode, immediate ? " now" : "");
  return sources_.count(source) != 0;
}

bool RecordingAudioDevice::SetSourcePosition(uint32_t source, const Vector3& at, bool immediate) {
  // "SetSourcePosition %u (%.2f, %.2f, %.2f)%s"
  Keep(CallLine()
           .Text("SetSourcePosition ")
           .Unsigned(source)
           .Text(" ")
           .Point(at)
           .Text(immediate ? " now" : "")
           .View());
  return sources_.count(source) != 0;
}

bool RecordingAudioDevice::SetSourceVelocity(uint32_t source, const Vector3& v, bool immediate) {
  Log("SetSourceVelocity %u (%.2f, %.2f, %.2f)%s", source, static_cast<double>(v.x), static_cast<double>(v.y),
      static_cast<double>(v.z), immediate ? " now" : "");
  return sources_.count(source) != 0;
}

bool RecordingAudioDevice::SetSourceParameters(uint32_t source, const SourceParameters& p, bool immediate) {
  // Of the parameters, only the obstruction and occlusion values reach the log.
  Log("SetSourceParameters %u obstruction %d %.2f occlusion %d %.2f%s", source, p.obstruction_hf,
      static_cast<double>(p.obstruction_lf_ratio), p.occlusion_hf, static_cast<double>(p.occlusion_lf_ratio),
      immediate ? " now" : "");
  return sources_.count(source) != 0;
}

bool RecordingAudioDevice::SetSourcePitch(uint32_t source, int32_t pitch) {
  Log("SetSourcePitch %u %d", source, pitch);
  return sources_.count(source) != 0;
}

bool RecordingAudioDevice::SetSourceMixBins(uint32_t source, const int* bins, const int32_t* millibels, int count) {
  std::string text;
  // Each pair is written as bin:volume, so bins 3 and 5 at -600 and 0 give " 3:-600 5:0". A count
  // of zero adds nothing.
  for (int i = 0; i < count; ++i) text += " " + std::to_string(bins[i]) + ":" + std::to_string(millibels[i]);
  Log("SetSourceMixBins %u%s", source, text.c_str());
  return sources_.count(source) != 0;
}

int RecordingAudioDevice::StatusVoiceCount() {
  // A value of zero or more set by a test replaces the count entirely.
  if (status_voice_count >= 0) return status_voice_count;
  int free_voices = 0;
  // Counts sources whose low flag byte is 2 and that have no playing cue: flags 0x20000002
  // qualify, 0x20000001 do not. The result is capped at 32.
  for (const auto& [id, flags] : sources_)
    if ((flags & 0xFF) == 2 && !SourcePlaying(id)) ++free_voices;
  return std::min(free_voices, 32);
}

// Playing is a property of cues, not of sources, so the answer comes from searching the cues for
// one attached to this source.
bool RecordingAudioDevice::SourcePlaying(uint32_t source) {
  for (const auto& [id, cue] : cues_)
    if (cue.source == source && cue.playing) return true;
  return false;
}

void RecordingAudioDevice::SetListenerPosition(const Vector3& at) {
  // The position is stored so that checks can read it back; velocity, orientation and reverb are
  // only logged.
  listener_ = at;
  // "SetListenerPosition (%.2f, %.2f, %.2f)"
  Keep(CallLine().Text("SetListenerPosition ").Point(at).View());
}

void RecordingAudioDevice::SetListenerVelocity(const Vector3& v) {
  // "SetListenerVelocity (%.2f, %.2f, %.2f)"
  Keep(CallLine().Text("SetListenerVelocity ").Point(v).View());
}

void RecordingAudioDevice::SetListenerOrientation(const Vector3& f, const Vector3& t) {
  // "SetListenerOrientation (%.2f, %.2f, %.2f) (%.2f, %.2f, %.2f)"
  Keep(CallLine().Text("SetListenerOrientation ").Point(f).Text(" ").Point(t).View());
}

// The values are logged in the struct's field order, with the number of decimals chosen per field,
// so a new field must be added at the matching place.
void RecordingAudioDevice::SetListenerReverb(const ReverbParameters& p) {
  // "SetListenerReverb %d %d %.2f %.2f %.2f %d %.3f %d %.3f %.1f %.1f %.1f"
  Keep(CallLine()
           .Text("SetListenerReverb ")
           .Signed(p.room)
           .Text(" ")
           .Signed(p.room_hf)
           .Text(" ")
           .Fixed(p.room_rolloff, 2)
           .Text(" ")
           .Fixed(p.decay_time, 2)
           .Text(" ")
           .Fixed(p.decay_hf_ratio, 2)
           .Text(" ")
           .Signed(p.reflections)
           .Text(" ")
           .Fixed(p.reflections_delay, 3)
           .Text(" ")
           .Signed(p.reverb)
           .Text(" ")
           .Fixed(p.reverb_delay, 3)
           .Text(" ")
           .Fixed(p.diffusion, 1)
           .Text(" ")
           .Fixed(p.density, 1)
           .Text(" ")
           .Fixed(p.hf_reference, 1)
           .View());
}

int RecordingAudioDevice::PlayingCues() const {
  int n = 0;
  for (const auto& [id, cue] : cues_) n += cue.playing ? 1 : 0;
  return n;
}

}  // namespace platform
