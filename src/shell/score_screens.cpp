// The score screens after a mission (overview, performance, medals): their
// update callbacks build the tables from the score summary, and their
// visibility callbacks show the rows of a window, the arrows, the ribbons
// and the abort message.
#include <cstdio>
#include <string>

#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "net/net_session.h"
#include "render/renderer.h"
#include "rules/feats.h"
#include "rules/rules_services.h"
#include "shell/list_windows.h"
#include "shell/lobby_slots.h"
#include "shell/medal_screens.h"
#include "shell/score_summary.h"
#include "shell/shell_data.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_image.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Only the address of this byte is used: it is passed with each registration below, so its value
// never matters.
unsigned char g_score_screens_token;
// Both windows are given as the last visible index, not as a row count: 6 shows seven rows and 3
// shows four.
constexpr int32_t kTableWindow = 6;
constexpr int32_t kMedalWindow = 3;
// Heading rows and player rows count alike here, so three rows are one faction with two players.
constexpr int kStatisticsAfterRows = 3;
constexpr int kHeadingCapacity = 128;
constexpr int kFactionNameCapacity = 64;
constexpr uint32_t kRibbonImage = CrcStringConst("SHL_Ribbon_01");

// The statistics block's total when no record holds the faction of its
// lines.
int32_t g_no_total = 0;

// Storage behind the texts the tables bind.
char16_t g_heading[kHeadingCapacity] = {};
// One slot for each faction of the summary, under the same index. The storage is static because
// the published variables read it after BuildTable has returned.
char16_t g_faction_names[kSummaryFactions][kFactionNameCapacity] = {};

// Binds a bound text child to the variable of that name.
void Bind(CUIWidget* row, int32_t child, const char* name, uint32_t colour) {
  // The colour is set on a child of whatever kind, while the name is bound only to a bound text. A
  // missing child is skipped, so a row may have fewer cells than its table fills.
  CUIWidget* cell = CUIWidget::GetChild(row, child);
  if (cell == nullptr) return;
  cell->SetColour(colour);
  if (cell->Kind() == CUIWidget::kKindBoundText) static_cast<CUIBoundText*>(cell)->SetBindingName(CrcString(0, name));
}

// A copy of a template row, or null.
CUIWidget* CopyRow(const CUIWidget* source) {
  // The caller owns the copy until it hands it to a list. A null source and a kind that cannot be
  // created both give null, so callers need a single check. The cast is there because CloneInto is
  // not callable on a const widget; the source is meant to be read only.
  if (source == nullptr) return nullptr;
  CUIWidget* row = CreateUIWidget(source->Kind());
  if (row != nullptr) const_cast<CUIWidget*>(source)->CloneInto(row);
  return row;
}

bool VersusCampaign() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

// The table's two templates are copied aside and the list emptied.
struct TableTemplates {
  // The list is borrowed from the screen. The two copies belong to this struct and are deleted
  // with it, so BuildTable can return at any point without freeing them itself.
  CUIList* list = nullptr;
  CUIWidget* faction = nullptr;
  CUIWidget* player = nullptr;
  ~TableTemplates() {
    delete faction;
    delete player;
  }
};
// Rows 0 and 1 of the list serve as templates for a faction and a player. They have to be copied
// before DeleteChildren destroys them. When one of them is missing the list is still emptied and
// false is returned, and the destructor of the struct frees the copy that was made.
bool TakeTemplates(CUIWidget* screen, TableTemplates* out) {
  out->list = CUIWidget::FindListChild(screen);
  if (out->list == nullptr) return false;
  out->faction = CopyRow(CUIWidget::GetChild(out->list, 0));
  out->player = CopyRow(CUIWidget::GetChild(out->list, 1));
  out->list->DeleteChildren();
  return out->faction != nullptr && out->player != nullptr;
}

using PlayerCells = void (*)(CUIWidget* row, int row_number, CScoreSummaryPlayer& player, uint32_t colour);

