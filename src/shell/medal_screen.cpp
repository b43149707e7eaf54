// The front end's medal screen: the profile's score record of the selected
// level and the totals of its campaign, counted by feat kind, with the
// level's medal rows.
#include <cstdio>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "rules/rules_services.h"
#include "shell/medal_screens.h"
#include "shell/shell_data.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_widget.h"

namespace {

// The value is never read here; only the address goes to the callback registration.
unsigned char g_medal_screen_token;
constexpr uint32_t kTextChars = 64;
constexpr uint32_t kNameChars = 16;
// Index of the medal-row template beneath the screen's child 0; the list that receives the copies
// is child 1, so emptying the list leaves the template alone.
constexpr int32_t kRowTemplateChild = 12;

// Storage behind the screen's variables; they stay registered after the
// screen closes.
struct MedalScreenValues {
  // Indexed by feat kind, as is mission below: 0 to 3 are medals A to D and 4 the reprimands, the
  // order of the name arrays in PublishValues.
  int32_t campaign[kFeatKinds] = {};
  int32_t mission[kFeatKinds] = {};
  int32_t mission_ribbons = 0;
  // Not published as a shell variable; other code reads it through MedalScreenCampaignRibbons.
  int32_t campaign_ribbons = 0;
  char16_t campaign_performance[kTextChars] = {};
  char16_t mission_performance[kTextChars] = {};
  char16_t player_name[kNameChars] = {};
  char16_t campaign_name[kTextChars] = {};
};
// Static because PublishShellInteger and PublishShellText are given pointers into it. MedalsUpdate
// assigns over it and never replaces it, so those addresses hold.
MedalScreenValues g_values;

// Adds a record's per-feat counts into totals by kind.
void AddByKind(int32_t (&totals)[kFeatKinds], const ScoreRecord& record, const FeatTable& table) {
  for (uint32_t feat = 0; feat < kFeatTableSize; ++feat) {
    const int32_t kind = GetFeatInfo(feat, table).kind;
    // A kind outside the table is skipped, which keeps the write inside totals. A feat of kind 2
    // counted 3 times adds 3 to totals[2].
    if (kind >= 0 && kind < kFeatKinds) totals[kind] += record.featCounts[feat];
  }
}

void PublishValues() {
  MedalScreenValues& v = g_values;
  const char* campaign_names[kFeatKinds] = {"MedalScreenCMedalA", "MedalScreenCMedalB", "MedalScreenCMedalC",
                                            "MedalScreenCMedalD", "MedalScreenCReprimand"};
  const char* mission_names[kFeatKinds] = {"MedalScreenMedalA", "MedalScreenMedalB", "MedalScreenMedalC",
                                           "MedalScreenMedalD", "MedalScreenReprimand"};
  for (int kind = 0; kind < kFeatKinds; ++kind) {
    PublishShellInteger(campaign_names[kind], &v.campaign[kind]);
    PublishShellInteger(mission_names[kind], &v.mission[kind]);
  }
  PublishShellInteger("MedalsMissionRibbons", &v.mission_ribbons);
  PublishShellText("ScoreMedalsPlayerName", v.player_name, kNameChars);
  PublishShellText("MissionPerformance", v.campaign_performance, kTextChars);
  PublishShellText("MedalsMissionPerformance", v.mission_performance, kTextChars);
  PublishShellText("ScoreMedalsCampaignName", v.campaign_name, kTextChars);
}

bool RegisterMedalScreenNames() {
  RegisterUICallback(kUIKindUpdate, &g_medal_screen_token, CrcStringConst("MedalsUpdate"), CUIValue(&MedalsUpdate));
  return true;
}

// Exists only for its initialiser, which registers the callback during static initialisation.
[[maybe_unused]] const bool g_medal_screen_registered = RegisterMedalScreenNames();

}  // namespace

