/*
 * Starts and stops the audio engine, loads and drops its banks, and runs the frame step that
 * retires finished cues. Init fills the pools of voices and sources; the load methods then check
 * bank images, register them with the engine and list them; each Step moves fades and sources on,
 * gives the engine its turn and takes stopped cues off the active list. Banks, cues, voices and
 * sources are counted, and each list here holds one reference that must be released when an item
 * leaves it for good. Shutdown empties those lists, so banks have to be loaded again after every
 * restart. The public bank views are copies, rebuilt whenever a bank list changes.
 */
#include "audio/sound_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "audio/level_sound_map.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/sound_voice.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/audio/openal/engine_bank.h"
#include "platform/fs/drives.h"

namespace {
// Set only by Create, so Get and CSoundBank::CreateCue must cope with null before that.
CSoundSystem* g_sound_system = nullptr;

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads a whole file through the drive layer; false when it cannot be opened
// or read in full.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  CFileStream stream(path.c_str(), "rb");
  if (!stream.IsOpen()) return false;
  const uint32_t size = stream.GetSize();
  bytes->assign(size, 0);
  // An empty file counts as read, and the early test avoids reading through the data pointer of an
  // empty vector. Callers must therefore expect success with zero bytes.
  return size == 0 || stream.Read(bytes->data(), 1, size) == size;
}

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  // Takes out the first match only and does nothing when the item is absent. The list's reference
  // is not dropped; the caller still has to release it.
  const auto at = std::find(list.begin(), list.end(), item);
  if (at != list.end()) list.erase(at);
}
}  // namespace

// ---------------------------------------------------------------- banks

CWaveBank::CWaveBank(const char* bank_name, const uint8_t* bank_data, uint32_t bank_size, bool owns)
    : name_hash(CrcString(0, bank_name != nullptr ? bank_name : "")),
      name(bank_name != nullptr ? bank_name : ""),
      data(bank_data),
      size(bank_size) {
  (void)owns;
}

CWaveBank::~CWaveBank() {
  // An id of 0 means the engine never took the bank. Members are destroyed after this body, so
  // owned sample bytes still exist while the engine lets go of them.
  if (engine_bank != 0) platform::AudioDevice().UnregisterWaveBank(engine_bank);
}

void CWaveBank::Release() {
  // The count starts at 1 for the creator. The destructor is private, so the bank must be made
  // with new and ended through here.
  if (--references_ == 0) delete this;
}

CSoundBank::CSoundBank(uint32_t hash, const uint8_t* bank_image, uint32_t bank_size, std::vector<uint8_t> bytes)
    : name_hash(hash), owned(std::move(bytes)) {
  // The pointer is taken after the bytes have moved into the member, so it points at storage that
  // lives as long as the bank. With no bytes handed over, the bank only borrows the caller's
  // image, which must outlive it.
  image = owned.empty() ? bank_image : owned.data();
  size = owned.empty() ? bank_size : static_cast<uint32_t>(owned.size());
}

CSoundBank::~CSoundBank() {
  if (engine_bank != 0) platform::AudioDevice().ReleaseSoundBank(engine_bank);
}

void CSoundBank::Release() {
  if (--references_ == 0) delete this;
}

int CSoundBank::FindCue(uint32_t cue_hash) const {
  // The binary search relies on the index being sorted by hash and then by cue number, as
  // AddSoundBank leaves it. If a hash occurs twice, the lower cue number is found.
  const auto at = std::lower_bound(index.begin(), index.end(), cue_hash,
                                   [](const std::pair<uint32_t, uint16_t>& e, uint32_t h) { return e.first < h; });
  return at != index.end() && at->first == cue_hash ? at->second : -1;
}

const SoundBankEntry* CSoundBank::Entry(int i) const {
  // The sign is tested before the cast, since -1, which FindCue returns for an unknown cue, would
  // otherwise become a huge unsigned number.
  return i >= 0 && static_cast<size_t>(i) < layout.entries.size() ? &layout.entries[static_cast<size_t>(i)]
                                                                    : nullptr;
}

