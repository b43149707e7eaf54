/*
 * Fills the friends list, the recent players list and the menus that act on one entry of them.
 * Callbacks registered by hashed name do this in two ways: visibility callbacks find the friend or
 * recent player behind a row or a menu and test state bits, while updates rewrite shared shell
 * text buffers, publish them and set the focus. Menus work on the current friend or the selected
 * recent player, looked up again at each call. The recent players are stored as a fixed array of
 * packed entries, newest first, where adding a known player moves that player to the front.
 */
#include "shell/friend_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/list_windows.h"
#include "shell/online_screen_stand_ins.h"
#include "shell/online_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_friend_screens_token;
constexpr uint32_t kFriendRowNameChars = 15;
constexpr uint32_t kRecentPlayerRows = 16;
constexpr char16_t kEmptyPlayerRow[] = u" ---- ";
// The friend row template: child 4 of child 0 of the list's parent.
constexpr int32_t kFriendRowTemplate = 4;
constexpr uint32_t kTitleNameChars = 40;
// A retrieved message shows at most this much on the action screen.
constexpr uint32_t kRetrievedMessageChars = 63;

// Joins single bytes, low byte first, so the entry needs no alignment and the machine's byte order
// does not matter: the bytes 78 56 34 12 in hex give 0x12345678. The casts keep the shift by 24
// unsigned. PutEntryU32 must keep the same order.
uint32_t EntryU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutEntryU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool OnlinePlayerSignedIn() { return COnlineManager::Get().IsSignedIn(); }
uint32_t ListedFriendCount() { return COnlineManager::Get().GetFriendCount(); }

// The row's friend has every bit of `all` and none of `none`.
bool RowFriendHas(const CUIWidget* widget, uint32_t all, uint32_t none = 0) {
  // FriendState comes first, so a row outside the list fails before a bit is tested. With all at 0
  // the first mask test passes for any listed friend and none alone decides.
  uint32_t state = 0;
  return FriendState(RowIndexOf(widget), &state) && (state & all) == all && (state & none) == 0;
}

// The current friend (found again by its user record).
int32_t ActionFriendIndex() {
  // The friend is looked up by identity at each call, not by a kept index, so the menu still means
  // the same person after the list order has changed.
  const ShellFriend& current = CShellData::Get().current_friend;
  return COnlineManager::Get().FindFriend(OnlineUser{current.player_id, current.user_id, current.user_flags});
}
bool ActionFriendHas(uint32_t all, uint32_t none = 0) {
  uint32_t state = 0;
  return FriendState(ActionFriendIndex(), &state) && (state & all) == all && (state & none) == 0;
}

// The stored player_id is not passed on; -1 takes its place, and the user is described by id and
// flags alone.
OnlineUser RecentPlayerOnlineUser(const RecentPlayerRecord& record) { return OnlineUser{-1, record.user_id, record.user_flags}; }

// The row's recent player, false for a null widget or an index outside the
// list.
bool RowRecentPlayer(const CUIWidget* widget, RecentPlayerRecord* out) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  const int32_t index = RowIndexOf(widget);
  if (recent == nullptr || index < 0 || static_cast<uint32_t>(index) >= recent->count) return false;
  *out = ReadRecentPlayer(*recent, index);
  return true;
}
// The row's recent player as a friend: its friend state.
bool RowRecentFriendHas(const CUIWidget* widget, uint32_t all, uint32_t none = 0) {
  // Goes from the row to the recent player and from there to the friend list. A recent player who
  // is not a friend has no state and fails even a test with all at 0.
  RecentPlayerRecord record;
  if (!RowRecentPlayer(widget, &record)) return false;
  uint32_t state = 0;
  return FriendState(COnlineManager::Get().FindFriend(RecentPlayerOnlineUser(record)), &state) && (state & all) == all &&
         (state & none) == 0;
}
bool SelectedRecentPlayer(RecentPlayerRecord* out) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  if (recent == nullptr || recent->selected < 0 || static_cast<uint32_t>(recent->selected) >= recent->count) return false;
  *out = ReadRecentPlayer(*recent, recent->selected);
  return true;
}
bool VoiceMuted(const OnlineUser& user) { return COnlineManager::Get().GetMuteList().IsMuted(user); }

// Serves as the none mask: once the friend has accepted or declined, a sent invite no longer
// counts as pending, and its icon and the withdraw entry disappear.
constexpr uint32_t kSentInviteAnswered = kFriendInviteAccepted | kFriendInviteDeclined;

