/*
 * Moves preview data from campaign files into textures, sound banks and the background player.
 * SelectPreview loads the entry's first-image block, shows image 0 and starts the read of the
 * focused level's extra block. A separate campaign finishes that read on the spot; a main campaign
 * leaves it running, and UpdatePreview completes it while previewPending_ is set. The entry owns
 * both buffers, and the pointers from GetPreviewImage and GetBackgroundData point into them, so
 * they end with FreeFirstImages or ReleaseLevelPreview.
 */
#include "app/profile/level_previews.h"

#include "app/profile/shell_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/file_stream.h"
#include "core/files/raw_file.h"
#include "core/text/crc_string.h"
#include "platform/fs/file_system.h"
#include "render/renderer.h"
#include "shell/shell_services.h"

namespace {

// Sector size of the overlapped reads: blocks are read from whole sectors.
constexpr uint32_t kPreviewSector = 2048;

void ClearImageSet() { CampaignImageSet::Get().Clear(); }
void WaitGraphicsIdle() {
  if (CRenderer* renderer = GetRenderer()) renderer->BlockUntilIdle();
}
void FlushCaches() {
  if (CRenderer* renderer = GetRenderer()) renderer->FlushCaches();
}
void SetBackground(const uint8_t* data, uint32_t size) { CBackgroundPlayer::Get().SetData(data, size); }
float PlaybackTime() { return CBackgroundPlayer::Get().PlaybackTime(); }
void SetPlaybackTime(float seconds) { CBackgroundPlayer::Get().SetPlaybackTime(seconds); }

}  // namespace

// ---------------------------------------------------------------------------
// CampaignEntry

uint32_t CampaignEntry::ImageSize() const {
  if (!data_) return 0;
  const uint64_t size = data_->Header().PreviewImageSize();
  return size > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(size);
}

// Frees the old block first, so a failed load leaves the entry without first images rather than
// with stale ones. The block covers the levels of the whole file, not just the entry's own range,
// because the header's single CRC spans it.
bool CampaignEntry::LoadFirstImages() {
  FreeFirstImages();
  if (!data_) return false;
  const CampaignFileHeader& header = data_->Header();
  const uint64_t total = uint64_t{ImageSize()} * header.levelCount;
  if (total == 0 || total > 0xFFFFFFFFu) return false;
  CRawFile file;  // a disc file that cannot be opened goes to the disk-error handler
  if (!file.Open(data_->Path(), true, false)) return false;
  // The sum is 64-bit and cannot wrap, so a header that points past the end of the file is refused
  // before memory is allocated.
  if (uint64_t{header.firstImageOffset} + total > file.GetSize()) return false;
  auto* block = new uint8_t[total];
  const bool read = file.Seek(header.firstImageOffset) == header.firstImageOffset &&
                    file.Read(block, static_cast<uint32_t>(total)) == total;
  if (!read || CrcBuffer(0, static_cast<size_t>(total), block) != header.firstImageCrc) {
    LOG_WARN(logcat::kApp, "first preview images of %s refused", data_->Path());
    delete[] block;
    return false;
  }
  firstImages_ = block;
  firstImagesSize_ = static_cast<uint32_t>(total);
  return true;
}

void CampaignEntry::FreeFirstImages() {
  delete[] firstImages_;
  firstImages_ = nullptr;
  firstImagesSize_ = 0;
}

void CampaignEntry::FreeExtraBlock() {
  delete[] extraBuffer_;
  extraBuffer_ = nullptr;
  extraView_ = nullptr;
  extraOffsetInBuffer_ = 0;
}

