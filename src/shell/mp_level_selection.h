#pragma once
// The multiplayer campaign and level choice. The level list: versus levels, then the story campaigns'
// co-op levels by campaign and chapter (the main campaign up to its
// unlocked levels), optionally led by an any-level row for the match
// search; and the level screen's choice, which sets the match's campaign
// and level everywhere they are kept.
#include <cstdint>
#include <vector>

class CUIWidget;

// One row of the level list.
struct MPLevelRow {
  enum Kind : uint8_t { kAny, kHeading, kVersusLevel, kCampaign, kChapter, kLevel };
  Kind kind = kHeading;
  float indent = 0.0f;
  uint32_t id = 0;
  // The fixed text key of the any-level row and the headings, else 0 (the
  // campaign's own text for `id`).
  uint32_t text_key = 0;
  uint32_t campaign_id = 0;
  bool Selectable() const { return kind == kAny || kind == kVersusLevel || kind == kLevel; }
};

// The rows in their order, from the campaign list and `unlocked` levels of
// the main campaign.
std::vector<MPLevelRow> MPLevelListRows(bool custom_match, uint32_t unlocked);

// Fills the list under `widget` with the rows (copies of its first row,
// each bound to "MPLevel%d"), focuses the row of the stored level (the
// stored search level with `custom_match`) and clears the campaign-chosen
// byte. Rows past the list's capacity are left out, logged.
void BuildMPLevelList(CUIWidget* widget, bool custom_match);

// The level screen's choice of `level_id`: the setup record's campaign and
// level, the shell's picked flag and level, the match options (a versus
// level sets co-op difficulty 1) and their profile copy, the UI manager's
// and the session's level. False, with nothing changed, for an id no
// campaign holds.
bool PickMPLevel(uint32_t level_id);
