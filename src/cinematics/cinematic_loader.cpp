// Reading a ".CIN" file at level start: the copy to the utility drive, the
// table section, the sound bank with its streamed wave bank, and the stream
// kept open for the definitions; then the look-ups of its tables.
#include <cstring>

#include "app/game_setup.h"
#include "app/level/downloaded_content.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/scene_events.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "core/files/raw_file.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "platform/fs/file_system.h"

namespace {

// The longest path the file names may take (63 characters).
constexpr size_t kCinematicPathCapacity = 64;
constexpr uint32_t kStreamingValue = 250;

// Lets the table reader work on an open raw file. It borrows the file, which must outlive it, and
// takes the size once at construction.
class RawFileSource : public CinematicFileSource {
 public:
  explicit RawFileSource(CRawFile& file) : file_(file), size_(file.GetSize()) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override {
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 90
    // and count 20, 20 is more than the 10 left and the read is refused whole.
    if (offset > size_ || count > size_ - offset) return false;
    // The seek takes 32 bits; comparing its answer with the full 64-bit offset refuses a position
    // the cast has cut.
    if (file_.Seek(static_cast<uint32_t>(offset)) != offset) return false;
    return file_.Read(out, count) == count;
  }

 private:
  CRawFile& file_;
  uint64_t size_;
};

// Appends parts into a path; false when the whole does not fit (a cut path
// would name another file).
bool BuildPath(std::string* out, std::initializer_list<const char*> parts) {
  out->clear();
  for (const char* part : parts) out->append(part);
  // Strictly less, to leave room for the terminator: 63 characters pass and 64 do not. The full
  // text stays in out even then, so the caller can log it.
  return out->size() < kCinematicPathCapacity;
}

}  // namespace

void CCinematicManager::LoadCinematicFile(int common) {
  TraceCall(common ? "CCinematicManager::LoadCinematicFile(common)" : "CCinematicManager::LoadCinematicFile(level)");
  CinematicFileTables& tables = common ? common_tables_ : level_tables_;
  CAsyncFile*& stream = common ? common_stream_ : level_stream_;
  // Cleared before anything can fail, so an early return does not leave the rows of the file
  // loaded before.
  tables = CinematicFileTables{};
  std::string source;
  std::string read_path;
  bool copy = true;
  bool fits = true;
  if (common) {
    fits = BuildPath(&source, {kContentRoot, "Cinematics\\common.CIN"}) &&
           BuildPath(&read_path, {"Z:\\", "common.CIN"});
  } else {
    const char* level = GetCurrentLevelName();
    if (level == nullptr || !IsPlainLevelName(level, kCinematicPathCapacity)) {
      LOG_WARN("cinematics", "level name \"%s\" cannot name a cinematic file", level != nullptr ? level : "");
      return;
    }
    const char* directory = GetCurrentContentDir();
    if (directory != nullptr && directory[0] != '\0') {
      fits = BuildPath(&read_path, {directory, "\\", level, ".CIN"});
      source = read_path;
      // Content with a directory of its own is read in place: source and read path are the same,
      // and the copy step is skipped.
      copy = false;
    } else {
      fits = BuildPath(&source, {kContentRoot, "Cinematics\\", level, ".CIN"}) &&
             BuildPath(&read_path, {"Z:\\", level, ".CIN"});
    }
  }
  // Listed before the length check, so a path that is too long is recorded too and the warning can
  // take it from the list's end.
  files_asked_.push_back(copy ? source : read_path);
  if (!fits) {
    LOG_WARN("cinematics", "cinematic file path %s is too long: no cinematics from it", files_asked_.back().c_str());
    return;
  }
  if (copy) {
    // A level need not have a cinematic file, so a missing one is passed over without a message.
    if (!platform::Files().FileExists(source)) return;
    CAsyncFile file;
    file.Open(source.c_str());
    if (file.AlignedSize() == 0) {
      file.Close();
      return;
    }
    // The definitions are read from the utility drive's copy.
    file.BeginCacheCopy();
    // The copy must be complete before the file is closed and the test below looks for it.
    file.WaitIdle();
    file.Close();
    // Without a copy on the utility drive everything is read from the source instead.
    if (!platform::Files().FileExists(read_path)) read_path = source;
  }
  CRawFile file;
  if (!file.Open(read_path.c_str(), true, false)) {
    CallDiskErrorHandler(read_path.c_str());
    return;
  }
  RawFileSource reader(file);
  std::string error;
  const CinematicReadResult result = ReadCinematicTables(reader, !common, &tables, &error);
  if (result == CinematicReadResult::kWrongVersion) return;
  if (result != CinematicReadResult::kOk) {
    LOG_ERROR("cinematics", "cinematic file %s refused: %s", read_path.c_str(), error.c_str());
    // Only a file that ends too early counts as a disk error; other refusals are just logged.
    if (result == CinematicReadResult::kShortFile) CallDiskErrorHandler(read_path.c_str());
    return;
  }
  if (tables.sound_size != 0) {
    CSoundSystem* sound = CSoundSystem::Get();
    uint8_t*& image = common ? common_sound_image_ : level_sound_image_;
    const char* bank = common ? "common" : "cinematic";
    if (sound != nullptr) {
      // The sound system streams from the disc's file (it opens no copy on
      // the utility drive).
      sound->LoadWaveBank((copy ? source : read_path).c_str(), kStreamingValue, tables.wave_bank_offset);
      // The former bank was loaded from the image freed below, so it is unloaded first.
      if (image != nullptr) sound->UnloadSoundBank(CrcString(0, bank));
    }
    MemFree(image);
    image = static_cast<uint8_t*>(MemAlloc(tables.sound_size));
    if (!reader.ReadAt(tables.sound_position, image, tables.sound_size)) {
      MemFree(image);
      // The member must not keep the freed address, because the next load and the unload both free
      // what it holds.
      image = nullptr;
      CallDiskErrorHandler(read_path.c_str());
      return;
    }
    if (sound != nullptr) sound->LoadSoundBankFromMemory(bank, image, tables.sound_size);
  }
  // The former stream is replaced only once the new tables and sound are in. This one stays open
  // because BindDefinition starts its loads from it.
  if (stream != nullptr) stream->Release();
  stream = CAsyncFile::Create();
  stream->Open(read_path.c_str());
  ++loaded_files;
  LOG_INFO("cinematics", "cinematic file %s: %zu cinematics%s", read_path.c_str(), tables.directory.size(),
           tables.sound_size != 0 ? ", with sound" : "");
}

