/*
 * Turns a level's faction records into plain copies the lobby screens can keep, and holds the text
 * and image helpers those screens share. LobbyFactionLooks walks the level record and From
 * flattens each faction with its slots, so later lookups by hash are linear searches over vectors.
 * Text keys are resolved through the campaign the game setup currently names, so a campaign change
 * alters what the same key yields.
 */
#include "shell/lobby_faction_look.h"

#include <cstdio>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "ui/ui_image.h"
#include "ui/ui_widget.h"

namespace {
// Assembles the word byte by byte, lowest first, so `bytes` needs no alignment: 01 02 03 04 gives
// 0x04030201.
uint32_t FactionWord(const uint8_t* bytes) {
  return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}
}  // namespace

// A faction description: its hash, name key, colour, briefing key and
// emblem material in that order, the slot entries' name key and icon after
// their hash.
LobbyFactionLook LobbyFactionLook::From(const FactionRecord& faction) {
  LobbyFactionLook look;
  look.hash = faction.hash;
  look.name_key = faction.word1;
  look.colour = faction.Colour();
  look.briefing_key = FactionWord(faction.rest + 4);
  look.emblem = FactionWord(faction.rest + 8);
  // A slot the record cannot return is skipped, so positions in `slots` are contiguous and may be
  // lower than the record's own.
  for (uint32_t s = 0; s < faction.slotCount; ++s)
    if (const SlotRecord* slot = faction.Slot(s)) look.slots.push_back({slot->hash, slot->valueA, slot->valueB, slot->closed});
  return look;
}

std::vector<LobbyFactionLook> LobbyFactionLooks(const LevelRecord* level) {
  std::vector<LobbyFactionLook> out;
  if (level == nullptr) return out;
  for (uint32_t f = 0; f < level->factionCount; ++f)
    if (const FactionRecord* faction = level->Faction(f)) out.push_back(LobbyFactionLook::From(*faction));
  return out;
}

const LobbyFactionLook* FindFactionLook(const std::vector<LobbyFactionLook>& factions, uint32_t hash) {
  for (const LobbyFactionLook& faction : factions)
    if (faction.hash == hash) return &faction;
  return nullptr;
}

int32_t SlotEntryIndex(const LobbyFactionLook& faction, uint32_t slot_hash) {
  for (size_t i = 0; i < faction.slots.size(); ++i)
    if (faction.slots[i].hash == slot_hash) return static_cast<int32_t>(i);
  return -1;
}

const char16_t* LobbyCampaignText(uint32_t key) {
  const CGameSetup* setup = CGameSetup::Get();
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : 0);
  const char16_t* text = CCampaignList::GetLocalizedText(campaign != nullptr ? campaign->Data() : nullptr, key);
  return text != nullptr ? text : u"";
}

uint32_t LobbyBackgroundMaterial() { return CrcStringConst("SHL_BACKGROUND"); }

void ShowLobbyImage(CUIWidget* widget, uint32_t material) {
  if (widget == nullptr || widget->Kind() != CUIWidget::kKindImage || material == 0) return;
  auto* image = static_cast<CUIImage*>(widget);
  // The screens call this on every update; comparing first avoids setting a texture that is
  // already shown.
  if (image->texture_hash != material) image->SetTexture(material);
}

static_assert(kLobbyTextChars == kShellRowChars, "the lobby's rows are the front end's");

void PublishLobbyText(const char* pattern, int number, char16_t* row, const char16_t* text) {
  // The row must hold 65 code units: up to 64 of text and one for the terminator.
  CopyRowText(row, kLobbyTextChars + 1, text != nullptr ? text : u"", kLobbyTextChars);
  PublishShellTextNumbered(pattern, number, row, kLobbyTextChars + 1);
}

void BindLobbyTexts(CUIWidget* widget, const char* pattern, int number) {
  // `pattern` must take exactly one int; "LobbyFaction%dName" with 3 gives "LobbyFaction3Name". A
  // result over 47 characters would be cut.
  char name[48];
  std::snprintf(name, sizeof name, pattern, number);
  BindRowTexts(widget, name);
}
