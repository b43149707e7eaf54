/*
 * Decides what the lobby and network-error screens show. The predicates are registered under
 * hashed names and take their row from the widget's place in its parent, then read the row table,
 * the session and the level record afresh on each call, so nothing here has to be told when a
 * player joins or a slot changes hands. Update callbacks work the other way and push names,
 * colours and error text into shell data. What persists between calls is the blink state and the
 * error text buffer. The row table may not exist yet, so its users test for null first.
 */
#include "shell/lobby_screens.h"

#include <algorithm>

#include "app/profile/campaign_list.h"
#include "app/static_tables.h"
#include "core/locale/localized_text.h"
#include "foundation/profile/campaign_file.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "online/online_error.h"
#include "shell/list_windows.h"
#include "shell/lobby_slots.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

// A linear search over a small table. A code that is not listed gets the default text and leaves
// the legend alone: 0x80151003 gives legend 3, while 0 falls through to the last line with -1.
NetworkErrorText NetworkErrorTextOf(uint32_t code) {
  static constexpr struct {
    uint32_t code;
    uint32_t key;
    int32_t legend;
  } kTable[] = {
      {0x80151000u, 0x8A688DCFu, 6}, {0x80151001u, 0x965C0509u, 6}, {0x80151002u, 0xE2605FEDu, 6},
      {0x80151003u, 0x31ADA3E6u, 3}, {0x80151004u, 0x98BEE1F9u, 6}, {0x80151005u, 0xDC68451Eu, 3},
      {0x80151006u, 0x47794F7Fu, 6}, {0x80151200u, 0x01506D57u, 6}, {0x001512F0u, 0x67A37965u, 6},
      {0xF0000001u, 0x4B89A036u, 3}, {0xF0000002u, 0xE948EB7Cu, 3},
  };
  for (const auto& row : kTable)
    if (row.code == code) return {row.key, row.legend};
  return {CrcStringConst("UI.NWErrors.Default"), -1};
}

// The threshold is tested before the elapsed time is added, so the flip comes one call late. With
// steps of 500 ms the sum reads 500, then 1000; the third call flips the flag, clears the sum and
// leaves 500. The screen only masks the result, so the blink keeps running on the start menu.
bool CStartButtonBlink::Step(uint32_t elapsed_ms, uint32_t screen) {
  if (accumulated_ms > kFlipMs) {
    flag = flag != 0 ? 0 : 1;
    accumulated_ms = 0;
  }
  accumulated_ms += elapsed_ms;
  return flag != 0 && screen != kStartMenuScreen;
}

// One blink is shared by every caller. Each call to Step with a nonzero time moves it on, so two
// widgets evaluated in the same frame would make it flip about twice as fast.
CStartButtonBlink& CStartButtonBlink::Get() {
  static CStartButtonBlink blink;
  return blink;
}

// The cheap tests come first, and the null test must precede any use of the table. Readiness is
// read from the session's slots, whereas slot ownership is read from the lobby rows, which are as
// fresh as their last rebuild.
bool LobbyHostMayStart() {
  const CLobbySlots* lobby = CLobbySlots::Get();
  const CNetSession& session = CNetSession::Get();
  if (lobby == nullptr || session.host_flag == 0 || !session.slots.AreAllPlayersReady()) return false;
  if (!lobby->AreRequiredSlotsFilled(LobbyLevelSlots::From(LobbyLevelRecord()))) return false;
  // A host of a faction holding no slot would be kicked with the others.
  return lobby->LocalHoldsASlotOrSpectates();
}

bool LobbySpectatorsAllowed() {
  const CNetSession& session = CNetSession::Get();
  if (CNetSession::IsNetworkedType(session.GameType())) return (session.slots.options & kSettingsSpectators) != 0;
  return ShellMatchOptions().SpectatorsAllowed();
}

// 0xFFFFFFFF means that there is no faction to brief; MPGameLobbyBriefingVisible tests for the
// same value.
uint32_t LobbyBriefingFaction() {
  if (CCampaignList::Get().IsCurrentCampaignFlagged()) {
    const CLobbySlots* lobby = CLobbySlots::Get();
    // The row count is tested because GetLocalSlot falls back to the first row even when the table
    // is empty, and that row could hold old data.
    return lobby != nullptr && lobby->GetCount() != 0 ? lobby->GetLocalSlot().faction : 0xFFFFFFFFu;
  }
  const LevelRecord* level = LobbyLevelRecord();
  return level != nullptr ? level->defaultFaction : 0xFFFFFFFFu;
}