// The row number becomes part of each variable's name, so that no two rows share a variable. Row 3
// binds child 0 to "ScorePlayerName3" and child 1 to "ScorePerformance3". The player must lie in
// the static summary, because the addresses of its fields are published.
void OverviewCells(CUIWidget* row, int r, CScoreSummaryPlayer& player, uint32_t colour) {
  char name[48];
  std::snprintf(name, sizeof name, "ScorePlayerName%d", r);
  PublishShellText(name, player.name, kSummaryNameChars);
  Bind(row, 0, name, colour);
  std::snprintf(name, sizeof name, "ScorePerformance%d", r);
  PublishShellText(name, player.rating_text, kSummaryTextChars);
  Bind(row, 1, name, colour);
  // Feat kinds 0 to 3 fill children 2 to 5: kind 2 of row 3 is "ScoreMedals2_3" in child 4.
  // Ribbons and reprimands follow in children 6 and 7.
  for (int kind = 0; kind < 4; ++kind) {
    std::snprintf(name, sizeof name, "ScoreMedals%d_%d", kind, r);
    PublishShellInteger(name, &player.feat_kinds[kind]);
    Bind(row, 2 + kind, name, colour);
  }
  std::snprintf(name, sizeof name, "ScoreRibbon%d", r);
  PublishShellInteger(name, &player.ribbons);
  Bind(row, 6, name, colour);
  std::snprintf(name, sizeof name, "ScoreReprimand%d", r);
  PublishShellInteger(name, &player.feat_kinds[kFeatReprimand]);
  Bind(row, 7, name, colour);
}

// The order of this array is the order of the row's children, since the child index just counts
// up. Moving an entry moves its column on the page.
void PerformanceCells(CUIWidget* row, int r, CScoreSummaryPlayer& player, uint32_t colour) {
  struct Cell {
    const char* pattern;
    char16_t* text;
  } cells[] = {
      {"ScorePlayerName%d", player.name},   {"ScoreKills%d", player.kills_text}, {"ScoreCommand%d", player.command_text},
      {"ScoreCover%d", player.cover_text},  {"ScoreFire%d", player.fire_text},   {"ScoreTact%d", player.tactics_text},
      {"ScoreCollateral%d", player.collateral_text},
  };
  int child = 0;
  for (const Cell& cell : cells) {
    char name[48];
    std::snprintf(name, sizeof name, cell.pattern, r);
    // The name's buffer is shorter than the score texts (16 against 20 characters), so the pointer
    // is compared to publish the right capacity.
    PublishShellText(name, cell.text, cell.text == player.name ? kSummaryNameChars : kSummaryTextChars);
    Bind(row, child++, name, colour);
  }
}

// Builds a table of faction rows, each followed by its players' rows.
void BuildTable(CUIWidget* screen, PlayerCells cells) {
  // The table is built from the summary as it stands; nothing here rebuilds it.
  TableTemplates templates;
  if (!TakeTemplates(screen, &templates)) return;
  CScoreSummary& summary = CScoreSummary::Get();
  // Player rows are numbered from 1 straight through all factions. Two factions with 2 and 3
  // players get the numbers 1 to 2 and 3 to 5, which keeps the variable names distinct.
  int r = 0;
  for (int f = 0; f < summary.faction_count; ++f) {
    CScoreSummaryFaction& faction = summary.factions[f];
    // The faction's top byte is replaced by 0x8C and the other three are kept: 0xFF3366CC becomes
    // 0x8C3366CC. The heading and all of its players' cells share this colour.
    const uint32_t colour = (faction.colour & 0x00FFFFFFu) | 0x8C000000u;
    if (CUIWidget* row = CopyRow(templates.faction)) {
      // A faction row is only a heading, so it loses the selectable flag and the selection is left
      // to the player rows.
      row->SetFlags(row->Flags() & ~CUIWidget::kFlagSelectable);
      char name[48];
      std::snprintf(name, sizeof name, "ScoreFactionName%d", f + 1);
      CopyRowText(g_faction_names[f], kFactionNameCapacity, GetLocalizedText(faction.display_key),
                  kFactionNameCapacity - 1);
      PublishShellText(name, g_faction_names[f], kFactionNameCapacity);
      Bind(row, 0, name, colour);
      templates.list->AddChild(row);
    }
    for (int p = 0; p < faction.player_count; ++p) {
      CUIWidget* row = CopyRow(templates.player);
      if (row == nullptr) continue;
      // The number is raised only once a row exists, so a failed copy leaves no gap in the
      // numbering.
      cells(row, ++r, faction.players[p], colour);
      templates.list->AddChild(row);
    }
  }
  // Row 0 is the heading of the first faction, so the focus starts on row 1, its first player.
  CUIWidget::FocusChild(templates.list, 1);
}

