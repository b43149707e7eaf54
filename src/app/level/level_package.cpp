#include "app/level/level_package.h"

#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/game_status.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
#include "app/level/package_geometry.h"
#include "app/level/texture_pack.h"
#include "audio/sound_system.h"
#include "characters/character_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/cache_copy_check.h"
#include "core/files/disk_error.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_check.h"
#include "platform/fs/file_system.h"
#include "platform/vm/kept_range.h"
#include "platform/vm/virtual_memory.h"
#include "render/palette_table.h"
#include "render/renderer.h"
#include "world/render_services.h"

namespace {

constexpr char kDataRoot[] = "D:\\";
constexpr std::align_val_t kGraphicsAlignment{4096};
// A compressed stream is read in pieces of this size, the loading screen told
// how far the read has come before each.
constexpr uint32_t kStreamReadPiece = 1u << 20;

// The memory of the image and of a compressed stream while it is inflated.
// Both are kept from one load to the next, so that loading a package again
// (or one no larger) touches no fresh page.
platform::vm::KeptRange& ImageMemory() {
  static platform::vm::KeptRange range;
  return range;
}
platform::vm::KeptRange& StreamMemory() {
  static platform::vm::KeptRange range;
  return range;
}

// The loading screen runs from `from` to `to` percent while the next step
// reports fractions of the phase.
void SetPhase(int from, int to) { LoadingScreenUpdate(static_cast<float>(to), static_cast<float>(from)); }
void ReportFraction(float fraction) { LoadingScreenUpdate(fraction, -1.0f); }

bool ContainsNoCase(const char* text, const char* part) {
  if (!text || !part) return false;
  const size_t n = std::strlen(part);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] &&
           std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(part[i]))) {
      ++i;
    }
    if (i == n) return true;
  }
  return false;
}

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  }
  return base;
}

// The front end's package is "shell.pak". Only the file name decides, so a
// level whose path merely contains the word keeps its loading screen and
// cinematics.
bool IsShellPackage(const char* path) {
  const char* base = BaseName(path);
  const char* dot = std::strrchr(base, '.');
  const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  if (length != 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    if (std::tolower(static_cast<unsigned char>(base[i])) != "shell"[i]) return false;
  }
  return true;
}

// Exact size of a file through the platform, without the disk-error path: a
// missing package is a plain failure of the load. -1 when it cannot be opened.
int64_t ExactFileSize(const char* path) {
  auto& files = platform::Files();
  const platform::FileHandle h =
      files.CreateFile(path, platform::kAccessRead, platform::kShareRead, platform::Disposition::kOpenExisting, 0);
  if (h == platform::kInvalidFileHandle) return -1;
  const int64_t size = files.GetFileSize(h);
  files.CloseHandle(h);
  return size;
}

bool FileTimeAndSize(const char* path, platform::FileTime* lastWrite, int64_t* size) {
  auto& files = platform::Files();
  const platform::FileHandle h =
      files.CreateFile(path, platform::kAccessRead, platform::kShareRead, platform::Disposition::kOpenExisting, 0);
  if (h == platform::kInvalidFileHandle) return false;
  const bool ok = files.GetFileTime(h, nullptr, lastWrite);
  *size = files.GetFileSize(h);
  files.CloseHandle(h);
  return ok && *size >= 0;
}

// Campaign pack of a downloaded package: "<drive><directory>campaign.tex".
std::string CampaignTexturePackPath(const char* path) {
  if (!path || std::strlen(path) < 2 || path[1] != ':' || std::toupper(static_cast<unsigned char>(path[0])) != 'T') {
    return std::string();
  }
  const char* base = BaseName(path);
  return std::string(path, static_cast<size_t>(base - path)) + "campaign.tex";
}

// Fills the textures of section 1 that wait for the pack at `path`.
bool LoadPackageTexturePack(const std::string& path) {
  const LevelPackageState& s = GetLevelPackageState();
  const int section = package_section::kTextures;
  const int32_t count = s.header.SectionCount(section);
  TexturePackTarget target;
  target.headers = count > 0 ? s.image.At(s.header.SectionOffset(section),
                                          uint64_t{kTextureHeaderBytes} * static_cast<uint32_t>(count))
                             : nullptr;
  target.headerCount = target.headers != nullptr ? static_cast<uint32_t>(count) : 0;
  target.graphics = s.graphicsBlock;
  target.graphicsSize = s.graphicsSize;
  return LoadTexturePack(path.c_str(), true, target);
}