bool FriendsVisible(uint32_t, CUIWidget*) { return OnlinePlayerSignedIn(); }
bool HasFriends(uint32_t, CUIWidget*) { return OnlinePlayerSignedIn() && ListedFriendCount() != 0; }
bool NoFriends(uint32_t, CUIWidget*) { return !OnlinePlayerSignedIn() || ListedFriendCount() == 0; }
bool FriendVisible(uint32_t, CUIWidget* row) { return ListRowVisible(row, static_cast<int32_t>(ListedFriendCount())); }
bool FriendScrollVisible(uint32_t, CUIWidget*) { return ListedFriendCount() > 7; }
bool FriendOnlineIconVisible(uint32_t, CUIWidget* w) { return RowFriendHas(w, kFriendOnline); }
bool FriendVoiceOnIconVisible(uint32_t, CUIWidget* w) { return RowFriendHas(w, kFriendVoice); }
// The online test also proves the row index valid before GetFriendUser gets it. An offline friend
// shows no icon here, muted or not.
bool FriendVoiceOffIconVisible(uint32_t, CUIWidget* w) {
  if (!RowFriendHas(w, kFriendOnline)) return false;
  OnlineUser user;
  COnlineManager::Get().GetFriendUser(user, RowIndexOf(w));
  return VoiceMuted(user);
}
bool FriendRequestReceivedIconVisible(uint32_t, CUIWidget* w) { return RowFriendHas(w, kFriendRequestReceived); }
// The flag comes from the UI manager; FriendState serves only as the range check, and its state is
// not used. The static_cast is unchecked, so the manager in use must be a CConsoleUIManager.
bool FriendRequestSentIconVisible(uint32_t, CUIWidget* w) {
  const int32_t index = RowIndexOf(w);
  uint32_t state = 0;
  return FriendState(index, &state) &&
         static_cast<CConsoleUIManager&>(CUIManager::Get()).FriendFlagsSet(index, kFriendRequestSent);
}
bool FriendGameInviteReceivedVisible(uint32_t, CUIWidget* w) { return RowFriendHas(w, kFriendInviteReceived); }
bool FriendGameInviteSentVisible(uint32_t, CUIWidget* w) { return RowFriendHas(w, kFriendInviteSent, kSentInviteAnswered); }
bool NeverShown(uint32_t, CUIWidget*) { return false; }
bool AlwaysShown(uint32_t, CUIWidget*) { return true; }

bool WithdrawRequestVisible(uint32_t, CUIWidget*) { return ActionFriendHas(kFriendRequestSent); }
// One test stands behind accept, decline and block, registered under three names, so the three
// entries appear and go together.
bool AnswerRequestVisible(uint32_t, CUIWidget*) { return ActionFriendHas(kFriendRequestReceived); }
// With all at 0, a listed friend qualifies unless a friend request is pending in either direction.
bool RemoveVisible(uint32_t, CUIWidget*) { return ActionFriendHas(0, kFriendRequestSent | kFriendRequestReceived); }
// Needs both bits: an invite from a friend who is not joinable cannot be answered here, neither
// accepted nor declined.
bool AnswerGameInviteVisible(uint32_t, CUIWidget*) { return ActionFriendHas(kFriendInviteReceived | kFriendJoinable); }
bool WithdrawGameInviteVisible(uint32_t, CUIWidget*) { return ActionFriendHas(kFriendInviteSent, kSentInviteAnswered); }

bool HasRecentPlayers(uint32_t, CUIWidget*) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  return OnlinePlayerSignedIn() && recent != nullptr && recent->count > 0;
}
bool NoRecentPlayers(uint32_t, CUIWidget* w) { return !HasRecentPlayers(0, w); }
bool RecentPlayerVisible(uint32_t, CUIWidget* row) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  return recent != nullptr && ListRowVisible(row, static_cast<int32_t>(recent->count));
}
bool RPScrollVisible(uint32_t, CUIWidget*) {
  const CRecentPlayers* recent = CRecentPlayers::Get();
  return recent != nullptr && recent->count > 7;
}
bool RPOnlineIconVisible(uint32_t, CUIWidget* w) { return RowRecentFriendHas(w, kFriendOnline); }
bool RPRequestSentIconVisible(uint32_t, CUIWidget* w) { return RowRecentFriendHas(w, kFriendRequestSent); }
bool RPRequestReceivedIconVisible(uint32_t, CUIWidget* w) { return RowRecentFriendHas(w, kFriendRequestReceived); }
bool RPGameInviteReceivedIconVisible(uint32_t, CUIWidget* w) { return RowRecentFriendHas(w, kFriendInviteReceived); }
bool RPGameInviteSentVisible(uint32_t, CUIWidget* w) { return RowRecentFriendHas(w, kFriendInviteSent, kSentInviteAnswered); }
// Muting does not depend on friendship, so the mute list is asked directly, without a search for a
// friend entry.
bool RPVoiceOffIconVisible(uint32_t, CUIWidget* w) {
  RecentPlayerRecord record;
  return RowRecentPlayer(w, &record) && VoiceMuted(RecentPlayerOnlineUser(record));
}
bool RPFriendInviteVisible(uint32_t, CUIWidget*) {
  RecentPlayerRecord record;
  return SelectedRecentPlayer(&record) && !COnlineManager::Get().IsFriend(RecentPlayerOnlineUser(record));
}
bool RPFriendWithdrawInviteVisible(uint32_t, CUIWidget*) {
  RecentPlayerRecord record;
  uint32_t state = 0;
  return SelectedRecentPlayer(&record) && FriendState(COnlineManager::Get().FindFriend(RecentPlayerOnlineUser(record)), &state) &&
         (state & kFriendRequestSent) != 0;
}
bool RPVoiceMuteVisible(uint32_t, CUIWidget*) {
  RecentPlayerRecord record;
  return SelectedRecentPlayer(&record) && !VoiceMuted(RecentPlayerOnlineUser(record));
}
// For a selected player exactly one of mute and unmute shows; without a selection neither does,
// which is why both test the selection first.
bool RPVoiceUnMuteVisible(uint32_t, CUIWidget*) {
  RecentPlayerRecord record;
  return SelectedRecentPlayer(&record) && VoiceMuted(RecentPlayerOnlineUser(record));
}