bool CampaignEntry::StartLevelPreviewRead(int32_t levelIndex) {
  // A running read still writes into extraBuffer_, so it has to be stopped before that buffer is
  // replaced.
  if (previewRead_) ReleaseLevelPreview();
  const LevelRecord* level = levelIndex >= 0 ? Level(static_cast<uint32_t>(levelIndex)) : nullptr;
  if (!level) return false;
  CAsyncFile* file = CAsyncFile::Create();
  file->Open(data_->Path());
  const uint64_t end = uint64_t{level->extraOffset} + level->extraSize;
  if (file->AlignedSize() == 0 || level->extraSize == 0 || end > file->AlignedSize()) {
    file->Release();
    return false;
  }
  // Whole sectors around the block; the block starts inside the first one.
  const uint32_t start = level->extraOffset - level->extraOffset % kPreviewSector;
  // With extraOffset 5000 and extraSize 3000, start is 4096 and the end, 8000, rounds up to 8192:
  // 4096 bytes are read and the block begins 904 bytes into the buffer. The minimum below keeps
  // the read within the file's aligned size.
  const uint64_t roundedEnd = (end + kPreviewSector - 1) / kPreviewSector * kPreviewSector;
  const uint32_t stop = static_cast<uint32_t>(std::min<uint64_t>(roundedEnd, file->AlignedSize()));
  FreeExtraBlock();
  // The buffer is zeroed because FinishLevelPreviewRead runs the CRC over it even when the read
  // fell short.
  extraBuffer_ = new uint8_t[stop - start]();
  extraOffsetInBuffer_ = level->extraOffset - start;
  if (!file->Read(extraBuffer_, start, stop - start)) {
    file->Release();
    FreeExtraBlock();
    return false;
  }
  previewRead_ = file;
  previewLevel_ = levelIndex;
  return true;
}

bool CampaignEntry::IsPreviewReadIdle() const { return !previewRead_ || !previewRead_->IsBusy(); }

// Sets extraView_ once the read, the CRC and the layout have passed; until then the extra images
// and the background data stay null. It blocks while the read is busy, so a caller that must not
// wait asks IsPreviewReadIdle first. A refusal puts previewLevel_ back to -1.
bool CampaignEntry::FinishLevelPreviewRead() {
  bool readWhole = false;
  const LevelRecord* level = previewLevel_ >= 0 ? Level(static_cast<uint32_t>(previewLevel_)) : nullptr;
  if (previewRead_) {
    // A stalled read ends the wait as well; the completion and error tests below decide whether
    // its data counts.
    while (previewRead_->IsBusy() && !(previewRead_->Flags() & CAsyncFile::kStalled)) {
      platform::Files().AlertableSleep(1);
    }
    readWhole = previewRead_->IsComplete() && previewRead_->ErrorCount() == 0;
    previewRead_->Release();
    previewRead_ = nullptr;
  }
  const uint8_t* block = extraBuffer_ ? extraBuffer_ + extraOffsetInBuffer_ : nullptr;
  const uint32_t crc = block && level ? CrcBuffer(0, level->extraSize, block) : 0;
  // The images and sound parts must lie inside the block.
  const uint64_t imageBytes = level && level->imageCount > 1 ? uint64_t{level->imageCount - 1} * ImageSize() : 0;
  // Image 0 lives in the first-image block, so four images of 1000 bytes take 3000 bytes here. The
  // sum is 64-bit, so large part sizes cannot wrap round to a value that seems to fit.
  const bool fits = level && imageBytes + level->soundPart1Size + level->soundPart2Size <= level->extraSize;
  if (!block || !level || !readWhole || crc != level->extraCrc || !fits) {
    if (level) LOG_WARN(logcat::kApp, "preview block of level %s refused", level->name);
    ReleaseLevelPreview();
    previewLevel_ = -1;
    return false;
  }
  extraView_ = block;
  if (level->soundPart2Size > 0) {
    const uint8_t* part1 = block + imageBytes;
    const uint8_t* part2 = part1 + level->soundPart1Size;
    if (CSoundSystem* sound = CSoundSystem::Get()) {
      sound->LoadSoundBankFromMemory(kPreviewSoundName, part1, level->soundPart1Size);
      sound->LoadWaveBankFromMemory(kPreviewSoundName, part2, level->soundPart2Size);
    }
    soundHandedOver_ = true;
  }
  return true;
}