CSoundCue* CSoundBank::CreateCue(int cue_index) {
  auto* cue = new CSoundCue(this, cue_index);
  if (!cue->Prepare()) {
    // A cue that cannot be prepared has not been listed yet, so its first reference is dropped
    // here.
    cue->Release();
    return nullptr;
  }
  // The active list takes over the creation reference, and Step releases it once the cue is idle
  // or the engine reports it stopped. The returned pointer is thus borrowed, and a caller who
  // keeps it needs a reference of its own.
  if (CSoundSystem* system = CSoundSystem::Get()) system->AddActiveCue(cue);
  return cue;
}

// ---------------------------------------------------------------- the system

CSoundSystem::CSoundSystem() {
  // An identity matrix puts the listener at the origin until the camera sets it. The engine is not
  // touched before Init.
  listener_ = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  reverb_current_ = ReverbEnvironmentAt(1).parameters;
}

CSoundSystem::~CSoundSystem() = default;

CConsoleSoundSystem::CConsoleSoundSystem() = default;

CSoundSystem* CSoundSystem::Create() {
  // Built once and never destroyed: the system lives across every state and
  // the program's end, when the engine behind it may already be gone.
  static CConsoleSoundSystem* system = new CConsoleSoundSystem;
  g_sound_system = system;
  return g_sound_system;
}

CSoundSystem* CSoundSystem::Get() { return g_sound_system; }

bool CSoundSystem::Init() {
  TraceCall("CSoundSystem::Init");
  // A second Init is a full restart: Shutdown also drops every loaded bank. After a failed start
  // initialised_ is still false, so the next attempt goes straight to the engine.
  if (initialised_) Shutdown();
  platform::IAudioDevice& engine = platform::AudioDevice();
  if (!engine.Initialise()) {
    LOG_WARN(logcat::kAudio, "the audio engine did not start; running silent");
    return false;
  }
  engine_ = true;
  // Raised only on a successful start, so a holder of engine ids can compare the number and notice
  // that they belong to an earlier run.
  ++engine_run_;
  // Only the low 16 bits choose the setting: 0x10002 is read as 2 and gives 3. An unknown value
  // leaves speakers_ as it was, which is 0 on a first start or after Shutdown.
  switch (engine.OutputSetting() & 0xFFFF) {
    case 0: speakers_ = 2; break;
    case 1: speakers_ = 1; break;
    case 2: speakers_ = 3; break;
    default: break;
  }
  // Voices: 1 direct, 4 two-dimensional, 32 point; a kind stops at its first
  // failure.
  const int voice_counts[3][2] = {{3, 1}, {1, 4}, {2, 32}};
  for (const auto& [kind, count] : voice_counts) {
    for (int i = 0; i < count; ++i) {
      auto* voice = new CConsoleSoundVoice(kind);
      if (!voice->Init()) {
        voice->Release();
        LOG_WARN(logcat::kAudio, "voice of kind %d refused after %d", kind, i);
        // Leaves only the inner loop, so the remaining kinds still get their voices and the system
        // starts with a smaller pool.
        break;
      }
      free_voices_.push_back(voice);
    }
  }
  // There are twice as many point sources as point voices, 64 against 32, so a source can exist
  // without a voice and voices have to be shared out.
  const int source_counts[3][2] = {{3, 1}, {1, 4}, {2, 64}};
  for (const auto& [kind, count] : source_counts)
    for (int i = 0; i < count; ++i) idle_sources_.push_back(new CSoundSource(kind));

  // The pools must be filled before this. Both defaults may come back null, hence the test below,
  // and Shutdown releases each of them once.
  default_direct_ = AcquireDirectSource(0);
  default_2d_ = Acquire2DSource(0);
  for (CSoundSource* source : {default_direct_, default_2d_})
    if (source != nullptr) source->follows_time_scale = false;
  // Cleared first so that SetEnvironment finds an index other than 1, whatever environment an
  // earlier run left behind.
  environment_ = 0;
  SetEnvironment(1, true);
  // A step of zero moves no fade; the flag asks for all categories to be applied, which the frame
  // step does not do.
  StepCategoryFades(0.0f, true);
  initialised_ = true;
  LOG_DEBUG(logcat::kAudio, "sound system started: %zu voices, %zu sources, speakers %d", free_voices_.size(),
            idle_sources_.size() + active_sources_.size(), speakers_);
  Update(0.0f);
  return true;
}

