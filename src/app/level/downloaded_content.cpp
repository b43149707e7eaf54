/*
 * Checks downloaded campaign files against their stored signatures and lists the content
 * directories found on the drive. Both verify functions pause the package streaming if it was
 * running, open the directory's signature set, pass it to VerifyFile and lift their own pause
 * before returning. VerifyFile compares the stored bytes with those ComputeContentFileSignature
 * gets by reading the file chunk by chunk. Verdicts on campaign files go into two tables of path
 * hashes, which spare a second read until ResetDownloadedContentResults empties them.
 */
#include "app/level/downloaded_content.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "app/level/loading_screen.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/package_manager.h"
#include "core/files/raw_file.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"
#include "platform/signature/content_signature_set.h"
#include "platform/signature/signature_service.h"

CFixedString<64> DownloadedCampaignDirectory;

void SetCurrentContentDir(const char* directory) {
  DownloadedCampaignDirectory.Assign(directory ? directory : "");
}
const char* GetCurrentContentDir() { return DownloadedCampaignDirectory.Text(); }

namespace {

// Slots hold the CRC of a directory path and fill from the front. Zero marks a free slot, which is
// why InTable and Record both turn a zero hash away.
uint32_t g_goodCampaignFiles[kCampaignResultSlots] = {};
uint32_t g_badCampaignFiles[kCampaignResultSlots] = {};

void SoundWork() {
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->Update(0.0f);
}

void LoadingScreenOpen() { OpenLoadingScreen(false); }
void LoadingScreenProgress(int percent) { LoadingScreenUpdate(-1.0f, static_cast<float>(percent)); }
void LoadingScreenClose() { CloseLoadingScreen(); }
// True when the copies were running and are paused now.
bool PauseStreaming() {
  // False also covers a pause that somebody else set. The callers resume only on true, so they
  // leave such a pause in place.
  CPackageManager& packages = CPackageManager::Get();
  if (packages.IsPaused() || packages.IsIdle()) return false;
  packages.SetPaused(true);
  return true;
}
void ResumeStreaming() { CPackageManager::Get().SetPaused(false); }

bool InTable(const uint32_t* table, uint32_t hash) {
  if (hash == 0) return false;
  return std::find(table, table + kCampaignResultSlots, hash) != table + kCampaignResultSlots;
}

// First free slot; a full table keeps nothing.
void Record(uint32_t* table, uint32_t hash) {
  if (hash == 0 || InTable(table, hash)) return;
  // With all 16 slots taken the hash is dropped, and that directory is simply verified afresh on
  // the next call.
  for (uint32_t i = 0; i < kCampaignResultSlots; ++i) {
    if (table[i] == 0) {
      table[i] = hash;
      return;
    }
  }
}

// Opens the stored signatures of a console directory ("T:\name").
bool OpenSignatureSet(const char* directory, platform::ContentSignatureSet& set) {
  if (!directory) return false;
  const platform::ResolvedPath resolved = platform::Drives().Resolve(directory);
  if (!resolved.ok) {
    LOG_WARN(logcat::kApp, "content directory %s refused: %s", directory, resolved.error.c_str());
    return false;
  }
  std::string error;
  if (!set.Open(resolved.host, &error)) {
    LOG_WARN(logcat::kApp, "signatures of %s refused: %s", directory, error.c_str());
    return false;
  }
  return true;
}

// Verifies one file of a directory against its stored signature.
bool VerifyFile(const platform::ContentSignatureSet& set, const std::string& directory, const char* name,
                int fromPercent, int toPercent, bool keepAudio) {
  // The length check comes before the costly file read, and it also guarantees that the comparison
  // below has 20 stored bytes to look at.
  const std::span<const uint8_t> stored = set.Locate(name);
  if (stored.size() != kContentFileSignatureSize) {
    LOG_WARN(logcat::kApp, "no stored signature for %s\\%s", directory.c_str(), name);
    return false;
  }
  const std::string path = directory + "\\" + name;
  uint8_t computed[kContentFileSignatureSize] = {};
  if (!ComputeContentFileSignature(path.c_str(), computed, fromPercent, toPercent, keepAudio)) {
    LOG_WARN(logcat::kApp, "cannot compute the signature of %s", path.c_str());
    return false;
  }
  if (!platform::SignaturesMatch(computed, stored.data(), kContentFileSignatureSize)) {
    LOG_WARN(logcat::kApp, "signature mismatch: %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Neighbouring files share a boundary, so the bar has no gaps: with total 3, the files get 0 to
// 33, 33 to 66 and 66 to 100. The 64-bit product cannot wrap, and a total of 0 counts as 1 to
// avoid dividing by zero.
void ContentFileProgressRange(uint32_t k, uint32_t total, int* fromPercent, int* toPercent) {
  if (total == 0) total = 1;
  if (fromPercent) *fromPercent = static_cast<int>(uint64_t{k} * 100 / total);
  if (toPercent) *toPercent = static_cast<int>((uint64_t{k} + 1) * 100 / total);
}

bool ComputeContentFileSignature(const char* path, uint8_t* signatureOut, int fromPercent, int toPercent,
                                 bool keepAudio) {
  // Cleared ahead of the checks, so the early failures below leave zeros and not the caller's old
  // bytes.
  if (signatureOut) std::memset(signatureOut, 0, kContentFileSignatureSize);
  if (!path || !signatureOut) return false;
  std::unique_ptr<platform::ISignatureComputation> computation =
      platform::SignatureService().Begin(platform::kSignatureKindContent);
  if (!computation) return false;

  // The size and times come from a plain handle: the overlapped file only
  // knows its size rounded up to whole sectors.
  uint64_t size = 0;
  {
    CRawFile raw;
    if (!raw.Open(path, true, false)) return false;
    platform::FileTime created = 0;
    platform::FileTime written = 0;
    const int64_t hostSize = platform::Files().GetFileSize(raw.Handle());
    if (hostSize <= 0 || !platform::Files().GetFileTime(raw.Handle(), &created, &written)) return false;
    size = static_cast<uint64_t>(hostSize);
  }
  // The offsets below are 32 bits wide, hence the upper limit on the size.
  if (size % kContentFileAlignment != 0 || size > 0xFFFFFFFFu) return false;

  // One buffer receives the read under way while the other is being hashed. They are declared
  // ahead of `file` and so are destroyed after it, which matters because a failed Update leaves
  // the loop with a read already started.
  std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kContentReadChunkSize),
                                     std::vector<uint8_t>(kContentReadChunkSize)};
  CAsyncFile file;
  file.Open(path);
  bool ok = false;
  if (file.IsSourceOpen()) {
    uint64_t remaining = size;
    uint32_t offset = 0;
    uint32_t previous = 0;
    uint32_t expectedEnd = 0;
    int current = 0;
    // Each pass waits for the last read, starts the next one and then hashes the chunk that has
    // arrived. A file of 307200 bytes takes four passes: reads of 131072, 131072 and 45056 bytes,
    // then a pass with chunk 0 that hashes the last 45056 and sets ok.
    for (;;) {
      if (keepAudio) SoundWork();
      if (fromPercent >= 0) {
        const int64_t span = int64_t{toPercent} - fromPercent;
        // `remaining` counts bytes not yet requested: the full size gives fromPercent, 0 gives
        // toPercent. From 33 to 66 with 176128 of 307200 bytes left, 33 * 176128 / 307200 is 18,
        // so the bar shows 48.
        LoadingScreenProgress(static_cast<int>(toPercent - span * static_cast<int64_t>(remaining) /
                                                               static_cast<int64_t>(size)));
      }
      file.WaitIdle();
      // The chunk read last must have arrived whole.
      if (previous != 0 && (!file.IsComplete() || file.ErrorCount() != 0 || file.ReadPosition() < expectedEnd)) break;
      const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(kContentReadChunkSize, remaining));
      if (chunk > 0) {
        if (!file.Read(buffers[current].data(), offset, chunk)) break;
        offset += chunk;
        expectedEnd = offset;
        remaining -= chunk;
      }
      if (previous != 0 && !computation->Update(buffers[current ^ 1].data(), previous)) break;
      if (chunk == 0) {
        ok = true;
        break;
      }
      current ^= 1;
      previous = chunk;
    }
  }
  file.Close();
  // End runs after a failed loop too, so signatureOut may then hold the result of a partial read.
  // Callers must go by the return value.
  const bool ended = computation->End(signatureOut, kContentFileSignatureSize);
  return ok && ended;
}

bool VerifyCampaignFile(const char* directory) {
  // A null directory hashes to 0, so it is looked up in vain, fails in OpenSignatureSet and is not
  // recorded.
  const uint32_t hash = directory ? CrcString(0, directory) : 0;
  if (InTable(g_goodCampaignFiles, hash)) return true;
  if (InTable(g_badCampaignFiles, hash)) return false;

  const bool paused = PauseStreaming();
  bool result = false;
  platform::ContentSignatureSet set;
  if (OpenSignatureSet(directory, set)) {
    // The negative start percent keeps the loading screen out of this check.
    result = VerifyFile(set, directory, "campaign.cam", -1, 0, false);
    set.Close();
  }
  if (paused) ResumeStreaming();
  // A signature set that would not open is recorded as bad as well, so a later call returns false
  // without trying again until the results are reset.
  Record(result ? g_goodCampaignFiles : g_badCampaignFiles, hash);
  return result;
}

bool VerifyContentFiles(const char* directory, const std::vector<std::string>& names) {
  if (!directory) return false;
  LoadingScreenOpen();
  const bool paused = PauseStreaming();
  bool result = false;
  platform::ContentSignatureSet set;
  if (OpenSignatureSet(directory, set)) {
    const std::string dir = directory;
    const uint32_t total = static_cast<uint32_t>(names.size());
    // An empty list passes once the signature set has opened. Unlike the campaign check, nothing
    // is remembered here.
    result = true;
    for (uint32_t k = 0; result && k < total; ++k) {
      int from = 0;
      int to = 0;
      ContentFileProgressRange(k, total, &from, &to);
      result = VerifyFile(set, dir, names[k].c_str(), from, to, true);
    }
    set.Close();
  }
  LoadingScreenClose();
  if (paused) ResumeStreaming();
  return result;
}

void ResetDownloadedContentResults() {
  std::fill(std::begin(g_goodCampaignFiles), std::end(g_goodCampaignFiles), 0u);
  std::fill(std::begin(g_badCampaignFiles), std::end(g_badCampaignFiles), 0u);
}

std::vector<DownloadedContentItem> EnumerateDownloadedContent() {
  std::vector<DownloadedContentItem> items;
  platform::FileSystem& files = platform::Files();
  platform::FindData data;
  const platform::FindHandle find = files.FindFirstFile("T:\\*", &data);
  if (find == platform::kInvalidFindHandle) return items;
  do {
    // In a do-while, `continue` goes on to the condition, so FindNextFile still advances past a
    // skipped entry.
    if (!data.directory || !platform::IsPlainContentFileName(data.name)) continue;
    DownloadedContentItem item;
    item.directory = "T:\\" + data.name;
    items.push_back(std::move(item));
  } while (files.FindNextFile(find, &data));
  files.FindClose(find);
  std::sort(items.begin(), items.end(),
            [](const DownloadedContentItem& a, const DownloadedContentItem& b) { return a.directory < b.directory; });

  for (DownloadedContentItem& item : items) {
    const std::string namePath = item.directory + "\\" + kContentDisplayNameFile;
    // The read stops at 127 bytes, so the last zero stays as terminator and a longer title is cut.
    char line[128] = {};
    if (files.FileExists(namePath)) {
      CRawFile file;
      if (file.Open(namePath.c_str(), true, false)) file.Read(line, sizeof line - 1);
    }
    line[std::strcspn(line, "\r\n")] = 0;
    // A blank first line falls back to the directory name too; the 3 skips "T:\".
    const char* name = line[0] ? line : item.directory.c_str() + 3;
    // The cast keeps Latin-1 letters intact: byte 0xE9 becomes U+00E9, where a signed char would
    // extend to 0xFFE9.
    for (const char* p = name; *p; ++p) item.displayName.push_back(static_cast<unsigned char>(*p));
  }
  return items;
}