// Undoes what the load registered with the other subsystems and releases
// the package's objects; the image stays.
void ReleasePackageRegistrations() {
  LevelPackageState& s = GetLevelPackageState();
  CAnimPageCache::Get().Shutdown();
  if (CRenderer* renderer = GetRenderer()) renderer->ReleaseLevel();
  DestroyPackageObjects();
  ReleaseFontLevelData();
  ReleasePackageTextKeyTable();
  ReleaseFaceBank(s.image.At(s.header.U32(package_header::kVoiceOverTable)));
  ReleasePaletteTable();
  UnmountPackage(&s.residentDirectory);
  CSoundSystem* sound = CSoundSystem::Get();
  const int section = package_section::kSoundBanks;
  const uint32_t first = s.header.SectionOffset(section);
  for (int32_t i = 0; sound != nullptr && i < s.header.SectionCount(section); ++i) {
    const uint32_t record = first + 12 * static_cast<uint32_t>(i);
    if (s.image.PointerAt(record + 4) != kNullImageOffset) sound->UnloadSoundBank(s.image.U32(record));
  }
}

bool ReadFailed(const CAsyncFile& file) {
  return !file.IsComplete() || file.ErrorCount() >= static_cast<int32_t>(CAsyncFile::kMaxErrors);
}

// Reads `size` bytes at `offset` and waits; false when the read failed.
bool ReadAndWait(CAsyncFile* file, void* buffer, uint32_t offset, uint32_t size, bool throughCache) {
  if (size == 0) return true;
  const bool started = throughCache ? file->ReadThroughCache(buffer, offset, size) : file->Read(buffer, offset, size);
  if (!started) return false;
  file->WaitIdle();
  return !ReadFailed(*file);
}

void FreeGraphicsBlock() {
  LevelPackageState& s = GetLevelPackageState();
  ReleasePackageGraphicsBuffer();
  if (s.graphicsBlock) ::operator delete(s.graphicsBlock, kGraphicsAlignment);
  s.graphicsBlock = nullptr;
  s.graphicsSize = 0;
}

bool AllocateGraphicsBlock(uint32_t size) {
  LevelPackageState& s = GetLevelPackageState();
  FreeGraphicsBlock();
  if (size == 0) return true;
  s.graphicsBlock = static_cast<uint8_t*>(::operator new(size, kGraphicsAlignment, std::nothrow));
  if (!s.graphicsBlock) return false;
  s.graphicsSize = size;
  std::memset(s.graphicsBlock, 0, std::min<uint32_t>(size, 4));
  return true;
}

void UnmountDirectories() {
  LevelPackageState& s = GetLevelPackageState();
  UnmountPackage(&s.loadingDirectory);
  UnmountPackage(&s.residentDirectory);
  s.loadingDirectory = PackageDirectory{};
  s.residentDirectory = PackageDirectory{};
  s.loadingEntries.clear();
  s.residentEntries.clear();
}

// The image goes: nothing points into it any more. Its pages stay with the
// kept range for the next load.
void ReleaseImageMemory() {
  LevelPackageState& s = GetLevelPackageState();
  UnmountDirectories();
  s.image.Detach();
  s.imageBase = nullptr;
  s.imageReserved = 0;
  s.loadingTail = 0;
}

bool CommitImage(uint32_t size) {
  LevelPackageState& s = GetLevelPackageState();
  uint8_t* base = ImageMemory().Acquire(size);
  if (!base) return false;
  s.imageBase = base;
  s.imageReserved = ImageMemory().Committed();
  s.image.Attach(base, size);
  return true;
}

// Gives back the whole pages of [from, image end). A page that also holds
// bytes before `from` is kept.
void DecommitImageTail(uint8_t* from) {
  LevelPackageState& s = GetLevelPackageState();
  if (!s.imageBase) return;
  const uintptr_t page = platform::vm::PageSize();
  const uintptr_t start = RoundUpTo(reinterpret_cast<uintptr_t>(from), page);
  const uintptr_t stop = reinterpret_cast<uintptr_t>(s.imageBase) + s.imageReserved;
  if (start < stop) platform::vm::Decommit(reinterpret_cast<void*>(start), stop - start);
}

uint8_t* LoadingDirectoryAddress() {
  LevelPackageState& s = GetLevelPackageState();
  return s.image.At(s.header.LoadingDirectory(), 4);
}