namespace {
// A linear search in which the first of several equal keys wins. The pointer leads into the
// table's vector, so it is good only until the tables are loaded again or unloaded.
template <class Record>
const Record* FindByKey(const std::vector<Record>& table, uint32_t key) {
  for (const Record& record : table)
    if (record.clip == key) return &record;
  return nullptr;
}
}  // namespace

const CinematicAnimRecordA* CCinematicManager::FindSoldierRecord(uint32_t key) const {
  return FindByKey(level_tables_.soldier_a, key);
}
const CSceneEvent* FindSceneEvent(uint32_t clip_hash) { return CCinematicManager::Get().FindSoldierRecord(clip_hash); }

const CinematicAnimRecordB* CCinematicManager::FindSoldierShortRecord(uint32_t key) const {
  return FindByKey(level_tables_.soldier_b, key);
}
const CinematicAnimRecordA* CCinematicManager::FindCivilianRecord(uint32_t key) const {
  return FindByKey(level_tables_.civilian_a, key);
}
const CinematicAnimRecordB* CCinematicManager::FindCivilianShortRecord(uint32_t key) const {
  return FindByKey(level_tables_.civilian_b, key);
}

// The directory turns the name into an offset within the cast block. The first entry with the name
// decides, and a file without a cast block answers null for every name.
const uint8_t* CCinematicManager::FindCastRecord(uint32_t name_hash) const {
  if (level_tables_.cast.empty()) return nullptr;
  for (const CinematicDirectoryEntry& entry : level_tables_.directory)
    if (entry.name_hash == name_hash) return FindCastRecordIn(level_tables_.cast, entry.cast_offset);
  return nullptr;
}

// Asks only the library and starts no load, so a name it does not find gives null even when the
// level's directory lists it.
const AnimSet* CCinematicManager::GetAnimSet(bool second, uint32_t name_hash) const {
  const CCinematicDefinition* definition = CCinematicLibrary::Find(name_hash);
  if (definition == nullptr) return nullptr;
  return second ? definition->GetAnimSetB() : definition->GetAnimSetA();
}