void CSoundSystem::Reset() {
  TraceCall("CSoundSystem::Reset");
  Shutdown();
}

void CSoundSystem::Shutdown() {
  // Base: every handle's cue and every active cue stop at once.
  for (CSoundHandle* handle : handles_) handle->Stop(true);
  // Both loops walk the live lists, so stopping a cue must not add to or remove from them. Stopped
  // cues are collected later, in the steps below.
  for (CSoundCue* cue : active_cues_) cue->Stop(true);
  UpdateSources(0.0f);
  // Walks a copy, because deactivating a source may change active_sources_ during the loop.
  for (CSoundSource* source : std::vector<CSoundSource*>(active_sources_)) DeactivateSource(source);
  if (default_2d_ != nullptr) default_2d_->Release();
  if (default_direct_ != nullptr) default_direct_->Release();
  default_2d_ = default_direct_ = nullptr;
  // The steps run while the engine is still up, so it can process the stops and report them. Cues
  // released there also leave the list, so the loop below releases only those that remain.
  Step(0.0f);
  Step(0.0f);
  for (CSoundHandle* handle : handles_) handle->Release();
  handles_.clear();
  for (CSoundCue* cue : active_cues_) cue->Release();
  active_cues_.clear();
  listener_cell_ = nullptr;
  for (CSoundBank* bank : sound_banks_) bank->Release();
  sound_banks_.clear();
  for (CWaveBank* bank : wave_banks_) bank->Release();
  wave_banks_.clear();
  // Console: voices come back from every source and go; the sources go.
  for (std::vector<CSoundSource*>* list : {&active_sources_, &idle_sources_, &new_point_sources_}) {
    for (CSoundSource* source : *list)
      if (CSoundVoice* voice = source->DetachVoice()) free_voices_.push_back(voice);
  }
  for (CSoundVoice* voice : free_voices_) voice->Release();
  free_voices_.clear();
  for (CSoundSource* source : new_point_sources_) source->Release();
  new_point_sources_.clear();
  for (CSoundSource* source : active_sources_) source->Release();
  active_sources_.clear();
  for (CSoundSource* source : idle_sources_) source->Release();
  idle_sources_.clear();
  // Comes after the banks and voices, because bank destructors still call the audio device to
  // unregister themselves.
  if (engine_) platform::AudioDevice().Shutdown();
  engine_ = false;
  speakers_ = 0;
  initialised_ = false;
  // The views hold raw pointers into bank data, so they must be emptied along with the banks.
  RebuildViews();
}

void CSoundSystem::Update(float step) {
  TraceCall("CSoundSystem::Update");
  Step(step);
}