bool BriefingLineVisible(int32_t line, int32_t lines, int32_t selection) {
  if (line < 0 || line >= lines) return false;
  const int32_t s = selection == lines ? 0 : selection;
  if (s <= 7) return line <= 7;
  return s - 7 <= line && line <= s;
}

namespace {
// Only the address is used: it goes along with each registration made here.
char g_lobby_screens_token;
char16_t g_network_error[kShellMessageChars + 1] = {};

// Framework searches pass 0 as the elapsed time: only the widget's own
// evaluation moves the blink on.
bool StartButtonVisible(uint32_t elapsed_ms, CUIWidget*) {
  return CStartButtonBlink::Get().Step(elapsed_ms, CUIManager::Get().CurrentScreen());
}

// The text is chosen only while the count is 0, so an error code that changes during later calls
// does not replace the notice.
void NetworkErrorUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  const NetworkErrorText text = NetworkErrorTextOf(PendingOnlineError());
  const char16_t* localised = GetLocalizedText(text.key_hash);
  // The index outlives the loop because it also places the terminator: a missing text leaves it at
  // 0 and publishes an empty string, and a long one is cut at kShellMessageChars.
  uint32_t i = 0;
  for (; localised != nullptr && i < kShellMessageChars && localised[i] != 0; ++i) g_network_error[i] = localised[i];
  g_network_error[i] = 0;
  PublishShellText("NetworkError", g_network_error, kShellMessageChars + 1);
  if (text.legend_kind >= 0) CShellFlow::Get().SetLegendKind(text.legend_kind);
}

// ---- The players screen and the lobby's status predicates ----------------

// The lobby's row count (0 without a table).
int32_t LobbyRows() {
  const CLobbySlots* lobby = CLobbySlots::Get();
  return lobby != nullptr ? static_cast<int32_t>(lobby->GetCount()) : 0;
}
// The row named by the widget's parent's row index (the first row when out
// of range); null without a table or rows.
CLobbySlot* RowOfParent(const CUIWidget* widget) {
  CLobbySlots* lobby = CLobbySlots::Get();
  if (lobby == nullptr || lobby->GetCount() == 0) return nullptr;
  const int32_t index = CUIWidget::IndexInParent(widget != nullptr ? widget->Parent() : nullptr);
  // A negative index is swapped for the row count, which is out of range on purpose: GetSlot
  // answers that with the first row.
  return &lobby->GetSlot(index >= 0 ? static_cast<uint32_t>(index) : lobby->GetCount());
}
// Null rather than a stale first row when the table is empty, so callers need only one test.
const CLobbySlot* LocalRow() {
  const CLobbySlots* lobby = CLobbySlots::Get();
  return lobby != nullptr && lobby->GetCount() != 0 ? &lobby->GetLocalSlot() : nullptr;
}
bool IsSessionHost() { return CNetSession::Get().host_flag != 0; }

