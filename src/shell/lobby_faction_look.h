#pragma once
// What the lobby screens show of a level's faction descriptions: the name,
// colour, briefing and emblem of a faction and the name and icon of each of
// its slot entries, read from the level record of the lobby's campaign.
#include <cstdint>
#include <vector>

class CUIWidget;
struct FactionRecord;
struct LevelRecord;

struct LobbySlotLook {
  uint32_t hash = 0;
  uint32_t name_key = 0;
  uint32_t icon = 0;  // 0: the slot has no icon of its own
  uint8_t optional = 0;
};

struct LobbyFactionLook {
  uint32_t hash = 0;
  uint32_t name_key = 0;
  uint32_t colour = 0xFFFFFFFFu;
  uint32_t briefing_key = 0;
  uint32_t emblem = 0;
  std::vector<LobbySlotLook> slots;

  static LobbyFactionLook From(const FactionRecord& faction);
};

// The level's faction descriptions in order (empty for null).
std::vector<LobbyFactionLook> LobbyFactionLooks(const LevelRecord* level);
// The description of that faction hash; null when the level has none.
const LobbyFactionLook* FindFactionLook(const std::vector<LobbyFactionLook>& factions, uint32_t hash);
// The index of the slot entry of that hash in the faction; -1 when absent.
int32_t SlotEntryIndex(const LobbyFactionLook& faction, uint32_t slot_hash);

// The colour with its alpha byte replaced.
constexpr uint32_t WithAlpha(uint32_t colour, uint8_t alpha) {
  return (colour & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}
inline constexpr uint8_t kLobbyAlphaOthers = 0x8C;
inline constexpr uint8_t kLobbyAlphaOwn = 0xFF;
inline constexpr uint32_t kLobbyWhite = 0xFFFFFFFFu;

// The game-setup campaign's localised text of a key (empty when missing).
const char16_t* LobbyCampaignText(uint32_t key);
// The material a slot icon shows when nothing else is given.
uint32_t LobbyBackgroundMaterial();
// An image widget shows the material (nothing for another widget or a
// material of 0).
void ShowLobbyImage(CUIWidget* widget, uint32_t material);

// The lobby's texts: at most 64 characters in a row of 65 code units.
inline constexpr uint32_t kLobbyTextChars = 64;
// Copies `text` (empty for null) into `row` and publishes it under the
// pattern's name for `number`.
void PublishLobbyText(const char* pattern, int number, char16_t* row, const char16_t* text);
// Binds the bound texts under `widget` to the pattern's name for `number`.
void BindLobbyTexts(CUIWidget* widget, const char* pattern, int number);