// The session slot of a user, or null when the user plays in no session
// of ours.
const NetPlayerSlot* SessionSlotOf(uint64_t user_id, uint32_t user_flags) {
  // The slot search takes the user id as 8 bytes, low byte first; AddRemoteSessionPlayers joins
  // the bytes in the same order.
  uint8_t id[8];
  for (int i = 0; i < 8; ++i) id[i] = static_cast<uint8_t>(user_id >> (8 * i));
  return CNetSession::Get().slots.FindByUser(id, user_flags);
}
bool MultiplayerSession() {
  const uint32_t mode = CNetSession::Get().GameType();
  return mode == CNetSession::kModeHosting || mode == CNetSession::kModeJoining || mode == CNetSession::kModeInSession;
}
bool CurrentFriendInSession() {
  const ShellFriend& current = CShellData::Get().current_friend;
  return SessionSlotOf(current.user_id, current.user_flags) != nullptr;
}
constexpr uint32_t kUserFlagNoVoice = 1u << 16;

bool GameLobbyFriendsVisible(uint32_t, CUIWidget*) { return MultiplayerSession() && !CUIManager::Get().IsLanMode(); }
// Join and the invite answers exclude each other: a joinable friend who has sent an invite gets
// accept and decline, one who has not gets Join. Join is also hidden for a friend who already
// plays in the session.
bool JoinVisible(uint32_t, CUIWidget* w) {
  return ActionFriendHas(kFriendJoinable) && !CurrentFriendInSession() && !AnswerGameInviteVisible(0, w);
}
// Needs a multiplayer session that is not LAN, our own presence marked joinable, and a friend who
// is outside the session with no open invite and no unanswered friend request from us. Once the
// friend declines, the withdraw test turns false and sending can be offered again.
bool SendGameInviteVisible(uint32_t, CUIWidget* w) {
  CUIManager& ui = CUIManager::Get();
  return ui.in_multiplayer != 0 && !ui.IsLanMode() && MultiplayerSession() &&
         (COnlineManager::Get().PresenceFlags() & kPresenceJoinable) != 0 && !WithdrawGameInviteVisible(0, w) &&
         !WithdrawRequestVisible(0, w) && !CurrentFriendInSession();
}
bool HasMessageVisible(uint32_t, CUIWidget*) {
  const int32_t index = ActionFriendIndex();
  return index >= 0 && COnlineManager::Get().GetMessageList().FindVoiceMessageFrom(index) != -1;
}
bool RPVoiceOnIconVisible(uint32_t, CUIWidget* w) {
  RecentPlayerRecord record;
  if (!RowRecentPlayer(w, &record)) return false;
  const OnlineUser user = RecentPlayerOnlineUser(record);
  // A player in our session is judged by the slot and the mute list alone. The friend state
  // decides only for someone outside the session, so a friend with kFriendVoice set shows no icon
  // here when the slot has voice off.
  if (const NetPlayerSlot* slot = SessionSlotOf(record.user_id, record.user_flags))
    return !VoiceMuted(user) && (slot->voice_flags & kVoiceOn) != 0 && (slot->user_flags & kUserFlagNoVoice) == 0;
  uint32_t state = 0;
  return FriendState(COnlineManager::Get().FindFriend(user), &state) && !VoiceMuted(user) && (state & kFriendVoice) != 0;
}
// Answered from the session slot, so a player outside the session never shows this icon, whatever
// the friend state says. The mute list is not asked, unlike for the voice-on icon.
bool RPThruSpeakersIconVisible(uint32_t, CUIWidget* w) {
  RecentPlayerRecord record;
  if (!RowRecentPlayer(w, &record)) return false;
  const NetPlayerSlot* slot = SessionSlotOf(record.user_id, record.user_flags);
  return slot != nullptr && (slot->user_flags & kUserFlagNoVoice) == 0 && (slot->voice_flags & kVoiceSpeakers) != 0;
}
bool RecentPlayerSpeakingVisible(uint32_t, CUIWidget* w) {
  RecentPlayerRecord record;
  if (!RowRecentPlayer(w, &record)) return false;
  const NetPlayerSlot* slot = SessionSlotOf(record.user_id, record.user_flags);
  return slot != nullptr && CUIManager::Get().IsTalking(slot->slot_index);
}
bool PlayerSpeakingVisible(uint32_t, CUIWidget* w) {
  const int32_t row = RowIndexOf(w);
  // The row number is passed to IsTalking as it is, whereas RecentPlayerSpeakingVisible first has
  // to find the slot. A row of 0 or more already proves w and its parent non-null, which the chain
  // of Parent calls needs.
  return row >= 0 && row < 8 && w->Parent()->Parent() != nullptr && CUIManager::Get().IsTalking(row);
}