bool PlayerVisible(uint32_t, CUIWidget* row) {
  // The unsigned comparison turns a negative index into a huge number, which hides a widget that
  // has no place in a parent.
  return static_cast<uint32_t>(CUIWidget::IndexInParent(row)) < static_cast<uint32_t>(LobbyRows());
}
// The comparison is signed, so here a negative index passes, unlike in PlayerVisible.
bool LobbyPlayerVisible(uint32_t, CUIWidget* row) { return CUIWidget::IndexInParent(row) < LobbyRows(); }
bool PlayerSessionInfoVisible(uint32_t, CUIWidget* row) {
  return LobbyRows() > 0 && CUIWidget::IndexInParent(row) < LobbyRows();
}
bool PlayerReadyVisible(uint32_t, CUIWidget* cell) {
  const CLobbySlot* row = RowOfParent(cell);
  return row != nullptr && row->ready != 0;
}
bool PlayerSlotVisible(uint32_t, CUIWidget* icon) {
  const CLobbySlot* row = RowOfParent(icon);
  if (row == nullptr) return false;
  const int32_t assigned = row->CountAssigned();
  // The first child shows as soon as one slot is held, and the icons follow it. With two slots
  // held, children 0, 1 and 2 show and child 3 does not.
  return assigned > 0 && CUIWidget::IndexInParent(icon) - 1 < assigned;
}
bool IsHost(uint32_t, CUIWidget*) {
  return CNetSession::IsNetworkedType(CNetSession::Get().GameType()) && IsSessionHost();
}
// The exact opposite of IsHost, so it also holds in a game that is not networked. The two
// SessionInfo predicates below look at the host flag alone.
bool IsClient(uint32_t elapsed_ms, CUIWidget* widget) { return !IsHost(elapsed_ms, widget); }
bool SessionInfoHostVisible(uint32_t, CUIWidget*) { return IsSessionHost(); }
bool SessionInfoClientVisible(uint32_t, CUIWidget*) { return !IsSessionHost(); }
bool MPLobbyReadyVisible(uint32_t, CUIWidget*) {
  const CLobbySlot* row = LocalRow();
  return row != nullptr && (row->spectator != 0 || row->CountAssigned() > 0);
}
bool ReadyButtonVisible(uint32_t, CUIWidget*) {
  const CLobbySlot* row = LocalRow();
  return row != nullptr && row->CountAssigned() > 0;
}
bool BeginLiveGameVisible(uint32_t, CUIWidget* widget) { return widget != nullptr && LobbyHostMayStart(); }
// Shows only once everyone is ready and the slots are the remaining obstacle. WaitHostMsgVisible
// holds at the same time, since the host may not start then either.
bool SlotsRequiredMsgVisible(uint32_t, CUIWidget* widget) {
  const CLobbySlots* lobby = CLobbySlots::Get();
  return widget != nullptr && lobby != nullptr && IsSessionHost() && CNetSession::Get().slots.AreAllPlayersReady() &&
         !lobby->AreRequiredSlotsFilled(LobbyLevelSlots::From(LobbyLevelRecord()));
}
bool WaitHostMsgVisible(uint32_t, CUIWidget* widget) {
  return widget != nullptr && IsSessionHost() && !LobbyHostMayStart();
}
bool WaitClientMsgVisible(uint32_t, CUIWidget* widget) { return widget != nullptr && !IsSessionHost(); }
bool LobbyBriefingLineVisible(uint32_t, CUIWidget* line) {
  const CUIWidget* list = line != nullptr ? line->Parent() : nullptr;
  if (list == nullptr) return false;
  // The kind is tested before the cast because the parent may be another sort of widget; the
  // selection then counts as 0, as a negative one does.
  const CUIList* lines = list->Kind() == CUIWidget::kKindList ? static_cast<const CUIList*>(list) : nullptr;
  const int32_t selection = lines != nullptr ? std::max(lines->GetSelection(), 0) : 0;
  return BriefingLineVisible(CUIWidget::IndexInParent(line), list->ChildCount(), selection);
}
bool MPGameLobbyBriefingVisible(uint32_t, CUIWidget*) {
  const uint32_t faction = LobbyBriefingFaction();
  return faction != 0xFFFFFFFFu && faction != kSpectatorFactionHash;
}
bool MPGameLobbyBriefingNotVisible(uint32_t elapsed_ms, CUIWidget* widget) {
  return !MPGameLobbyBriefingVisible(elapsed_ms, widget);
}

// The briefing's arrows: the briefing list is the screen root's second
// child; the window is eight lines deep.
bool MPGameLobbyBriefingUpArrowVisible(uint32_t elapsed_ms, CUIWidget* arrow) {
  return ListUpArrowVisible(elapsed_ms, arrow);
}
bool MPGameLobbyBriefingDownArrowVisible(uint32_t, CUIWidget* arrow) {
  const CUIWidget* lines = CUIWidget::GetChild(ListScreenRoot(arrow), 1);
  // The 7 belongs to the eight-line window of BriefingLineVisible, so the two have to change
  // together.
  return lines != nullptr && ListHasRowsBelow(arrow, lines->ChildCount() - 1, 7);
}

}  // namespace