// The total beside the statistics block's lines: that of the first record
// of the faction the lines show (the local player's), which need not be the
// first record of the level.
int32_t* LineFactionTotal(CScoreKeeper& keeper) {
  // An address is returned because PublishShellInteger takes one. It points into the keeper's own
  // records, so it is good only while that record stays in place; g_no_total supplies a lasting
  // address when no record matches.
  for (CFactionScore& record : keeper.factions)
    if (record.faction == keeper.line_faction) return &record.total;
  return &g_no_total;
}

// The values the overview's statistics block shows, as one log line.
void LogShownStatistics(CScoreKeeper& keeper) {
  // These are the lines written to the log, in this order. Each piece ends with a comma and a
  // space, which works because the moves, time and total are always added last.
  static constexpr int kShownLines[] = {kStatKilledEnemy, kStatInjuredEnemy, kStatBulletsUsed,
                                        kStatReceivedIncapacitation, kStatReceivedCasualty};
  std::string text;
  char part[96];
  for (int id : kShownLines) {
    std::snprintf(part, sizeof part, "%s %d, ", CScoreKeeper::StatisticName(id), keeper.line_values[id]);
    text += part;
  }
  // At most two objectives are logged, and fewer when the mission has fewer.
  for (int n = 0; n < 2 && n < keeper.objective_count; ++n) {
    std::snprintf(part, sizeof part, "objective %d %d point(s)%s, ", n + 1, keeper.objectives[n].points,
                  keeper.objectives[n].achieved != 0 ? " achieved" : "");
    text += part;
  }
  std::snprintf(part, sizeof part, "%s %d, %s %d, total %d", CScoreKeeper::StatisticName(kStatPlayerNumberOfMoves),
                keeper.GetGameCounter(0), CScoreKeeper::StatisticName(kStatPlayerMissionTime),
                keeper.GetGameCounter(1), *LineFactionTotal(keeper));
  text += part;
  LOG_INFO(logcat::kUI, "score statistics: %s", text.c_str());
}

// The objectives' names and points as the statistics block reads them: the
// texts through the variables it binds, so the line shows whose texts the
// names are bound to when the page opens.
void LogShownObjectives(const CScoreKeeper& keeper) {
  std::string text;
  char part[160];
  // The variables count from 1 but the array from 0, so "ObjectiveText1" goes with objectives[0].
  for (int n = 1; n <= 2 && n <= keeper.objective_count; ++n) {
    std::snprintf(part, sizeof part, "ObjectiveText%d", n);
    const char16_t* name = CUIRegistry::Get().FindText(CrcString(0, part));
    // Zeroed first, so a variable that is not registered is logged as an empty name. The lookup
    // above must come before the next snprintf, which reuses the same buffer.
    char narrow[CObjectiveScore::kTextChars] = {};
    if (name != nullptr) WideToNarrow(narrow, sizeof narrow, name);
    std::snprintf(part, sizeof part, "%s%d \"%s\" %d point(s)", n > 1 ? ", " : "", n, narrow,
                  keeper.objectives[n - 1].points);
    text += part;
  }
  LOG_INFO(logcat::kUI, "score objectives: %s", text.empty() ? "none" : text.c_str());
}

