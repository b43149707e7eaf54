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

inline constexpr uint32_t kContentFileSignatureSize = 20;
inline constexpr uint32_t kContentReadChunkSize = 128 * 1024;
inline constexpr uint32_t kContentFileAlignment = 2048;
inline constexpr uint32_t kCampaignResultSlots = 16;
// Size of the level content status table (indexed by a level's content index).
inline constexpr uint32_t kLevelContentStatusCount = 256;
inline constexpr const char* kContentDisplayNameFile = "title.txt";

// Level content status bytes.
inline constexpr uint8_t kContentNotVerified = 0;
inline constexpr uint8_t kContentGood = 1;
inline constexpr uint8_t kContentBad = 0xFF;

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
// Verifies every other file of the downloaded campaign holding the level
// (texture pack, wave bank, each level's package and cinematic) and stores
// the result as the status of all the campaign's levels.
bool VerifyCampaignContent(uint32_t levelId);
// -1 when no campaign holds the level (or its content index is outside the
// table); otherwise 0 (not verified), 1 (good) or -1 (bad).
int8_t GetLevelContentStatus(uint32_t levelId);

// The share of the loading bar of file `k` of `total`: [k x 100 / total,
// (k + 1) x 100 / total).
void ContentFileProgressRange(uint32_t k, uint32_t total, int* fromPercent, int* toPercent);

// Forgets every remembered result (a new run).
void ResetDownloadedContentResults();

struct DownloadedContentItem {
  std::string directory;        // "T:\<name>"
  std::u16string displayName;   // shown in the corrupt-content message
};
// The content directories on "T:\" in name order. Directories whose names are
// not plain file names are skipped.
std::vector<DownloadedContentItem> EnumerateDownloadedContent();
