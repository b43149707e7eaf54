/*
 * Holds replays and campaign saves as byte vectors in memory and copies them into bit streams on
 * request. Game code reaches a store through SaveStore(), which gives the installed ISaveStore or
 * falls back to the single CProfileSaveStore. The class has two sets of readers: const ones on
 * CBitStream that do the work, and the interface's overrides on CBitBuffer that forward to them.
 * Lookups are linear searches by name or campaign id.
 */
#include "foundation/profile/save_store.h"

#include "core/serial/bit_buffer.h"
#include "core/serial/bit_stream.h"

namespace {
bool CopyInto(const std::vector<uint8_t>& bytes, CBitStream& stream) {
  // Stream positions and sizes count bits, hence the factor 8: 10 bytes at position 16 need a size
  // of at least 96. The sum is made in 64 bits so it cannot wrap, and a stream that is too small
  // is left unwritten.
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

// The pointer leads into the vector, so it is valid only until replays are next added or cleared.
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

bool CProfileSaveStore::SaveReplay(const char16_t* name, uint32_t level_id, uint32_t difficulty,
                                   const uint8_t* bytes, size_t size) {
  if (name == nullptr || name[0] == 0) return false;
  Replay replay;
  replay.name = name;
  replay.level_id = level_id;
  replay.difficulty = difficulty;
  // With size 0 `bytes` is not touched and may be null; the replay is then stored empty.
  if (size > 0) replay.bytes.assign(bytes, bytes + size);
  PutReplay(replay);
  return true;
}

bool CProfileSaveStore::ReadReplay(const char16_t* name, CBitBuffer& stream) {
  // The const cast picks the CBitStream overload; a plain call with a CBitBuffer would choose this
  // override again and never end.
  return static_cast<const CProfileSaveStore&>(*this).ReadReplay(name, static_cast<CBitStream&>(stream));
}

bool CProfileSaveStore::ReadReplaySnapshot(const char16_t* name, CBitBuffer& stream) {
  if (name == nullptr) return false;
  // A snapshot is an ordinary replay entry under a derived name: for "Dawn" the entry "Dawn_S" is
  // read. It has to be stored under that name to be found.
  const std::u16string snapshot = std::u16string(name) + u"_S";
  return ReadReplay(snapshot.c_str(), stream);
}

bool CProfileSaveStore::ReplayLevel(const char16_t* name, uint32_t* level_id) {
  const Replay* replay = FindReplay(name);
  if (replay == nullptr) return false;
  if (level_id) *level_id = replay->level_id;
  return true;
}

bool CProfileSaveStore::SaveCampaignGame(uint32_t campaign_id, const uint8_t* bytes, size_t size) {
  // A campaign keeps one saved game: the newest replaces the last.
  std::erase_if(saves_, [&](const CampaignSave& old) { return old.campaign_id == campaign_id; });
  CampaignSave save;
  save.campaign_id = campaign_id;
  if (size > 0) save.bytes.assign(bytes, bytes + size);
  PutCampaignSave(save);
  return true;
}

bool CProfileSaveStore::HasCampaignSave(uint32_t campaign_id) {
  // Without the const cast this would call itself, as both overloads take the same argument.
  return static_cast<const CProfileSaveStore&>(*this).HasCampaignSave(campaign_id);
}

bool CProfileSaveStore::ReadCampaignSave(uint32_t campaign_id, CBitBuffer& stream) {
  return static_cast<const CProfileSaveStore&>(*this).ReadCampaignSave(campaign_id, static_cast<CBitStream&>(stream));
}

namespace {
ISaveStore* g_store = nullptr;
}

ISaveStore& SaveStore() { return g_store ? *g_store : CProfileSaveStore::Get(); }

ISaveStore* SetSaveStore(ISaveStore* store) {
  // Taken before the change. With nothing installed it is the in-memory store and not null, so
  // passing the result back later restores the earlier behaviour either way.
  ISaveStore* previous = &SaveStore();
  g_store = store;
  return previous;
}