void CSoundSystem::Step(float step) {
  UpdateEnvironment(step);
  StepCategoryFades(step, false);
  CollectHandles(step);
  UpdateSources(step);
  // The index moves on only when nothing was erased, because erasing slides the next cue into the
  // current place.
  for (size_t i = 0; i < active_cues_.size();) {
    if (active_cues_[i]->IsIdle()) {
      active_cues_[i]->Release();
      active_cues_.erase(active_cues_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // A silent run still ages fades, handles and idle cues above; only the exchange with the engine
  // is left out.
  if (!engine_) return;
  platform::IAudioDevice& engine = platform::AudioDevice();
  engine.DoWork(step);
  engine.Commit();
  uint32_t stopped = 0;
  // Drains all waiting notices in one step. Each takes at most one cue off the list, and a notice
  // for a cue already gone is ignored.
  while (engine.NextStopNotification(&stopped)) {
    for (size_t i = 0; i < active_cues_.size(); ++i) {
      CSoundCue* cue = active_cues_[i];
      if (cue->engine_cue != stopped) continue;
      active_cues_.erase(active_cues_.begin() + static_cast<std::ptrdiff_t>(i));
      // Cleared before the release so that a cue still held elsewhere no longer carries the id of
      // an engine cue that has ended.
      cue->engine_cue = 0;
      cue->Release();
      break;
    }
  }
}

float CSoundSystem::GetEngineVoiceFigure() const {
  if (!engine_) return 0.0f;
  const int count = platform::AudioDevice().StatusVoiceCount() & 0xFF;
  // The factor is 1/32, matching the 32 point voices asked for in Init: a count of 8 gives 0.75
  // and a count of 32 gives 0. The figure falls as the engine's count rises.
  return 1.0f - static_cast<float>(count) * 0.03125f;
}

float CSoundSystem::MemoryPressureFor(uint64_t available) {
  // The two branches meet without a jump: exactly 1048576 bytes also gives 0. With 262144 bytes
  // free the result is 0.75, and with none it is 1.
  if (available > 1048576u) return 0.0f;
  return 1.0f - static_cast<float>(available) / 1048576.0f;
}

// A packet of 150 halves to 75 and is raised to 100; 400 gives 200; 600 halves to 300 and is cut
// to 250.
uint32_t CSoundSystem::PrimeSize(uint32_t packet) { return std::clamp<uint32_t>(packet / 2, 100, 250); }

// The memory status is the platform's constant "plenty".
uint64_t CSoundSystem::AvailableMemory() { return uint64_t{64} << 20; }
// With the constant 64 MB above, this result is 0; MemoryPressureFor takes the amount as an
// argument and can yield other values.
float CSoundSystem::GetMemoryPressure() const { return MemoryPressureFor(AvailableMemory()); }

// Must follow every change to either bank list. The views take no references, and a rebuild
// invalidates entries a caller obtained earlier.
void CSoundSystem::RebuildViews() {
  sound_bank_view_.clear();
  for (const CSoundBank* bank : sound_banks_) sound_bank_view_.push_back(SoundBank{bank->name_hash, bank->image, bank->size});
  wave_bank_view_.clear();
  // A null data pointer is what marks a bank as streamed, and only then is its packet size shown.
  for (const CWaveBank* bank : wave_banks_)
    wave_bank_view_.push_back(Bank{bank->name, bank->data == nullptr ? bank->packet : 0, bank->data, bank->size, bank->path});
}

namespace {
// What the program checks of a wave bank before the engine sees it: that
// there is one (not an empty file) and that it starts with the signature
// every wave bank carries; its entries are the engine's.
const char* WaveBankFault(const uint8_t* header, uint64_t size) {
  if (size == 0) return "the file is empty";
  // The length is tested before the bytes are compared, so a file of three bytes is refused
  // without reading past its end.
  if (size < 4 || std::memcmp(header, "WBND", 4) != 0) return "it has no wave bank signature";
  return nullptr;
}

bool CheckWaveBank(const char* where, const uint8_t* data, uint32_t size) {
  const char* fault = WaveBankFault(data, size);
  if (fault == nullptr) return true;
  LOG_WARN(logcat::kAudio, "wave bank %s refused: %s", where, fault);
  return false;
}

// The start of a bank read in parts, from `offset` of the open file.
const char* StreamedWaveBankFault(CFileStream& stream, uint64_t offset) {
  const uint64_t file_size = stream.GetSize();
  if (file_size <= offset) return "the file is empty";
  uint8_t header[4] = {};
  stream.SeekSet(static_cast<int32_t>(offset));
  const size_t got = stream.Read(header, 1, sizeof header);
  stream.SeekSet(0);
  // After a short read the number of bytes obtained stands in for the size. With offset 2048 in a
  // file of 2050 bytes, two bytes arrive and the signature test refuses them.
  return WaveBankFault(header, got < sizeof header ? got : file_size - offset);
}
}  // namespace

bool CSoundSystem::LoadWaveBankFromMemory(const char* name, const uint8_t* data, uint32_t size) {
  TraceCall("CSoundSystem::LoadWaveBankFromMemory");
  const std::string bank_name = name != nullptr ? name : "";
  const std::string lower = Lower(bank_name);
  // Names marked for streaming are refused before any lookup. The lower-case copy serves only this
  // test; the hash and file name use the name as given.
  if (lower.find("-hd") != std::string::npos || lower.find("-dvd") != std::string::npos ||
      lower.rfind("t:", 0) == 0) {
    LOG_WARN(logcat::kAudio, "wave bank %s: a streamed bank cannot be held in memory", bank_name.c_str());
    return false;
  }
  const uint32_t hash = CrcString(0, bank_name.c_str());
  // A name that is already loaded returns false without a warning, so false does not always mean
  // the bank is missing.
  if (FindWaveBank(hash) != nullptr) return false;
  if (data == nullptr || size == 0) {
    const std::string file = bank_name + ".xwb";
    const PackageEntry* entry = FindMountedEntry(CrcString(0, file.c_str()));
    if (entry != nullptr && entry->data != nullptr) {
      // The bank will point straight into the mounted package, so the package must stay in memory
      // as long as the bank does. The same holds for data passed in by the caller.
      data = entry->data;
      size = entry->size;
    } else {
      // Not in a mounted package: the data root's copy is read whole.
      std::vector<uint8_t> bytes;
      const std::string path = std::string(kContentRoot) + file;
      if (!ReadWhole(path, &bytes)) {
        LOG_WARN(logcat::kAudio, "wave bank %s: not found", path.c_str());
        return false;
      }
      if (!CheckWaveBank(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))) return false;
      auto* bank = new CWaveBank(bank_name.c_str(), nullptr, 0, true);
      bank->owned = std::move(bytes);
      bank->data = bank->owned.data();
      bank->size = static_cast<uint32_t>(bank->owned.size());
      bank->path = path;
      bank->engine_bank = platform::AudioDevice().RegisterMemoryWaveBank(hash, bank->data, bank->size);
      // An id of 0 is a failure only while the engine runs. In a silent run the bank is kept
      // without an id, so lookups and views still work.
      if (engine_ && bank->engine_bank == 0) {
        bank->Release();
        return false;
      }
      wave_banks_.push_back(bank);
      LOG_INFO(logcat::kAudio, "wave bank %s read: %u bytes", path.c_str(), bank->size);
      RebuildViews();
      return true;
    }
  }
  if (!CheckWaveBank(bank_name.c_str(), data, size)) return false;
  auto* bank = new CWaveBank(bank_name.c_str(), data, size, false);
  bank->engine_bank = platform::AudioDevice().RegisterMemoryWaveBank(hash, data, size);
  if (engine_ && bank->engine_bank == 0) {
    bank->Release();
    return false;
  }
  wave_banks_.push_back(bank);
  LOG_INFO(logcat::kAudio, "wave bank %s in memory: %u bytes", bank_name.c_str(), size);
  RebuildViews();
  return true;
}

bool CSoundSystem::LoadWaveBank(const char* name, uint32_t packet, uint64_t offset) {
  TraceCall("CSoundSystem::LoadWaveBank");
  const std::string bank_name = name != nullptr ? name : "";
  // A name with a slash is taken as a complete path and is always streamed. A bare name is placed
  // under Audio, where its ending decides: "x-hd" is copied and then streamed, "x-dvd" is streamed
  // from the disc, and plain "x" is read whole.
  const bool given_path = bank_name.find_first_of("\\/") != std::string::npos;
  std::string path = given_path ? bank_name : std::string(kContentRoot) + "Audio\\" + bank_name + ".xwb";
  const std::string lower = Lower(path);
  const bool on_t = lower.rfind("t:", 0) == 0;
  const bool cached = lower.find("-hd.") != std::string::npos && !on_t;
  const bool streamed = on_t || lower.find("-dvd.") != std::string::npos;
  // A path from data stays inside its drive: no parent steps.
  if (given_path && (lower.find("..") != std::string::npos || platform::DriveOf(path) == 0)) {
    LOG_WARN(logcat::kAudio, "wave bank %s refused: not a path on a drive", path.c_str());
    return false;
  }
  if (!given_path && cached) {
    // Copied to the utility drive first, and streamed from the copy; when no
    // copy can be made the bank streams from the disc.
    CAsyncFile file;
    file.Open(path.c_str());
    if (file.AlignedSize() == 0) {
      LOG_WARN(logcat::kAudio, "wave bank %s: cannot be read for its copy", path.c_str());
      return false;
    }
    const bool copying = file.BeginCacheCopy();
    // The copy runs in the background, so it must finish before the file is closed and before the
    // copy is looked for.
    file.WaitIdle();
    file.Close();
    const std::string copy = "Z:\\" + bank_name + ".xwb";
    // Opening the copy proves that it exists; a copy that was merely begun is not enough to switch
    // the path.
    if (copying && CFileStream(copy.c_str(), "rb").IsOpen())
      path = copy;
    else
      LOG_INFO(logcat::kAudio, "wave bank %s: no copy on the utility drive; streamed from the disc", path.c_str());
  }
  const std::string bank_path = path;
  if (cached || streamed || given_path) {
    // Opened here only to check the start of the bank and learn the size. The engine is given the
    // path, not this stream.
    CFileStream stream(bank_path.c_str(), "rb");
    if (!stream.IsOpen()) {
      LOG_WARN(logcat::kAudio, "wave bank %s: not found", bank_path.c_str());
      return false;
    }
    if (const char* fault = StreamedWaveBankFault(stream, offset)) {
      LOG_WARN(logcat::kAudio, "wave bank %s refused: %s", bank_path.c_str(), fault);
      return false;
    }
    // The size is that of the whole file, including whatever lies before the offset.
    auto* bank = new CWaveBank(bank_name.c_str(), nullptr, stream.GetSize(), false);
    bank->path = bank_path;
    bank->packet = packet;
    bank->offset = offset;
    const uint32_t prime = PrimeSize(packet);
    bank->engine_bank = platform::AudioDevice().RegisterStreamedWaveBank(bank_path.c_str(), offset, packet, prime);
    if (engine_ && bank->engine_bank == 0) {
      bank->Release();
      return false;
    }
    wave_banks_.push_back(bank);
    LOG_DEBUG(logcat::kAudio, "streamed wave bank %s opened", bank_name.c_str());
    LOG_INFO(logcat::kAudio, "wave bank %s streamed from %s: packet %u, prime %u", bank_name.c_str(),
             bank_path.c_str(), packet, prime);
    RebuildViews();
    return true;
  }
  // A bank read whole uses neither the packet size nor the offset.
  std::vector<uint8_t> bytes;
  if (!ReadWhole(bank_path, &bytes)) {
    LOG_WARN(logcat::kAudio, "wave bank %s: not found", bank_path.c_str());
    return false;
  }
  auto* bank = new CWaveBank(bank_name.c_str(), nullptr, 0, true);
  bank->owned = std::move(bytes);
  bank->data = bank->owned.data();
  bank->size = static_cast<uint32_t>(bank->owned.size());
  bank->path = bank_path;
  bank->engine_bank = platform::AudioDevice().RegisterMemoryWaveBank(bank->name_hash, bank->data, bank->size);
  if (engine_ && bank->engine_bank == 0) {
    bank->Release();
    return false;
  }
  wave_banks_.push_back(bank);
  RebuildViews();
  return true;
}

bool CSoundSystem::AddSoundBank(uint32_t name_hash, const uint8_t* image, uint32_t size, std::vector<uint8_t> owned,
                                const char* label) {
  // Every sound bank load ends here. The bank is built first so that the checks read through
  // bank->image, which is valid for owned and borrowed images alike.
  auto* bank = new CSoundBank(name_hash, image, size, std::move(owned));
  std::string why;
  // The engine's block (its definitions and wave bank) is checked here too,
  // so that a damaged bank is refused alike whichever engine plays it.
  EngineBankBlock block;
  if (!ReadSoundBankLayout(bank->image, bank->size, false, &bank->layout, &why) ||
      !ReadEngineBankBlock(bank->image, bank->size, &block, &why)) {
    LOG_WARN(logcat::kAudio, "sound bank %s refused: %s", label, why.c_str());
    bank->Release();
    return false;
  }
  // The engine sees the image with bit 0 of the flags set and the word at 6
  // cleared; the program's copy keeps its flags.
  std::vector<uint8_t> engine_image(bank->image, bank->image + bank->size);
  engine_image[sound_bank::kFlags] |= 1;
  engine_image[sound_bank::kClearedWord] = engine_image[sound_bank::kClearedWord + 1] = 0;
  bank->engine_bank = platform::AudioDevice().CreateSoundBank(engine_image.data(), bank->size);
  if (engine_ && bank->engine_bank == 0) {
    LOG_WARN(logcat::kAudio, "sound bank %s refused by the engine", label);
    bank->Release();
    return false;
  }
  for (size_t i = 0; i < bank->layout.cue_hashes.size(); ++i)
    bank->index.emplace_back(bank->layout.cue_hashes[i], static_cast<uint16_t>(i));
  // Pairs sort by hash and then by cue number, the order FindCue's binary search needs.
  std::sort(bank->index.begin(), bank->index.end());
  sound_banks_.push_back(bank);
  LOG_INFO(logcat::kAudio, "sound bank %s: %zu cues%s", label, bank->layout.entries.size(),
           bank->layout.crc_form ? " (hashes)" : "");
  RebuildViews();
  return true;
}

bool CSoundSystem::LoadSoundBankFromMemory(const uint8_t* image, uint32_t size, const char* origin) {
  TraceCall("CSoundSystem::LoadSoundBankFromMemory");
  const std::string where =
      origin != nullptr && *origin != '\0' ? std::string(" of ") + origin : std::string();
  SoundBankLayout layout;
  std::string why;
  // This first reading supplies the bank's own name for the hash and the log label. AddSoundBank
  // parses the image again into the bank's own layout.
  if (!ReadSoundBankLayout(image, size, true, &layout, &why)) {
    LOG_WARN(logcat::kAudio, "sound bank image%s refused: %s", where.c_str(), why.c_str());
    return false;
  }
  return AddSoundBank(layout.name_hash, image, size, {}, (layout.name + where).c_str());
}

bool CSoundSystem::LoadSoundBankFromMemory(const char* name, const uint8_t* image, uint32_t size) {
  TraceCall("CSoundSystem::LoadSoundBankFromMemory");
  if (image == nullptr || size == 0) return false;
  const char* label = name != nullptr ? name : "";
  return AddSoundBank(CrcString(0, label), image, size, {}, label);
}

bool CSoundSystem::LoadSoundBank(const char* name) {
  TraceCall("CSoundSystem::LoadSoundBank");
  const std::string bank_name = name != nullptr ? name : "";
  const std::string path = std::string(kContentRoot) + "Audio\\" + bank_name + ".xsb";
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, &bytes)) {
    LOG_WARN(logcat::kAudio, "sound bank %s: cannot be read", path.c_str());
    return false;
  }
  // Taken before the call, since the move could empty the vector before its size was read as
  // another argument.
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  return AddSoundBank(CrcString(0, bank_name.c_str()), nullptr, size, std::move(bytes), bank_name.c_str());
}

