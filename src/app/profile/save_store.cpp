/*
 * Keeps replays and campaign saves in two lists and copies a stored entry's bytes into a caller's
 * bit stream. Puts append without a duplicate check and searches start at the front, so the
 * earliest entry with a key wins.
 */
#include "app/profile/save_store.h"

#include "core/serial/bit_stream.h"

namespace {
bool CopyInto(const std::vector<uint8_t>& bytes, CBitStream& stream) {
  // Counted in bits: 10 bytes at position 16 need a size of at least 96.
  if (uint64_t{stream.GetPosition()} + uint64_t{bytes.size()} * 8 > stream.GetSize()) return false;
  stream.WriteBytes(bytes.data(), bytes.size());
  return true;
}
}  // namespace

CProfileSaveStore& CProfileSaveStore::Get() {
  static CProfileSaveStore store;
  return store;
}

void CProfileSaveStore::PutReplay(const Replay& replay) { replays_.push_back(replay); }
void CProfileSaveStore::PutCampaignSave(const CampaignSave& save) { saves_.push_back(save); }

void CProfileSaveStore::Clear() {
  replays_.clear();
  saves_.clear();
}

// The result points into the vector, so a later PutReplay or Clear can invalidate it.
const CProfileSaveStore::Replay* CProfileSaveStore::FindReplay(const char16_t* name) const {
  for (const Replay& replay : replays_)
    if (replay.name == name) return &replay;
  return nullptr;
}

bool CProfileSaveStore::HasCampaignSave(uint32_t campaign_id) const {
  for (const CampaignSave& save : saves_)
    if (save.campaign_id == campaign_id) return true;
  return false;
}

bool CProfileSaveStore::ReadReplay(const char16_t* name, CBitStream& stream) const {
  const Replay* replay = FindReplay(name);
  return replay != nullptr && CopyInto(replay->bytes, stream);
}

bool CProfileSaveStore::ReadCampaignSave(uint32_t campaign_id, CBitStream& stream) const {
  for (const CampaignSave& save : saves_)
    if (save.campaign_id == campaign_id) return CopyInto(save.bytes, stream);
  return false;
}