// Puts the remembered friend's name into the localised text of key and publishes the result. When
// the key has no text, the pattern %1 leaves the bare name. The result goes into message_text,
// which the friend status also writes, so whichever runs later replaces it.
void PublishFriendConfirmation(const char* variable, const char* key) {
  CShellData& data = CShellData::Get();
  char16_t name[17] = {};
  // Takes at most 16 characters, which leaves the last of the 17 as terminator. The cast through
  // unsigned char keeps bytes from 0x80 up positive, so E9 becomes 00E9 and not FFE9.
  for (uint32_t i = 0; i < 16 && data.remembered_friend_name[i] != 0; ++i)
    name[i] = static_cast<char16_t>(static_cast<unsigned char>(data.remembered_friend_name[i]));
  const char16_t* arguments[] = {name};
  const uint32_t hash = CrcString(0, key);
  FormatWideString(data.message_text, kShellMessageChars + 1, HasLocalizedText(hash) ? GetLocalizedText(hash) : u"%1",
                   arguments, 1);
  PublishShellText(variable, data.message_text, kShellMessageChars + 1);
}

// Callbacks are found by the hash of the name, so a name changed here must change wherever it is
// referred to; FriendsListUpdate, for one, hashes FriendVisible itself for its cloned rows.
bool RegisterFriendNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_friend_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_friend_screens_token, CrcString(0, name), CUIValue(callback));
  };
  visible("FriendsVisible", &FriendsVisible);
  visible("HasFriends", &HasFriends);
  visible("NoFriends", &NoFriends);
  visible("FriendVisible", &FriendVisible);
  visible("FriendScrollVisible", &FriendScrollVisible);
  visible("FriendOnlineIconVisible", &FriendOnlineIconVisible);
  visible("FriendVoiceOnIconVisible", &FriendVoiceOnIconVisible);
  visible("FriendVoiceOffIconVisible", &FriendVoiceOffIconVisible);
  visible("FriendRequestReceivedIconVisible", &FriendRequestReceivedIconVisible);
  visible("FriendRequestSentIconVisible", &FriendRequestSentIconVisible);
  visible("FriendGameInviteReceivedVisible", &FriendGameInviteReceivedVisible);
  visible("FriendGameInviteSentVisible", &FriendGameInviteSentVisible);
  visible("FriendThruSpeakersIconVisible", &NeverShown);
  visible("FriendSpeakingVisible", &NeverShown);
  visible("MPFriendsVisible", &AlwaysShown);
  visible("MPRecentPlayersVisible", &AlwaysShown);
  visible("MuteUnMuteVisible", &AlwaysShown);
  visible("FriendsActionWithdrawRequestVisible", &WithdrawRequestVisible);
  visible("FriendsActionAcceptRequestVisible", &AnswerRequestVisible);
  visible("FriendsActionDeclineRequestVisible", &AnswerRequestVisible);
  visible("FriendsActionBlockRequestVisible", &AnswerRequestVisible);
  visible("FriendsActionRemoveVisible", &RemoveVisible);
  visible("FriendsActionAcceptGameInviteVisible", &AnswerGameInviteVisible);
  visible("FriendsActionDeclineGameInviteVisible", &AnswerGameInviteVisible);
  visible("FriendsActionWithdrawGameInviteVisible", &WithdrawGameInviteVisible);
  visible("HasRecentPlayers", &HasRecentPlayers);
  visible("NoRecentPlayers", &NoRecentPlayers);
  visible("RecentPlayerVisible", &RecentPlayerVisible);
  visible("RPScrollVisible", &RPScrollVisible);
  visible("RPOnlineIconVisible", &RPOnlineIconVisible);
  visible("RPRequestSentIconVisible", &RPRequestSentIconVisible);
  visible("RPRequestReceivedIconVisible", &RPRequestReceivedIconVisible);
  visible("RPGameInviteReceivedIconVisible", &RPGameInviteReceivedIconVisible);
  visible("RPGameInviteSentVisible", &RPGameInviteSentVisible);
  visible("RPVoiceOffIconVisible", &RPVoiceOffIconVisible);
  visible("RPFriendInviteVisible", &RPFriendInviteVisible);
  visible("RPFriendWithdrawInviteVisible", &RPFriendWithdrawInviteVisible);
  visible("RPVoiceMuteVisible", &RPVoiceMuteVisible);
  visible("RPVoiceUnMuteVisible", &RPVoiceUnMuteVisible);
  visible("GameLobbyFriendsVisible", &GameLobbyFriendsVisible);
  visible("FriendsActionJoinVisible", &JoinVisible);
  visible("FriendsActionSendGameInviteVisible", &SendGameInviteVisible);
  visible("FriendsActionHasMessage", &HasMessageVisible);
  visible("RPVoiceOnIconVisible", &RPVoiceOnIconVisible);
  visible("RPThruSpeakersIconVisible", &RPThruSpeakersIconVisible);
  visible("RecentPlayerSpeakingVisible", &RecentPlayerSpeakingVisible);
  visible("PlayerSpeakingVisible", &PlayerSpeakingVisible);
  update("FriendsListUpdate", &FriendsListUpdate);
  update("FriendsActionUpdate", &FriendsActionUpdate);
  update("RecentPlayerActionUpdate", &RecentPlayerActionUpdate);
  update("FriendsRemoveConfirmUpdate", &FriendsRemoveConfirmUpdate);
  update("FriendsBlockConfirmUpdate", &FriendsBlockConfirmUpdate);
  update("RecentPlayerListUpdate", &RecentPlayerListUpdate);
  return true;
}

