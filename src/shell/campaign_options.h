#pragma once
// The campaign options of a match and the session's spawn data. A versus
// campaign (a flagged one) carries a table of options; the match holds the
// chosen values in the campaign-option list of `MatchOptions`, sends them
// as the session's spawn data, keeps them with recordings and sets them as
// manual triggers of the mission script when the level starts. A match of
// any other campaign sends the spawn manager's 192-byte roster block.
#include <cstddef>
#include <cstdint>
#include <vector>

class CampaignEntry;
class MatchOptions;

// One option of a versus campaign, read from the campaign file's
// chapter-extra records: the kind word is the option's count (-1 never
// allowed, 1 on/off, 2 or more a choice of that many values), the value word
// its first value hash (its first state), then in the 48 carried bytes the
// name key hash, the other five value hashes and six text key hashes.
struct CampaignOptionRecord {
  static constexpr int kMaxValues = 6;
  int32_t count = 0;
  uint32_t name_key = 0;
  uint32_t values[kMaxValues] = {};
  uint32_t texts[kMaxValues] = {};
  // How many value hashes the option uses (1 for on/off and forbidden ones).
  int ValueCount() const;
  bool IsChoice() const { return count >= 2; }
  // The position of the value among the option's values, -1 when absent.
  int IndexOfValue(uint32_t value_hash) const;
};

// The option table of a campaign (empty for null or a campaign without one).
std::vector<CampaignOptionRecord> CampaignOptionTable(const CampaignEntry* campaign);
// The table of the game-setup record's campaign.
std::vector<CampaignOptionRecord> CurrentCampaignOptionTable();

// Takes spawn data received from the host or read from a recording (null
// for none; `length` bytes readable). Outside a versus campaign the 192
// bytes go to the spawn manager's roster block, whatever the console's role;
// in a versus campaign the host keeps its own list and every other console
// takes the received one. Data with a bad count or too short are refused
// (logged) and the previous list or block stays.
void ApplySessionSpawnData(const uint8_t* data, size_t length);
void ApplySessionSpawnData(MatchOptions& options, const uint8_t* data, size_t length);
// The spawn data to send or record: the list's bytes (count and entries,
// zero-filled to 196) in a versus campaign, else the roster block.
const uint8_t* GetSessionSpawnData();
// How many of those bytes a console uses: 196 or 192.
size_t SessionSpawnDataBytes();
// Sets each entry of the list, in order, as the manual trigger of its value
// hash (a trigger the level lacks changes nothing).
void ApplyCampaignOptions();
void ApplyCampaignOptions(const MatchOptions& options);
inline void ApplyMatchTriggerSettings() { ApplyCampaignOptions(); }
// Whether an option of the list differs from its first state (matchmaking's
// attribute): see the .cpp.
bool HasAllowedCampaignOption();
bool HasAllowedCampaignOption(const MatchOptions& options, const std::vector<CampaignOptionRecord>& table);
// Hands the search level to the UI manager, clears it and saves the
// match-creation part with the signed-in profile.
void StoreMatchOptions();
// False in a game over the local network, else the private flag.
bool IsMatchPrivate();
// Logs the record and the list (the console's "Match.Options").
void LogMatchOptions(const char* why);