// All the work is done on the update with count 0. Later updates return at once, which leaves the
// rows and the player's selection alone.
void ScoreOverViewUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0 || screen == nullptr) return;
  CLobbySlots* lobby = CLobbySlots::Get();
  // The lobby slots are created when absent because the abort branch below reads and clears
  // host_ended through this pointer without a check.
  if (lobby == nullptr) lobby = CLobbySlots::Create();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // The objectives screen binds "ObjectiveText%d" to the mission's list
  // while it shows; the scores take the keeper's slots back as they open.
  keeper.RegisterScoreScreenVariables();
  // An aborted game gets only its message: the summary is not rebuilt and no table is filled.
  // GameAbortVisible and GameEndVisible test the same state.
  if (keeper.Aborted()) {
    CUIWidget* message = CUIWidget::GetChild(CUIWidget::GetChild(screen, 2), 1);
    const bool host_ended = lobby->host_ended != 0;
    // The flag is read before it is cleared, so it explains one abort and does not carry over to
    // the next.
    lobby->host_ended = 0;
    if (message != nullptr && (message->Kind() == CUIWidget::kKindText))
      static_cast<CUIText*>(message)->text_key =
          CrcString(0, host_ended ? "UI.Score.GameAbort.HostEnded" : "UI.Score.GameAbort.NoPlayers");
    LOG_INFO(logcat::kUI, "score overview: the game was aborted (%s)", host_ended ? "host ended" : "no players");
    return;
  }
  // This comes first because the table below reads the summary it fills. It also passes the local
  // player's faction to the keeper for its line values, before LineFactionTotal looks for that
  // faction's record.
  RebuildScoreSummary();
  PublishShellInteger("ScoreOverViewTotal", LineFactionTotal(keeper));
  BuildScoreHeading(g_heading, kHeadingCapacity);
  PublishShellText("ScoreOverViewHeading", g_heading, kHeadingCapacity);
  // In a flagged campaign the band takes the winner's colour with its top byte forced to 0xFF.
  // With no known winner the band keeps the colour it has.
  if (VersusCampaign()) {
    if (const CFaction* winner = CFactionManager::Get().FindFaction(keeper.winning_faction))
      if (CUIWidget* band = CUIWidget::GetChild(CUIWidget::GetChild(screen, 0), 0))
        band->SetColour(winner->colour | 0xFF000000u);
  }
  BuildTable(screen, &OverviewCells);
  const CScoreSummary& summary = CScoreSummary::Get();
  int players = 0;
  for (int f = 0; f < summary.faction_count; ++f) players += summary.factions[f].player_count;
  LOG_INFO(logcat::kUI, "score overview: %d faction row(s), %d player row(s), heading \"%s\"", summary.faction_count,
           players, g_heading[0] != 0 ? "set" : "empty");
  // ScoreStatisticsVisible tests this field too: without an ended mission the block has nothing to
  // show, so nothing is logged.
  if (keeper.mission_ended != 0) {
    LogShownStatistics(keeper);
    LogShownObjectives(keeper);
  }
}

// The percentages the performance page shows for each player, one log line
// a player.
void LogShownRatings() {
  // The log uses other words than the fields: fire is logged as precision, tactics as ammo and
  // collateral as geneva, matching the functions FillPlayer calls for them.
  const CScoreSummary& summary = CScoreSummary::Get();
  for (int f = 0; f < summary.faction_count; ++f) {
    for (int p = 0; p < summary.factions[f].player_count; ++p) {
      const CScoreSummaryPlayer& player = summary.factions[f].players[p];
      LOG_INFO(logcat::kUI,
               "score performance: player %d rating %d: kill %d, command %d, cover %d, precision %d, ammo %d, "
               "geneva %d",
               player.player_id, player.rating, player.kills, player.command, player.cover, player.fire,
               player.tactics, player.collateral);
    }
  }
}

void ScorePerformanceUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0 || screen == nullptr) return;
  // The summary is not rebuilt here, so the page shows the results of the last RebuildScoreSummary
  // and agrees with the overview.
  BuildTable(screen, &PerformanceCells);
  LogShownRatings();
}

void ScoreMedalsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0 || screen == nullptr) return;
  CScoreSummary& summary = CScoreSummary::Get();
  // The addresses lie in the static summary, so they stay good after this function returns.
  PublishShellInteger("MedalScreenMedalA", &summary.local_medals[0]);
  PublishShellInteger("MedalScreenMedalB", &summary.local_medals[1]);
  PublishShellInteger("MedalScreenMedalC", &summary.local_medals[2]);
  PublishShellInteger("MedalScreenMedalD", &summary.local_medals[3]);
  PublishShellInteger("MedalScreenReprimand", &summary.local_reprimands);
  PublishShellText("ScoreMedalsPlayerName", summary.local_name, kSummaryNameChars);
  CUIWidget* list = CUIWidget::GetChild(screen, 1);
  if (list == nullptr) return;
  // Emptied before the local record is looked for, so a player without one sees an empty list and
  // not the rows of an earlier visit.
  list->DeleteChildren();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // The stored id counts only while has_local_record is set. Testing the flag first also avoids
  // asking the keeper to create a record for an id that has none.
  const CScoreTarget* local = summary.has_local_record ? keeper.FindOrCreatePlayer(summary.local_player_id) : nullptr;
  if (local == nullptr) return;
  // The template lies under child 0 of the screen, outside the list in child 1, so emptying the
  // list does not destroy it.
  const CUIWidget* row_template = CUIWidget::GetChild(CUIWidget::GetChild(screen, 0), 13);
  // The counts are copied one by one into the exact array type that AddFeatMedalRows takes by
  // reference.
  uint32_t counts[kFeatTableSize] = {};
  for (uint32_t feat = 0; feat < kFeatTableSize; ++feat) counts[feat] = local->feat_counts[feat];
  int rows = AddFeatMedalRows(list, row_template, keeper.feat_table, counts);
  for (uint32_t feat = 0; feat < kFeatTableSize; ++feat)
    if (counts[feat] != 0)
      LOG_INFO(logcat::kUI, "score medals: %s x%u", FeatName(static_cast<int>(feat)), counts[feat]);
  // A slot holding 0 is empty and gets no row. Ribbon rows come after the feat rows, use the
  // slot's value as their text key and share one picture; the image of 0 leaves the right-hand
  // picture as the template has it.
  for (uint32_t ribbon : keeper.ribbons)
    if (ribbon != 0) {
      AddMedalRow(list, row_template, ribbon, kRibbonImage, 0, 0xFFFFFFFFu);
      ++rows;
    }
  if (rows > 0) CUIWidget::FocusChild(list, 0);
  LOG_INFO(logcat::kUI, "score medals: %d row(s), %d picture(s) shown", rows, CountMedalPictures(list));
}

void MPGameEndUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  // There is no test of count here, so the key is set again on each update.
  if (widget != nullptr && widget->Kind() == CUIWidget::kKindText)
    static_cast<CUIText*>(widget)->text_key = CrcStringConst("UI.Shell.MPGameEnd.NoPlayers");
}