[[maybe_unused]] const bool g_friend_screens_registered = RegisterFriendNames();

}  // namespace

// Unpacks one entry: player id at byte 0, user id at 4 with its low half first, user flags at 12,
// name at 16 and flag at 32. WriteRecentPlayer packs the same layout, so the two must change
// together. An index outside the array gives a default record; the count is not checked here, so
// callers do that.
RecentPlayerRecord ReadRecentPlayer(const CRecentPlayers& recent, int32_t index) {
  RecentPlayerRecord record;
  if (index < 0 || index >= CRecentPlayers::kEntries) return record;
  const uint8_t* entry = recent.entries[index];
  record.player_id = static_cast<int32_t>(EntryU32(entry));
  record.user_id = static_cast<uint64_t>(EntryU32(entry + 4)) | static_cast<uint64_t>(EntryU32(entry + 8)) << 32;
  record.user_flags = EntryU32(entry + 12);
  std::memcpy(record.name, entry + 16, sizeof record.name);
  record.flag = entry[32];
  return record;
}

void WriteRecentPlayer(CRecentPlayers& recent, int32_t index, const RecentPlayerRecord& record) {
  if (index < 0 || index >= CRecentPlayers::kEntries) return;
  uint8_t* entry = recent.entries[index];
  // Clears the whole entry first, so bytes the record does not cover hold zero and not remains of
  // the previous player.
  std::memset(entry, 0, CRecentPlayers::kEntryBytes);
  PutEntryU32(entry, static_cast<uint32_t>(record.player_id));
  PutEntryU32(entry + 4, static_cast<uint32_t>(record.user_id));
  PutEntryU32(entry + 8, static_cast<uint32_t>(record.user_id >> 32));
  PutEntryU32(entry + 12, record.user_flags);
  std::memcpy(entry + 16, record.name, sizeof record.name);
  entry[32] = record.flag;
}

// Moves the later entries down one place, which keeps their order, and clears the freed last one.
// With A, B, C stored and B removed, C moves to index 1, index 2 is zeroed and the count becomes
// 2. Only the first match goes, found by user id and flags; the player id is not compared.
bool RemoveRecentPlayer(CRecentPlayers& recent, const OnlineUser& user) {
  const uint32_t count = recent.count > static_cast<uint32_t>(CRecentPlayers::kEntries) ? CRecentPlayers::kEntries
                                                                                        : recent.count;
  for (uint32_t i = 0; i < count; ++i) {
    const RecentPlayerRecord record = ReadRecentPlayer(recent, static_cast<int32_t>(i));
    if (!SameOnlineUser(record.user_id, record.user_flags, user.user_id, user.user_flags)) continue;
    for (uint32_t j = i; j + 1 < count; ++j)
      std::memcpy(recent.entries[j], recent.entries[j + 1], CRecentPlayers::kEntryBytes);
    std::memset(recent.entries[count - 1], 0, CRecentPlayers::kEntryBytes);
    recent.count = count - 1;
    return true;
  }
  return false;
}