void CSoundSystem::UnloadSoundBank(uint32_t name_hash) {
  TraceCall("CSoundSystem::UnloadSoundBank");
  CSoundBank* bank = FindSoundBank(name_hash);
  if (bank == nullptr) return;
  // Stopped cues stay on the active list until a later step collects them. They are stopped before
  // the list's reference to the bank is dropped.
  for (CSoundCue* cue : active_cues_)
    if (cue->Bank() == bank) cue->Stop(true);
  Remove(sound_banks_, bank);
  bank->Release();
  RebuildViews();
}

void CSoundSystem::UnloadWaveBank(const char* name) {
  TraceCall("CSoundSystem::UnloadWaveBank");
  CWaveBank* bank = FindWaveBank(name != nullptr ? CrcString(0, name) : 0);
  if (bank == nullptr) return;
  Remove(wave_banks_, bank);
  bank->Release();
  RebuildViews();
}

void CSoundSystem::KeepWaveBanks(const uint32_t* hashes, int count) {
  StopAllCues();
  // Walks a copy because Remove edits the real list. With a null array or a count of 0, no bank is
  // kept.
  for (CWaveBank* bank : std::vector<CWaveBank*>(wave_banks_)) {
    bool keep = false;
    for (int i = 0; i < count && hashes != nullptr; ++i) keep = keep || hashes[i] == bank->name_hash;
    if (keep) continue;
    Remove(wave_banks_, bank);
    bank->Release();
  }
  RebuildViews();
}