// Row windows: the row's index in its list against the list's selection.
bool RowInScoreWindow(const CUIWidget* row, int32_t window) {
  // A row outside a list has no index or selection to compare, so it counts as hidden.
  const CUIWidget* list = row != nullptr ? row->Parent() : nullptr;
  if (list == nullptr) return false;
  return ScoreRowVisible(CUIWidget::IndexInParent(row), list->ChildCount(), CUIWidget::GetListSelection(list), window);
}
bool ScoreTableRowVisible(uint32_t, CUIWidget* row) { return RowInScoreWindow(row, kTableWindow); }
bool ScoreMedalVisible(uint32_t, CUIWidget* row) { return RowInScoreWindow(row, kMedalWindow); }
bool ScoreDownVisible(uint32_t, CUIWidget* arrow) {
  // The arrow is not a row, so the list is found from the root of the arrow's screen.
  // ListHasRowsBelow gets the index of the last row, hence the minus one.
  const CUIWidget* root = ListScreenRoot(arrow);
  const CUIWidget* list = root != nullptr ? CUIWidget::FindListChild(root) : nullptr;
  return list != nullptr && ListHasRowsBelow(arrow, list->ChildCount() - 1, kTableWindow);
}
bool RibbonVisible(uint32_t, CUIWidget* icon) {
  const uint32_t mode = CNetSession::Get().GameType();
  // These three game types show no ribbon icons. In the others an icon shows while its index is
  // below the number of ribbons: with 2 ribbons, icons 0 and 1. The profile's medal screen takes
  // that number from the campaign, the other screens from the keeper.
  if (mode == 3 || mode == 4 || mode == 6 || icon == nullptr) return false;
  const int32_t index = CUIWidget::IndexInParent(icon);
  if (CUIManager::Get().CurrentScreen() == kProfileMedalsScreen) return index < MedalScreenCampaignRibbons();
  return index < CScoreKeeper::Get().CountRibbonSlotsSet();
}
// This and GameEndVisible are exact opposites, so one of the two is true at any time.
bool GameAbortVisible(uint32_t, CUIWidget*) { return CScoreKeeper::Get().Aborted(); }
bool GameEndVisible(uint32_t, CUIWidget*) { return !CScoreKeeper::Get().Aborted(); }
bool DemoScoreFootNoteVisible(uint32_t, CUIWidget*) { return false; }
// The statistics block shows the mission the keeper still holds (not one
// a level's reset has cleared) and stands below the table's third row: it
// shows only while the table holds no more rows than that.
bool ScoreStatisticsVisible(uint32_t, CUIWidget*) {
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  if (keeper.Aborted() || keeper.mission_ended == 0) return false;
  const CScoreSummary& summary = CScoreSummary::Get();
  // Each faction adds its heading row. One faction with two players makes 3 rows and the block
  // shows; two factions with one player each make 4 and it is hidden.
  int rows = summary.faction_count;
  for (int f = 0; f < summary.faction_count; ++f) rows += summary.factions[f].player_count;
  return rows <= kStatisticsAfterRows;
}

// Screens refer to callbacks by the hash of these names, so a name must stay as the screens spell
// it. The typed parameters of the two helpers make a callback with the wrong signature fail to
// compile.
bool RegisterScoreScreenNames() {
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_score_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_score_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("ScoreOverViewUpdate", &ScoreOverViewUpdate);
  update("ScorePerformanceUpdate", &ScorePerformanceUpdate);
  update("ScoreMedalsUpdate", &ScoreMedalsUpdate);
  update("MPGameEndUpdate", &MPGameEndUpdate);
  visible("ScoreOverViewVisible", &ScoreTableRowVisible);
  visible("ScorePerformanceVisible", &ScoreTableRowVisible);
  visible("ScoreMedalVisible", &ScoreMedalVisible);
  visible("ScoreOverViewDownVisible", &ScoreDownVisible);
  visible("ScorePerformanceDownVisible", &ScoreDownVisible);
  visible("ScoreMedalDownVisible", &ScoreDownVisible);
  visible("ScoreOverViewUpVisible", &ListUpArrowVisible);
  visible("ScorePerformanceUpVisible", &ListUpArrowVisible);
  visible("ScoreMedalUpVisible", &ListUpArrowVisible);
  visible("RibbonVisible", &RibbonVisible);
  visible("GameAbortVisible", &GameAbortVisible);
  visible("GameEndVisible", &GameEndVisible);
  visible("DemoScoreFootNoteVisible", &DemoScoreFootNoteVisible);
  visible("ScoreStatisticsVisible", &ScoreStatisticsVisible);
  return true;
}

// Initialising this constant runs the registration during static initialisation, so no other code
// has to call it.
[[maybe_unused]] const bool g_score_screens_registered = RegisterScoreScreenNames();

}  // namespace