// Keeps the newest player at index 0. The earlier entry is removed first, so a returning player
// moves to the front instead of appearing twice, and in a full list nobody else is dropped to make
// room.
void AddRecentPlayer(CRecentPlayers& recent, const RecentPlayerRecord& record) {
  RemoveRecentPlayer(recent, RecentPlayerOnlineUser(record));
  uint32_t count = recent.count > static_cast<uint32_t>(CRecentPlayers::kEntries) ? CRecentPlayers::kEntries
                                                                                  : recent.count;
  // A full list gives up its last entry, the oldest. Without this the shift below would start by
  // writing entries[kEntries], one past the array.
  if (count == static_cast<uint32_t>(CRecentPlayers::kEntries)) --count;
  // Runs from the top down; going upwards would overwrite each entry before it was copied and
  // spread entry 0 over the whole list.
  for (uint32_t j = count; j > 0; --j)
    std::memcpy(recent.entries[j], recent.entries[j - 1], CRecentPlayers::kEntryBytes);
  WriteRecentPlayer(recent, 0, record);
  recent.count = count + 1;
}

// The index must be below both the online manager's count and the list's capacity before the
// record is read. On false the state is left untouched, so callers must test the result before
// they use it.
bool FriendState(int32_t index, uint32_t* state) {
  COnlineManager& online = COnlineManager::Get();
  if (index < 0 || static_cast<uint32_t>(index) >= online.GetFriendCount() ||
      index >= static_cast<int32_t>(CFriendList::kCapacity))
    return false;
  *state = online.friend_list.At(index).state;
  return true;
}

// Gives the position of the row that holds the widget, so callers pass a cell or an icon and not
// the row itself: an icon in the third row gives 2. FriendState and RowRecentPlayer reject the -1.
int32_t RowIndexOf(const CUIWidget* widget) {
  if (widget == nullptr || widget->Parent() == nullptr) return -1;
  return CUIWidget::IndexInParent(widget->Parent());
}

// The text is formatted on the first update only, so the friend's name must be remembered before
// the screen opens.
void FriendsRemoveConfirmUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count == 0) PublishFriendConfirmation("FriendRemoveMsg", "UI.Shell.FriendRemoveConfirmation.Heading");
}

void FriendsBlockConfirmUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count == 0) PublishFriendConfirmation("FriendBlockMsg", "UI.Shell.FriendBlockConfirmation.Heading");
}

// Each update first resets the 16 rows to dashes, so rows past the last player keep no name from a
// longer earlier list. The names then go into the same buffers, which are not published a second
// time.
void RecentPlayerListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CShellData& data = CShellData::Get();
  for (uint32_t i = 0; i < kRecentPlayerRows; ++i) {
    CopyRowText(data.name_table.name_rows[i], kShellNameRowChars + 1, kEmptyPlayerRow, kShellNameRowChars);
    PublishShellTextNumbered("Player%d", static_cast<int>(i + 1), data.name_table.name_rows[i], kShellNameRowChars + 1);
  }
  const CRecentPlayers* recent = CRecentPlayers::Get();
  const uint32_t players = recent != nullptr ? recent->count : 0;
  for (uint32_t i = 0; i < players && i < kRecentPlayerRows; ++i) {
    const RecentPlayerRecord record = ReadRecentPlayer(*recent, static_cast<int32_t>(i));
    char16_t wide[kFriendRowNameChars + 1] = {};
    for (uint32_t c = 0; c < kFriendRowNameChars && record.name[c] != 0; ++c)
      wide[c] = static_cast<char16_t>(static_cast<unsigned char>(record.name[c]));
    CopyRowText(data.name_table.name_rows[i], kShellNameRowChars + 1, wide, kFriendRowNameChars);
  }
  // The rows of this list are not rebuilt, unlike those of the friends list, so the focus is set
  // once and later moves are kept.
  if (count == 0 && players > 0)
    if (CUIList* list = ListOf(widget)) CUIWidget::FocusChild(list, 0);
  if (count == 0) {
    char first[kFriendRowNameChars + 1] = {};
    if (players > 0) WideToNarrow(first, sizeof first, data.name_table.name_rows[0]);
    LOG_INFO(logcat::kUI, "recent players: %u listed, row 0: %s", players, players > 0 ? first : "none");
  }
}