// Loading failed after memory was taken: nothing stays mounted, the image goes
// and the graphics block is not trusted for a later load.
bool AbandonLoad(CAsyncFile* file, const char* path, const std::string& why) {
  LevelPackageState& s = GetLevelPackageState();
  LOG_ERROR(logcat::kFiles, "level package %s refused: %s", path, why.c_str());
  if (file) {
    file->WaitIdle();
    file->Release();
  }
  ReleaseImageMemory();
  FreeGraphicsBlock();
  s.residentHash = 0;
  s.header = LevelPackageHeader{};
  return false;
}

}  // namespace

std::string MainTexturePackPath() {
  std::string disc = std::string(kDataRoot) + "main.tex";
  platform::FileTime discTime = 0, copyTime = 0;
  int64_t discSize = 0, copySize = 0;
  if (FileTimeAndSize("Z:\\main.tex", &copyTime, &copySize) &&
      FileTimeAndSize(disc.c_str(), &discTime, &discSize) && copyTime >= discTime &&
      static_cast<uint32_t>(copySize) == static_cast<uint32_t>(discSize) &&
      CheckCacheCopy("Z:\\main.tex", disc.c_str(), static_cast<uint32_t>(discSize))) {
    return "Z:\\main.tex";
  }
  return disc;
}

LevelPackageState& GetLevelPackageState() {
  static LevelPackageState state;
  return state;
}

bool StreamInflate(uint8_t* destination, CAsyncFile* file, uint32_t fileOffset, uint32_t destinationSize,
                   uint32_t compressedSize, bool throughCache) {
  if (!file || (!destination && destinationSize > 0)) return false;
  // The whole stream first, read in pieces with the loading screen told how
  // far the read has come; then one pass of the inflater over all of it.
  const auto rounded = static_cast<uint32_t>(RoundUpTo(compressedSize, kPackageSectorSize));
  uint8_t* stream = rounded > 0 ? StreamMemory().Acquire(rounded) : nullptr;
  if (rounded > 0 && !stream) return false;
  for (uint32_t done = 0; done < rounded; done += kStreamReadPiece) {
    ReportFraction(static_cast<float>(done) / static_cast<float>(compressedSize));
    if (!ReadAndWait(file, stream + done, fileOffset + done, std::min(kStreamReadPiece, rounded - done),
                     throughCache)) {
      return false;
    }
  }
  ReportFraction(1.0f);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater) return false;
  // The stream must inflate to exactly the destination's size, its checksum
  // matching; anything after its end is not looked at.
  const libdeflate_result result =
      libdeflate_zlib_decompress(inflater, stream, compressedSize, destination, destinationSize, nullptr);
  libdeflate_free_decompressor(inflater);
  return result == LIBDEFLATE_SUCCESS;
}