// Builds one row from the template: a picture in child 0, the name in child 1 and an optional
// second picture in child 2. The template itself is left unchanged, and without one no row is
// added.
void AddMedalRow(CUIWidget* list, const CUIWidget* row_template, uint32_t name_key, uint32_t icon, uint32_t image,
                 uint32_t colour) {
  CUIWidget* row = CopyRow(row_template);
  if (row == nullptr) return;
  float half_width = 0.0f;
  if (CUIWidget* name = CUIWidget::GetChild(row, 1); name != nullptr && name->Kind() == CUIWidget::kKindText) {
    // The key is set before the width is read, so that the width belongs to this name. A name 80
    // wide gives a half width of 40, which moves the left picture by -45 and the right one by +45.
    static_cast<CUIText*>(name)->text_key = name_key;
    half_width = name->GetWidth() * 0.5f;
  }
  auto shift = [&](int32_t child, float dx, uint32_t texture) {
    CUIWidget* widget = CUIWidget::GetChild(row, child);
    if (widget == nullptr) return;
    // The offset is added to the position copied from the template. Each row is a fresh copy, so
    // offsets do not add up from row to row.
    const float* at = widget->LocalTransform().Row(3);
    widget->SetPosition(at[0] + dx, at[1], at[2]);
    if (widget->Kind() == CUIWidget::kKindImage) {
      // The hash is kept in the widget as well as applied, because CountMedalPictures later reads
      // it from there.
      static_cast<CUIImage*>(widget)->texture_hash = texture;
      static_cast<CUIImage*>(widget)->SetTexture(texture);
    }
    return;
  };
  shift(0, -(half_width + 5.0f), icon);
  // With no second image, child 2 keeps the template's position, texture and colour. The colour
  // applies to this picture only, not to the name or the left one.
  if (image != 0 && image != CrcStringConst("<NONE>")) {
    shift(2, half_width + 5.0f, image);
    if (CUIWidget* right = CUIWidget::GetChild(row, 2)) right->SetColour(colour);
  }
  // The row decides its own visibility through ScoreMedalVisible, which compares its index with
  // the list's selection. This is what scrolls the list.
  row->SetVisibilityMode(CUIWidget::kByCallback);
  row->SetVisibleCallback(CrcStringConst("ScoreMedalVisible"));
  list->AddChild(row);
}

int CountMedalPictures(const CUIWidget* list) {
  // Without a renderer no texture can be looked up, so the count is 0. A row adds up to 2, for its
  // children 0 and 2.
  CRenderer* renderer = GetRenderer();
  if (list == nullptr || renderer == nullptr) return 0;
  int shown = 0;
  for (int32_t i = 0; i < list->ChildCount(); ++i) {
    const CUIWidget* row = CUIWidget::GetChild(list, i);
    for (int32_t child : {0, 2}) {
      const CUIWidget* widget = CUIWidget::GetChild(row, child);
      if (widget == nullptr || widget->Kind() != CUIWidget::kKindImage) continue;
      // The picture's own texture, not the renderer's stand-in for a
      // missing one.
      const uint32_t texture = static_cast<const CUIImage*>(widget)->texture_hash;
      if (texture != 0 && renderer->LookupTexture(texture) != nullptr) ++shown;
    }
  }
  return shown;
}

int AddFeatMedalRows(CUIWidget* list, const CUIWidget* row_template, const FeatTable& table,
                     const uint32_t (&counts)[kFeatTableSize]) {
  int rows = 0;
  // A feat earned several times gets a row for each award: counts of 2, 0 and 1 make three rows,
  // the first two alike. The left picture comes from the feat's kind, the right one and its colour
  // from the feat itself.
  for (uint32_t feat = 0; feat < kFeatTableSize; ++feat) {
    const FeatInfo& info = GetFeatInfo(feat, table);
    for (uint32_t n = 0; n < counts[feat]; ++n, ++rows)
      AddMedalRow(list, row_template, info.name_key, GetFeatKindNameHash(info), info.image_key, info.colour);
  }
  return rows;
}