// Stops after kFriendNameChars characters, so a name that fills its field without a terminator is
// not read past that length. "ann" and "anna" differ at index 3, where the first has its 0.
bool SameFriendName(const char* a, const char* b) {
  for (uint32_t i = 0; i < kFriendNameChars; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void BuildFriendStatus(int32_t index) {
  CShellData& data = CShellData::Get();
  // Emptied first, so an index outside the list publishes an empty status and not the text of the
  // friend shown before.
  data.message_text[0] = 0;
  COnlineManager& online = COnlineManager::Get();
  uint32_t state = 0;
  if (FriendState(index, &state)) {
    const FriendRecord& record = online.friend_list.At(index);
    char16_t name[kFriendRowNameChars + 1] = {};
    for (uint32_t c = 0; c < kFriendRowNameChars && record.name[c] != 0; ++c)
      name[c] = static_cast<char16_t>(static_cast<unsigned char>(record.name[c]));
    char16_t title[kTitleNameChars] = {};
    const char* key = "UI.Shell.FriendsList.IsOffline";
    // The title is looked up for an online friend only; otherwise it stays empty and the offline
    // text is used. An online friend gets the playing text when kFriendPlaying is set as well, and
    // the online-in text when it is not.
    if ((state & kFriendOnline) != 0) {
      OnlineTitleName(record.title_id, static_cast<uint32_t>(GetLanguage()), title, kTitleNameChars);
      key = (state & kFriendPlaying) != 0 ? "UI.Shell.FriendsList.IsPlaying" : "UI.Shell.FriendsList.IsOnlineIn";
    }
    const char16_t* arguments[] = {name, title};
    const uint32_t hash = CrcString(0, key);
    FormatWideString(data.message_text, kShellMessageChars + 1, HasLocalizedText(hash) ? GetLocalizedText(hash) : u"%1",
                     arguments, 2);
  }
  PublishShellText("FriendsState", data.message_text, kShellMessageChars + 1);
}

void FriendsListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CShellData& data = CShellData::Get();
  for (uint32_t i = 0; i < kRecentPlayerRows; ++i) {
    CopyRowText(data.name_table.name_rows[i], kShellNameRowChars + 1, kEmptyPlayerRow, kShellNameRowChars);
    PublishShellTextNumbered("Player%d", static_cast<int>(i + 1), data.name_table.name_rows[i], kShellNameRowChars + 1);
  }
  CUIList* list = ListOf(widget);
  if (list == nullptr) return;
  list->DeleteChildren();
  COnlineManager& online = COnlineManager::Get();
  const uint32_t friends = std::min<uint32_t>(online.GetFriendCount(), CFriendList::kCapacity);
  // The first update remembers friend 0, which gives the later ones a name to find and a position
  // to start from.
  if (count == 0 && friends > 0) {
    CopyFriendName(data.remembered_friend_name, online.friend_list.At(0).name);
    data.remembered_list_position = 0;
  }
  // At most kShellNameRows rows get a name variable at once. They are handed out from nine rows
  // before the remembered position: position 12 starts at friend 3, positions up to 9 start at
  // friend 0.
  const uint32_t first_named = data.remembered_list_position > 9 ? data.remembered_list_position - 9 : 0;
  const CUIWidget* row_template = RowTemplateOf(list->Parent(), kFriendRowTemplate);
  int32_t focus = 0;
  uint32_t named = 0;
  for (uint32_t i = 0; row_template != nullptr && i < friends; ++i) {
    CUIWidget* row = CopyRowTemplate(row_template);
    if (row == nullptr) continue;
    const FriendRecord& record = online.friend_list.At(static_cast<int32_t>(i));
    CUIWidget* name = CUIWidget::GetChild(row, 0);
    CUIBoundText* text =
        name != nullptr && name->Kind() == CUIWidget::kKindBoundText ? static_cast<CUIBoundText*>(name) : nullptr;
    // named counts the variables handed out, not the friends: when the names start at friend 3,
    // that row is bound to Friend1 and the next to Friend2.
    if (i >= first_named && named < kShellNameRows) {
      PublishFriendName(named, record.name);
      if (text != nullptr) {
        char variable[16];
        std::snprintf(variable, sizeof variable, "Friend%u", named + 1);
        text->binding_type = 2;
        text->SetBindingName(CrcString(0, variable));
      }
      ++named;
    } else if (text != nullptr) {
      // Replaces the binding copied from the template, so a row that got no variable does not show
      // another friend's name.
      text->SetBindingName(CrcStringConst("none"));
    }
    row->SetFlags(row->Flags() | CUIWidget::kFlagSelectable);
    row->SetVisibilityMode(CUIWidget::kByCallback);
    row->SetVisibleCallback(CrcStringConst("FriendVisible"));
    list->AddChild(row);
    // The focus follows the name and not the index, so it stays on the same friend when the order
    // changes between updates. When the name is no longer listed, the focus goes to row 0.
    if (count != 0 && SameFriendName(record.name, data.remembered_friend_name)) focus = static_cast<int32_t>(i);
  }
  if (list->ChildCount() == 0) return;
  CUIWidget::FocusChild(list, focus);
  const int32_t shown = list->GetSelection();
  BuildFriendStatus(shown);
  // The list is rebuilt at every update, so the log line is written only on the first one or when
  // the selected row changes. The start value -2 is no row index.
  static int32_t logged_focus = -2;
  if (count == 0 || shown != logged_focus) {
    logged_focus = shown;
    char state[96];
    WideToNarrow(state, sizeof state, data.message_text);
    LOG_INFO(logcat::kUI, "friends list: %u friend(s), %u named; row %d focused: \"%s\"", friends, named, shown, state);
  }
}

void FriendsActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CUIList* items = ListOf(widget);
  if (items != nullptr) {
    const CUIWidget* focused = CUIWidget::GetChild(items, items->GetSelection());
    // An entry can vanish while it has the focus, such as withdraw once the request is no longer
    // pending. A hidden or missing item therefore sends the focus to the first selectable one;
    // otherwise the player's choice is kept.
    if (count == 0 || focused == nullptr || !const_cast<CUIWidget*>(focused)->IsVisible(0, true))
      CUIWidget::FocusFirstSelectable(items);
  }
  const int32_t index = ActionFriendIndex();
  if (index >= 0) BuildFriendStatus(index);
  COnlineManager& online = COnlineManager::Get();
  const CMessageList& messages = online.GetMessageList();
  // Has to come after BuildFriendStatus: both write message_text and publish FriendsState, so a
  // retrieved message replaces the status for as long as it is ready.
  if (messages.read_state == CMessageList::kReady) {
    CShellData& data = CShellData::Get();
    // Stops at the display limit, the end of the source text or its terminator, whichever comes
    // first, so the closing 0 lands at index 63 at most.
    uint32_t n = 0;
    for (; n < kRetrievedMessageChars && n < CMessageList::kTextChars && messages.text[n] != 0; ++n)
      data.message_text[n] = messages.text[n];
    data.message_text[n] = 0;
    PublishShellText("FriendsState", data.message_text, kShellMessageChars + 1);
  }
  if (count == 0) {
    char state[96];
    WideToNarrow(state, sizeof state, CShellData::Get().message_text);
    LOG_INFO(logcat::kUI, "friend action menu: friend %d, \"%s\"", index, state);
  }
}