// The order matters: the read is stopped and waited for before its buffer goes, and the banks are
// unloaded before the memory they were loaded from is freed. Each step tests its own state, so
// calling this with nothing loaded is allowed.
void CampaignEntry::ReleaseLevelPreview() {
  if (previewRead_) {
    previewRead_->Stop();
    previewRead_->WaitIdle();
    previewRead_->Release();
    previewRead_ = nullptr;
  }
  if (soundHandedOver_) {
    if (CSoundSystem* sound = CSoundSystem::Get()) {
      sound->UnloadSoundBank(CrcString(0, kPreviewSoundName));
      sound->UnloadWaveBank(kPreviewSoundName);
    }
    soundHandedOver_ = false;
  }
  FreeExtraBlock();
  previewLevel_ = -1;
}

const uint8_t* CampaignEntry::GetPreviewImage(int32_t levelIndex, uint32_t imageNumber) const {
  const LevelRecord* level = levelIndex >= 0 ? Level(static_cast<uint32_t>(levelIndex)) : nullptr;
  const uint32_t size = ImageSize();
  if (!level || size == 0) return nullptr;
  if (imageNumber == 0) {
    // The first-image block holds every level of the file in file order.
    const uint64_t offset = (uint64_t{firstLevel_} + static_cast<uint32_t>(levelIndex)) * size;
    // With firstLevel_ 12, levelIndex 1 and 1000-byte images the offset is 13000: the entry's
    // index is shifted to the file's level order.
    if (!firstImages_ || offset + size > firstImagesSize_) return nullptr;
    return firstImages_ + offset;
  }
  if (!extraView_ || levelIndex != previewLevel_ || imageNumber >= level->imageCount) return nullptr;
  const uint64_t offset = uint64_t{imageNumber - 1} * size;
  if (offset + size > level->extraSize) return nullptr;
  return extraView_ + offset;
}

// The size is what remains after the images and both sound parts. An extraSize of 10000 with 2000
// bytes of images and 500 + 1500 of sound leaves 6000 bytes from offset 4000. When nothing
// remains, the pointer is non-null and the size 0.
const uint8_t* CampaignEntry::GetBackgroundData(uint32_t* size) const {
  if (size) *size = 0;
  const LevelRecord* level = previewLevel_ >= 0 ? Level(static_cast<uint32_t>(previewLevel_)) : nullptr;
  if (!extraView_ || !level) return nullptr;
  const uint64_t images = level->imageCount > 1 ? uint64_t{level->imageCount - 1} * ImageSize() : 0;
  const uint64_t offset = images + level->soundPart1Size + level->soundPart2Size;
  if (offset > level->extraSize) return nullptr;
  if (size) *size = static_cast<uint32_t>(level->extraSize - offset);
  return extraView_ + offset;
}

// ---------------------------------------------------------------------------
// CCampaignList

void CCampaignList::CopyImagesToTextures(CampaignEntry* entry, int32_t levelIndex, uint32_t firstImage,
                                         uint32_t endImage) {
  if (!entry || !entry->Data()) return;
  const uint64_t imageSize = entry->Data()->Header().PreviewImageSize();
  if (endImage > kMaxPreviewImages) endImage = kMaxPreviewImages;
  for (uint32_t n = firstImage; n < endImage; ++n) {
    const uint8_t* image = entry->GetPreviewImage(levelIndex, n);
    if (!image) continue;
    char name[16];
    std::snprintf(name, sizeof name, "image%u", n);
    CRenderer* renderer = GetRenderer();
    uint8_t* pixels = nullptr;
    uint32_t size = 0;
    if (renderer == nullptr || !renderer->FindTextureMemory(CrcString(0, name), &pixels, &size)) continue;
    if (size < imageSize) {
      LOG_WARN(logcat::kApp, "texture %s is too small for a preview image", name);
      continue;
    }
    std::memcpy(pixels, image, static_cast<size_t>(imageSize));
  }
}

