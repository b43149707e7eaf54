/*
 * Forwards replay and campaign-save calls to the current profile's manager, which is looked up
 * again on every call, so the store keeps no state of its own. The two save paths copy the
 * caller's bytes into a buffer and hand it over positioned after the payload, where the signature
 * still has room; the read paths pass the caller's stream straight on. Without a manager each call
 * returns false.
 */
#include "foundation/profile/profile_save_store.h"

#include "core/serial/bit_buffer.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_signature.h"

namespace {
// Puts the bytes in a buffer with room for the signature the profile adds,
// its position at their end.
void FillSignable(CBitBuffer& buffer, const uint8_t* bytes, size_t size) {
  if (size > 0) buffer.WriteBytes(bytes, size);
}
}  // namespace

bool CProfileContainerStore::SaveReplay(const char16_t* name, uint32_t, uint32_t, const uint8_t* bytes,
                                        size_t size) {
  // The profile records the level and difficulty of the game setup itself.
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return false;
  // The signature goes into this same buffer, so a 1,000-byte replay gets a buffer of 1,020 bytes.
  CBitBuffer buffer(size + kContentSignatureBytes);
  FillSignable(buffer, bytes, size);
  return profiles->SaveReplay(&buffer, name);
}

bool CProfileContainerStore::ReadReplay(const char16_t* name, CBitBuffer& stream) {
  CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr && profiles->ReadReplay(&stream, name);
}

bool CProfileContainerStore::ReadReplaySnapshot(const char16_t* name, CBitBuffer& stream) {
  CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr && profiles->ReadReplaySnapshot(&stream, name);
}

bool CProfileContainerStore::ReplayLevel(const char16_t* name, uint32_t* level_id) {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || name == nullptr || !profiles->ReplayExists(name)) return false;
  // Written only for a replay the profile lists; a null `level_id` makes the call a plain
  // existence test.
  if (level_id) *level_id = profiles->GetReplayLevel(name);
  return true;
}

bool CProfileContainerStore::SaveCampaignGame(uint32_t, const uint8_t* bytes, size_t size) {
  // The profile names the file after the game setup's campaign.
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return false;
  CBitBuffer buffer(size + kContentSignatureBytes);
  FillSignable(buffer, bytes, size);
  return profiles->SaveCampaignGame(&buffer);
}

// The campaign id is unused: the manager takes the campaign from the game setup, here and in
// ReadCampaignSave.
bool CProfileContainerStore::HasCampaignSave(uint32_t) {
  CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr && profiles->HasCampaignSave();
}

bool CProfileContainerStore::ReadCampaignSave(uint32_t, CBitBuffer& stream) {
  CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr && profiles->ReadCampaignSave(&stream);
}