void PublishLobbyPlayerNames() {
  CShellData& data = CShellData::Get();
  CLobbySlots* lobby = CLobbySlots::Get();
  // Capped at kSlots so that the copies stay within the rows a lobby can have. Without a table it
  // is 0, and the list is still published with placeholders alone.
  const uint32_t rows = lobby != nullptr ? std::min<uint32_t>(lobby->GetCount(), CLobbySlots::kSlots) : 0;
  // The list first (every row the empty-row text), then the names over it:
  // the other way round the placeholder would hide every name.
  PublishShellList("MPPlayer%d", data.mp_player_rows[0], kShellListRows, kShellNameRowChars + 1);
  for (uint32_t i = 0; i < rows; ++i)
    CopyRowText(data.mp_player_rows[i], kShellNameRowChars + 1, lobby->GetSlotName(i), kShellNameRowChars);
}

namespace {
void SessionInfoUpdate(uint32_t, CUIWidget*, bool, uint32_t) { PublishLobbyPlayerNames(); }
// The six cells of screen row i take row i's colour.
void PlayerInfoUpdate(uint32_t, CUIWidget* list, bool, uint32_t) {
  // Names go out before the null tests, so they are refreshed even when there is no list to
  // colour.
  PublishLobbyPlayerNames();
  CLobbySlots* lobby = CLobbySlots::Get();
  if (lobby == nullptr || list == nullptr) return;
  for (uint32_t i = 0; i < lobby->GetCount() && i < CLobbySlots::kSlots; ++i) {
    CUIWidget* row = CUIWidget::GetChild(list, static_cast<int32_t>(i));
    // Spectators and rows without a faction of the level get white, which also clears the colour
    // of whoever stood in this row before.
    const uint32_t colour = lobby->GetSlotColour(i);
    for (int32_t cell = 0; cell < 6; ++cell)
      if (CUIWidget* widget = CUIWidget::GetChild(row, cell)) widget->SetColour(colour);
  }
}

// The key is the hash of the string, not the function's name: renaming a function changes nothing
// for the screens, while editing a string registers a different callback name.
bool RegisterLobbyScreenNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_lobby_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_lobby_screens_token, CrcString(0, name), CUIValue(callback));
  };
  visible("PlayerVisible", &PlayerVisible);
  visible("LobbyPlayerVisible", &LobbyPlayerVisible);
  visible("PlayerSessionInfoVisible", &PlayerSessionInfoVisible);
  visible("PlayerReadyVisible", &PlayerReadyVisible);
  visible("PlayerSlotVisible", &PlayerSlotVisible);
  visible("IsHost", &IsHost);
  visible("IsClient", &IsClient);
  visible("SessionInfoHostVisible", &SessionInfoHostVisible);
  visible("SessionInfoClientVisible", &SessionInfoClientVisible);
  visible("MPLobbyReadyVisible", &MPLobbyReadyVisible);
  visible("ReadyButtonVisible", &ReadyButtonVisible);
  visible("BeginLiveGameVisible", &BeginLiveGameVisible);
  visible("SlotsRequiredMsgVisible", &SlotsRequiredMsgVisible);
  visible("WaitHostMsgVisible", &WaitHostMsgVisible);
  visible("WaitClientMsgVisible", &WaitClientMsgVisible);
  visible("LobbyBriefingLineVisible", &LobbyBriefingLineVisible);
  visible("MPGameLobbyBriefingVisible", &MPGameLobbyBriefingVisible);
  visible("MPGameLobbyBriefingNotVisible", &MPGameLobbyBriefingNotVisible);
  visible("MPGameLobbyBriefingUpArrowVisible", &MPGameLobbyBriefingUpArrowVisible);
  visible("MPGameLobbyBriefingDownArrowVisible", &MPGameLobbyBriefingDownArrowVisible);
  update("SessionInfoUpdate", &SessionInfoUpdate);
  update("PlayerInfoUpdate", &PlayerInfoUpdate);
  RegisterUICallback(kUIKindVisible, &g_lobby_screens_token, CrcStringConst("StartButtonVisible"),
                     CUIValue(&StartButtonVisible));
  RegisterUICallback(kUIKindUpdate, &g_lobby_screens_token, CrcStringConst("NetworkErrorUpdate"),
                     CUIValue(&NetworkErrorUpdate));
  return true;
}
// Its initialiser performs the registration during static initialisation; the value itself is
// never read.
[[maybe_unused]] const bool g_lobby_screens_registered = RegisterLobbyScreenNames();
}  // namespace