void CCampaignList::SelectPreview(CampaignEntry* entry, int32_t levelIndex, bool keepBackground) {
  if (!previewCampaign_ && entry) savedPlaybackTime_ = PlaybackTime();
  if (previewCampaign_ && previewCampaign_ != entry) ClearImageSet();

  if (!entry) {
    if (previewCampaign_) previewCampaign_->ReleaseLevelPreview();
    CFileStream stream(kShellBackgroundFile, "rt");
    if (stream.IsOpen()) {
      std::vector<uint8_t> bytes(stream.GetSize());
      const size_t read = bytes.empty() ? 0 : stream.Read(bytes.data(), 1, bytes.size());
      CBackgroundPlayer::Get().SetBank(bytes.data(), static_cast<uint32_t>(read));
    }
    SetPlaybackTime(savedPlaybackTime_);
    previewPending_ = 0;
    return;
  }

  if (entry != previewCampaign_) {
    if (previewCampaign_) {
      previewCampaign_->FreeFirstImages();
      previewCampaign_->ReleaseLevelPreview();
      previewPending_ = 0;
    }
    if (!entry->LoadFirstImages()) return;
    previewCampaign_ = entry;
  }

  // Selecting the same level again ends here, which keeps a running read and a loaded block alive.
  if (entry->PreviewLevel() == levelIndex) return;
  entry->ReleaseLevelPreview();
  const bool separate = entry->IsSeparate();
  if (separate) {
    if (entry->StartLevelPreviewRead(levelIndex)) entry->FinishLevelPreviewRead();
  } else if (!keepBackground) {
    entry->StartLevelPreviewRead(levelIndex);
  }
  ClearImageSet();
  // The textures are overwritten in place, so the renderer must have finished drawing with them.
  WaitGraphicsIdle();
  // A main campaign copies just image 0 here. If a separate campaign's read failed,
  // GetPreviewImage answers null for the further images and the copy skips them.
  const uint32_t images = separate && levelIndex >= 0 ? entry->GetLevelImageCount(static_cast<uint32_t>(levelIndex)) : 1;
  CopyImagesToTextures(entry, levelIndex, 0, images);
  FlushCaches();
  // previewPending_ is set even if the read did not start: a missing read counts as idle,
  // FinishLevelPreviewRead then refuses it and the background stays empty.
  if (!separate && !keepBackground) {
    SetBackground(nullptr, 0);
    SetPlaybackTime(0.0f);
    previewPending_ = 1;
  }
}

void CCampaignList::UpdatePreview() {
  if (!previewPending_ || !previewCampaign_ || previewCampaign_->IsSeparate()) return;
  if (!previewCampaign_->IsPreviewReadIdle()) {
    platform::Files().AlertableSleep(1);
    return;
  }
  // Cleared before finishing, so a refused block is not tried again on the next call.
  previewPending_ = 0;
  CampaignEntry* entry = previewCampaign_;
  const int32_t level = entry->PreviewLevel();
  if (!entry->FinishLevelPreviewRead()) return;
  WaitGraphicsIdle();
  // Starts at 1 because SelectPreview has already copied image 0.
  CopyImagesToTextures(entry, level, 1, entry->GetLevelImageCount(static_cast<uint32_t>(level)));
  FlushCaches();
  uint32_t size = 0;
  const uint8_t* background = entry->GetBackgroundData(&size);
  SetBackground(background, size);
}

void CCampaignList::ReleasePreviewCampaign() {
  ResetShellBank();
  if (!previewCampaign_) return;
  previewCampaign_->ReleaseLevelPreview();
  previewCampaign_->FreeFirstImages();
  previewCampaign_ = nullptr;
  previewPending_ = 0;
}