// Decides where the focus goes when item 0 or 1 is hidden under it; -1 leaves it alone. The two
// stand in for each other, with item 3 as the last resort: focus 0 with item 1 shown gives 1,
// focus 1 with both hidden gives 3, focus 2 gives -1.
int32_t RecentActionFocus(int32_t focused, bool item0_shown, bool item1_shown) {
  if (focused == 0 && !item0_shown) return item1_shown ? 1 : 3;
  if (focused == 1 && !item1_shown) return item0_shown ? 0 : 3;
  return -1;
}

void RecentPlayerActionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CShellData& data = CShellData::Get();
  // Borrows row 0 of the name buffers, which the two list updates also write. It is emptied first,
  // so without a selection the name is blank and not left over from a list.
  char16_t* first = data.name_table.name_rows[0];
  first[0] = 0;
  RecentPlayerRecord record;
  if (SelectedRecentPlayer(&record)) {
    char16_t wide[kFriendRowNameChars + 1] = {};
    for (uint32_t c = 0; c < kFriendRowNameChars && record.name[c] != 0; ++c)
      wide[c] = static_cast<char16_t>(static_cast<unsigned char>(record.name[c]));
    CopyRowText(first, kShellNameRowChars + 1, wide, kFriendRowNameChars);
  }
  PublishShellTextNumbered("Player%d", 1, first, kShellNameRowChars + 1);
  CUIList* items = ListOf(widget);
  if (items == nullptr) return;
  auto shown = [items](int32_t n) {
    CUIWidget* item = CUIWidget::GetChild(items, n);
    return item != nullptr && item->IsVisible(0, true);
  };
  const int32_t focus = RecentActionFocus(items->GetSelection(), shown(0), shown(1));
  if (focus >= 0) CUIWidget::FocusChild(items, focus);
  static int32_t logged_focus = -1;
  const int32_t now = items->GetSelection();
  if (count == 0 || now != logged_focus) {
    logged_focus = now;
    char name[kFriendRowNameChars + 1] = {};
    WideToNarrow(name, sizeof name, first);
    LOG_INFO(logcat::kUI, "recent player action menu: %s, item %d focused", name, now);
  }
}

// Records the other players of an online session; a LAN session or a missing store adds nothing.
// Each one is added at the front, so remote players met in the order A, B, C end up as C, B, A.
void AddRemoteSessionPlayers(const CNetSlotTable& session, bool lan) {
  CRecentPlayers* recent = CRecentPlayers::Get();
  if (recent == nullptr || lan) return;
  for (int k = 0; k < session.PlayerCount(); ++k) {
    const NetPlayerSlot* slot = session.GetNthUsed(k);
    if (slot == nullptr) break;
    if (slot->IsLocal()) continue;
    RecentPlayerRecord record;
    record.player_id = static_cast<int32_t>(slot->player_id);
    // Joins the 8 bytes low byte first, the reverse of the split in SessionSlotOf. The OR needs
    // user_id to start at 0, hence a fresh record in each round.
    for (int i = 0; i < 8; ++i) record.user_id |= static_cast<uint64_t>(slot->user_id[i]) << (8 * i);
    record.user_flags = slot->user_flags;
    std::memcpy(record.name, slot->name, sizeof record.name);
    AddRecentPlayer(*recent, record);
  }
}