namespace {

// Whether the last load attempt read the package from its cache copy.
bool g_readFromCopy = false;

bool LoadLevelPackageOnce(const char* path) {
  LevelPackageState& s = GetLevelPackageState();
  g_readFromCopy = false;
  s.loadFailed = false;
  s.recordsRefused = false;
  const uint32_t hash = path ? CrcString(0, path) : 0;
  if (!path || !*path) return false;
  {
    std::string name = path;
    const size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    s.name = name;
  }

  // A missing or empty package is a failed load, not a disc error.
  const int64_t fileSize = ExactFileSize(path);
  if (fileSize <= 0) {
    LOG_WARN(logcat::kFiles, "level package %s is missing or empty", path);
    return false;
  }
  const bool isNew = hash != s.residentHash;
  const std::string campaignPack = isNew ? CampaignTexturePackPath(path) : std::string();
  const bool throughCache = ContainsNoCase(path, (std::string(kDataRoot) + "Chapters").c_str());

  CAsyncFile* file = CAsyncFile::Create();
  if (!file) return false;
  file->Open(path);
  if (file->AlignedSize() == 0) {
    file->Release();
    return false;
  }

  std::vector<uint8_t> sector(kPackageSectorSize, 0);
  const bool headerRead = ReadAndWait(file, sector.data(), 0, kPackageSectorSize, throughCache);
  g_readFromCopy = file->IsFromCache();
  if (!headerRead) {
    LOG_ERROR(logcat::kFiles, "level package %s: the header could not be read", path);
    file->Release();
    return false;
  }
  LevelPackageHeader header;
  std::memcpy(header.bytes, sector.data(), kPackageHeaderSize);
  std::string why;
  if (!CheckPackageHeader(header, static_cast<uint64_t>(fileSize), &why)) {
    LOG_ERROR(logcat::kFiles, "level package %s refused: %s", path, why.c_str());
    file->Release();
    return false;
  }

  // A package still in memory (a restart loads the level again without a
  // release in between) goes first, with everything registered from it.
  if (s.imageBase) {
    ReleasePackageRegistrations();
    ReleaseImageMemory();
  }
  s.header = header;
  if (isNew) {
    s.residentHash = hash;
    if (!AllocateGraphicsBlock(header.GraphicsSize())) return AbandonLoad(file, path, "no memory for the graphics block");
  }
  const uint32_t imageSize = header.ImageSize();
  if (!CommitImage(imageSize)) return AbandonLoad(file, path, "no memory for the image");

  const bool shell = IsShellPackage(path);
  if (!shell) OpenLoadingScreen(false);

  SetPhase(1, 10);
  if (header.IsCompressed()) {
    if (!StreamInflate(s.imageBase, file, kPackageSectorSize, imageSize, header.ImageCompressedSize(), throughCache)) {
      return AbandonLoad(file, path, "the image stream is damaged or short");
    }
    s.nextFileOffset =
        kPackageSectorSize + static_cast<uint32_t>(RoundUpTo(header.ImageCompressedSize(), kPackageSectorSize));
  } else {
    if (!ReadAndWait(file, s.imageBase, kPackageSectorSize, imageSize, throughCache)) {
      return AbandonLoad(file, path, "the image could not be read");
    }
    s.nextFileOffset = kPackageSectorSize + imageSize;
  }

  SetPhase(10, 10);
  if (!s.image.LoadRelocations(header.RelocationTable(), header.RelocationCount(), &why)) {
    return AbandonLoad(file, path, why);
  }
  if (!CheckPackageImage(header, s.image, &why)) return AbandonLoad(file, path, why);
  if (!CheckPackageGeometry(header, s.image, header.GraphicsSize(), &why)) return AbandonLoad(file, path, why);
  if (!CheckPackageRecords(header, s.image, &why)) return AbandonLoad(file, path, why);

  SetPhase(11, 25);
  if (isNew && s.graphicsSize > 0) {
    const bool ok = header.IsCompressed()
                        ? StreamInflate(s.graphicsBlock, file, s.nextFileOffset, s.graphicsSize,
                                        header.GraphicsCompressedSize(), throughCache)
                        : ReadAndWait(file, s.graphicsBlock, s.nextFileOffset, s.graphicsSize, throughCache);
    if (!ok) return AbandonLoad(file, path, "the graphics block is damaged or short");
  }
  file->Release();

  if (isNew) {
    const std::string mainPack = MainTexturePackPath();
    if (!campaignPack.empty()) {
      SetPhase(25, 35);
      if (!LoadPackageTexturePack(mainPack)) CallDiskErrorHandler(mainPack.c_str());
      SetPhase(35, 40);
      if (!LoadPackageTexturePack(campaignPack)) {
        LOG_ERROR(logcat::kFiles, "campaign texture pack %s failed", campaignPack.c_str());
        return false;
      }
    } else {
      SetPhase(25, 40);
      if (!LoadPackageTexturePack(mainPack)) CallDiskErrorHandler(mainPack.c_str());
    }
  }

  s.loadingEntries = ReadPackageDirectory(s.image, header.LoadingDirectory());
  s.residentEntries = ReadPackageDirectory(s.image, header.ResidentDirectory());
  s.loadingDirectory = PackageDirectory{static_cast<int32_t>(s.loadingEntries.size()), s.loadingEntries.data()};
  s.residentDirectory = PackageDirectory{static_cast<int32_t>(s.residentEntries.size()), s.residentEntries.data()};
  MountPackage(&s.loadingDirectory);
  MountPackage(&s.residentDirectory);

  const int palettes = package_section::kPalettes;
  SetPaletteTable(s.image.At(header.SectionOffset(palettes)), header.SectionCount(palettes));
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->Refresh();
  CCinematicManager& cinematics = CCinematicManager::Get();
  cinematics.LoadCinematicFile(1);
  if (!shell) cinematics.LoadCinematicFile(0);
  s.loadingTail = imageSize - header.LoadingDirectory();
  return true;
}

}  // namespace