void FormatMedalPerformance(char16_t* out, uint32_t capacity, float performance) {
  // Converting a float beyond the int32 range is undefined, so the range is tested first; a NaN
  // fails both comparisons and also becomes 0. The cast drops the fraction: 87.9 is written as
  // "87%".
  const int32_t whole =
      performance > -2147483648.0f && performance < 2147483648.0f ? static_cast<int32_t>(performance) : 0;
  char text[24];
  std::snprintf(text, sizeof text, "%d%%", whole);
  uint32_t i = 0;
  // Stops one short of the capacity to leave room for the terminator: "100%" into 4 characters
  // gives "100". A capacity of 0 writes nothing at all.
  for (; capacity > 0 && i + 1 < capacity && text[i] != '\0'; ++i) out[i] = static_cast<char16_t>(text[i]);
  if (capacity > 0) out[i] = 0;
}

int32_t MedalScreenCampaignRibbons() { return g_values.campaign_ribbons; }

void MedalsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  // Only the call with count 0 fills the screen; later calls leave the rows and the focus as they
  // are.
  if (count != 0 || screen == nullptr) return;
  // Cleared first, so a missing profile, record or campaign shows zeros and empty texts, not those
  // of the last showing.
  g_values = MedalScreenValues{};
  MedalScreenValues& v = g_values;
  CProfileManager* profiles = CProfileManager::Get();
  const ScoreRecord* mission = profiles != nullptr ? profiles->GetLevelScore() : nullptr;
  const ScoreRecord* totals = profiles != nullptr ? profiles->GetScoreTotals() : nullptr;
  FeatTable table;
  CScoreKeeper::Get().LoadFeats(table);
  if (mission != nullptr) {
    AddByKind(v.mission, *mission, table);
    v.mission_ribbons = static_cast<int32_t>(mission->awardCount);
    FormatMedalPerformance(v.mission_performance, kTextChars, mission->averageRating);
  }
  if (totals != nullptr) {
    AddByKind(v.campaign, *totals, table);
    v.campaign_ribbons = static_cast<int32_t>(totals->awardCount);
    FormatMedalPerformance(v.campaign_performance, kTextChars, totals->averageRating);
  }
  if (profiles != nullptr) CopyRowText(v.player_name, kNameChars, profiles->GetCurrentName().Text(), kNameChars - 1);
  // Without a game setup the lookup uses campaign 0; if no campaign is found, the name stays
  // empty.
  const CGameSetup* setup = CGameSetup::Get();
  if (const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : 0))
    CopyRowText(v.campaign_name, kTextChars, CCampaignList::GetLocalizedText(campaign->Data(), campaign->CampaignId()),
                kTextChars - 1);
  // Published before the list is looked up, so the numbers and texts are there even when the
  // screen has no list child.
  PublishValues();

  CUIWidget* list = CUIWidget::GetChild(screen, 1);
  if (list == nullptr) return;
  // Rows from an earlier showing would otherwise stay above the new ones.
  list->DeleteChildren();
  int rows = 0;
  if (mission != nullptr) {
    uint32_t counts[kFeatTableSize] = {};
    // AddFeatMedalRows takes a reference to an array of uint32_t, so the record's counts are
    // copied into one.
    for (uint32_t feat = 0; feat < kFeatTableSize; ++feat) counts[feat] = mission->featCounts[feat];
    rows = AddFeatMedalRows(list, CUIWidget::GetChild(CUIWidget::GetChild(screen, 0), kRowTemplateChild), table,
                            counts);
  }
  // An empty list has no child 0 to focus.
  if (rows > 0) CUIWidget::FocusChild(list, 0);
  LOG_INFO(logcat::kUI, "medal screen: level %u, medals %d %d %d %d, reprimands %d; campaign %d %d %d %d, %d; %d row(s)",
           mission != nullptr ? mission->levelId : 0u, v.mission[0], v.mission[1], v.mission[2], v.mission[3],
           v.mission[4], v.campaign[0], v.campaign[1], v.campaign[2], v.campaign[3], v.campaign[4], rows);
}
