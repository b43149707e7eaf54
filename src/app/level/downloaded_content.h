#pragma once
// Downloaded campaign content on "T:\": each content directory holds
// "campaign.cam", "campaign.tex", "campaign.xwb" and per level
// "<level>.pak" and "<level>.cin", plus the platform's stored signatures of
// those files ("content.sig", see platform/signature/content_signature_set.h).
// A file is trusted only after the content signature of the whole file
// matches its stored 20-byte signature; results are remembered for the run.
//
// The display name of a content directory is the first line of its
// "title.txt" (Latin-1), or the directory name when that file is missing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"

// The directory of the downloaded campaign selected for play ("T:\name");
// empty when the level comes from the disc. The level package path is built
// from it (SetCurrentContentDir writes it).
extern CFixedString<64> DownloadedCampaignDirectory;
void SetCurrentContentDir(const char* directory);  // at most 63 characters; null empties it
const char* GetCurrentContentDir();

inline constexpr uint32_t kContentFileSignatureSize = 20;
inline constexpr uint32_t kContentReadChunkSize = 128 * 1024;
inline constexpr uint32_t kContentFileAlignment = 2048;
inline constexpr uint32_t kCampaignResultSlots = 16;
inline constexpr const char* kContentDisplayNameFile = "title.txt";

// Verification keeps the sound system working between reads, shows its
// progress on the loading screen and pauses the package manager's background
// copies while it reads.

// Computes the content signature (kind 2) of the whole file at `path` into
// signatureOut[0, 20). With fromPercent >= 0 the loading bar runs from
// fromPercent to toPercent while reading. False for a missing or empty file,
// a size that is not a multiple of 2048, a read error or a failed
// computation; signatureOut is then all zero or the failed result.
bool ComputeContentFileSignature(const char* path, uint8_t* signatureOut, int fromPercent, int toPercent,
                                 bool keepAudio);
// Verifies "<directory>\campaign.cam" against the directory's stored
// signature; the result is remembered for the directory (16 good and 16 bad
// slots).
bool VerifyCampaignFile(const char* directory);
// Verifies the files `names` of a content directory against its stored
// signatures, in order, until one fails; meanwhile the loading screen shows
// each file's share of the bar, the sound system keeps working and the
// background streaming is paused. False when one fails or the directory's
// signatures cannot be read.
bool VerifyContentFiles(const char* directory, const std::vector<std::string>& names);

// The share of the loading bar of file `k` of `total`: [k x 100 / total,
// (k + 1) x 100 / total).
void ContentFileProgressRange(uint32_t k, uint32_t total, int* fromPercent, int* toPercent);

// Forgets the remembered results of the campaign files (a new run).
void ResetDownloadedContentResults();

struct DownloadedContentItem {
  std::string directory;        // "T:\<name>"
  std::u16string displayName;   // shown in the corrupt-content message
};
// The content directories on "T:\" in name order. Directories whose names are
// not plain file names are skipped.
std::vector<DownloadedContentItem> EnumerateDownloadedContent();