bool LoadLevelPackage(const char* path) {
  if (LoadLevelPackageOnce(path)) return true;
  if (!g_readFromCopy) return false;
  // The package's cache copy failed the checks the source would have passed
  // or failed on its own: the copy goes, and the package is read again from
  // its source (which makes a new copy).
  char copy[CAsyncFile::kPathCapacity + 4];
  CAsyncFile::CachePathFor(path, copy, sizeof copy);
  LOG_WARN(logcat::kFiles, "the cache copy %s of %s is damaged; it is deleted and the package is read again", copy,
           path);
  DeleteCacheCopy(copy);
  return LoadLevelPackageOnce(path);
}

bool LevelPackageContains(uint32_t nameHash) {
  return FindPackageEntry(&GetLevelPackageState().loadingDirectory, nameHash) != nullptr;
}

void LevelPackageForget(uint32_t nameHash) {
  ForgetPackageEntry(&GetLevelPackageState().loadingDirectory, nameHash);
}

void LevelPackageTrim() {
  LevelPackageState& s = GetLevelPackageState();
  uint8_t* directory = LoadingDirectoryAddress();
  if (!directory || s.loadingTail == 0) return;
  const uint64_t entriesBytes = 4 + uint64_t{kPackageDirectoryEntrySize} * s.loadingEntries.size();
  uint8_t* end = PackageDirectoryCompact(&s.loadingDirectory);
  const uint64_t used = end && end > directory ? static_cast<uint64_t>(end - directory) : 0;
  const uint64_t keep = RoundUpTo(std::max(used, entriesBytes), kPackageTrimGranule);
  if (s.loadingTail > keep) {
    DecommitImageTail(directory + keep);
    s.loadingTail = static_cast<uint32_t>(keep);
  }
}

void LevelPackageEndLoading() {
  LevelPackageState& s = GetLevelPackageState();
  UnmountPackage(&s.loadingDirectory);
  s.loadingDirectory.count = 0;
  if (uint8_t* directory = LoadingDirectoryAddress(); directory && s.loadingTail > 0) DecommitImageTail(directory);
  s.loadingTail = 0;
}

void ReleaseLevelPackage() {
  TraceCall("ReleaseLevelPackage");
  LevelPackageState& s = GetLevelPackageState();
  // Whatever the level's start registered from the image goes before the
  // image does, also when the level did not start.
  if (s.imageBase) ReleasePackageRegistrations();
  if (s.loadFailed) {
    // A package that failed is read whole again next time.
    FreeGraphicsBlock();
    s.residentHash = 0;
  }
  // Both directories leave the chain before their memory goes, whichever
  // steps the level reached.
  ReleaseImageMemory();
  // The game status is built again (its recording buffers go) and the game
  // clock's pause is cleared.
  CGameStatus::Get().Reset();
  s.header = LevelPackageHeader{};
}

uint8_t* GetLevelCollisionData() {
  LevelPackageState& s = GetLevelPackageState();
  if (!s.imageBase) return nullptr;
  const uint32_t offset = s.header.U32(package_header::kCollisionData);
  // Collision data inside a tail that was given back is gone.
  const uint64_t committedEnd = uint64_t{s.header.LoadingDirectory()} + s.loadingTail;
  if (offset >= s.header.LoadingDirectory() && offset >= committedEnd) return nullptr;
  return s.image.At(offset);
}

uint8_t* GetGraphicsBlock() { return GetLevelPackageState().graphicsBlock; }
uint32_t GetGraphicsBlockSize() { return GetLevelPackageState().graphicsSize; }

void SetLevelPackageRecordsRefused() { GetLevelPackageState().recordsRefused = true; }
bool LevelPackageRecordsRefused() { return GetLevelPackageState().recordsRefused; }

void SetLevelPackageLoadFailed(bool failed) { GetLevelPackageState().loadFailed = failed; }
bool LevelPackageLoadFailed() { return GetLevelPackageState().loadFailed; }

void ShutdownLevelPackage() {
  LevelPackageState& s = GetLevelPackageState();
  if (s.imageBase) ReleasePackageRegistrations();
  DestroyPackageObjects();
  ReleaseImageMemory();
  ImageMemory().Release();
  StreamMemory().Release();
  FreeGraphicsBlock();
  s.residentHash = 0;
  s.header = LevelPackageHeader{};
  s.loadFailed = false;
  s.recordsRefused = false;
}