CSoundBank* CSoundSystem::FindCue(uint32_t cue_hash, int* cue_index) const {
  // Banks are searched in load order, so the earliest loaded bank wins when two define the same
  // cue. The index is written only on success.
  for (CSoundBank* bank : sound_banks_) {
    const int index = bank->FindCue(cue_hash);
    if (index < 0) continue;
    if (cue_index != nullptr) *cue_index = index;
    return bank;
  }
  return nullptr;
}

bool CSoundSystem::HasCue(uint32_t cue_hash) const { return FindCue(cue_hash, nullptr) != nullptr; }

CSoundBank* CSoundSystem::FindSoundBank(uint32_t name_hash) const {
  for (CSoundBank* bank : sound_banks_)
    if (bank->name_hash == name_hash) return bank;
  return nullptr;
}

CWaveBank* CSoundSystem::FindWaveBank(uint32_t name_hash) const {
  for (CWaveBank* bank : wave_banks_)
    if (bank->name_hash == name_hash) return bank;
  return nullptr;
}

bool CSoundSystem::ForgetHandle(CSoundHandle* handle) {
  const auto at = std::find(handles_.begin(), handles_.end(), handle);
  if (at == handles_.end()) return false;
  // The list's reference passes to the caller, who must now release it.
  handles_.erase(at);
  return true;
}

void CSoundSystem::AddHandle(CSoundHandle* handle) {
  // The list holds a reference of its own, which Shutdown releases if the handle is still listed.
  handle->AddRef();
  handles_.push_back(handle);
}

uint32_t InterfaceRefusalCue = 0;

uint32_t PlaySoundCue(CSoundSystem* sound, uint32_t cue_hash) {
  if (sound == nullptr) return 0;
  // Counts requests, including those that fail to start. It is separate from the list that
  // CuesPlayed returns.
  ++sound->cues_played;
  return sound->PlayUICue(cue_hash) ? 1u : 0u;
}
