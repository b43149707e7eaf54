/*
 * Answers three questions about a screen number from two parallel constant tables: which layout
 * page it shows, whether its slot is free, and which standard event callback it has. Both tables
 * are indexed by the slot itself, so a row in one belongs to the row at the same position in the
 * other. Nothing is written at run time, so the look-ups need no set-up or order of calls, and
 * each checks the range before it reads. The page table holds two kinds of absence, null and the
 * free mark, which ScreenPageName merges and IsFreeScreenSlot tells apart.
 */
#include "ui/ui_screen_table.h"

namespace {

// Marks a free slot in the page table.
constexpr const char kFreeMark[] = "";
// The mark is recognised by its address, not by its text: the look-ups below compare pointers with
// ==. Rows must therefore use kFree itself, because a separate literal with the same characters
// need not have the same address and would then be handed out as a page name. The mark is also
// distinct from null. Slot 45 holds null and is a screen in use that shows no page, whereas slot 1
// holds kFree and is not in use. Changing one to the other leaves ScreenPageName's answer as it
// was but changes IsFreeScreenSlot's.
constexpr const char* kFree = kFreeMark;

// The page of each slot; null shows no page.
constexpr const char* kPages[kUIScreenSlots] = {
    nullptr,  // 0
    kFree,  // 1
    "NetworkErrorUI",  // 2 (console)
    kFree,  // 3
    nullptr,  // 4
    "TestUI",  // 5
    "NURLogoUI",  // 6
    "CaldrithLogoUI",  // 7
    "GlobalSettingsCorruptUI",  // 8
    "ProfileSelectionUI",  // 9
    "ProfileAlreadyExistsUI",  // 10
    "ProfileMaxReachedUI",  // 11
    "ProfileDeleteConfirmUI",  // 12
    "ProfileCreationUI",  // 13
    "ProfileCorruptUI",  // 14
    "ProfileExcessWarningUI",  // 15
    "ProfileChangeWarningUI",  // 16
    "ProfileDiskSpaceWarningUI",  // 17
    "CampaignSelectionUI",  // 18
    "MainMenuUI",  // 19
    "OptionsUI",  // 20
    "AudioOptionsUI",  // 21
    "VideoOptionsUI",  // 22
    "VideoOptionsAdvancedUI",  // 23
    "VideoOptionsResolutionUI",  // 24
    "ControllerOptionsUI",  // 25
    "ControllerSetUpUI",  // 26
    kFree,  // 27
    kFree,  // 28
    kFree,  // 29
    kFree,  // 30
    kFree,  // 31
    "BonusUI",  // 32
    "MovieUI",  // 33
    "CreditsUI",  // 34
    "BiosUI",  // 35
    "CheatsUI",  // 36
    "CheatConfirmationUI",  // 37
    "BattleDrillsUI",  // 38
    "MovieUI",  // 39
    "BonusMoviesUI",  // 40
    "MovieUI",  // 41
    "PlayMenuUI",  // 42
    "MedalsUI",  // 43
    "DifficultyUI",  // 44
    nullptr,  // 45
    nullptr,  // 46
    nullptr,  // 47
    "SaveSpaceWarningUI",  // 48
    "SaveCorruptMsgUI",  // 49
    "RestartUI",  // 50
    "RestartOverwriteMsgUI",  // 51
    "ReplaySelectionUI",  // 52
    "ReplayOverwriteMsgUI",  // 53
    "ReplayCorruptMsgUI",  // 54
    "ReplayDeleteConfirmUI",  // 55
    "CampaignMissingMsgUI",  // 56
    "MultiplayerUI",  // 57
    "LevelLoadingUI",  // 58
    "MovieUI",  // 59
    "MovieUI",  // 60
    nullptr,  // 61
    "PauseMenuUI",  // 62
    "PauseMenuUI",  // 63
    "ReplayQuitConfirmation",  // 64
    "ReplayDiskSpaceWarningUI",  // 65
    "ReplayMaxReachedUI",  // 66
    "ReplaySelectionUI",  // 67
    "ReplayNameSelectionUI",  // 68
    "ReplayOverwriteConfirmUI",  // 69
    "ReplaySavingUI",  // 70
    "ReplaySavingFailedUI",  // 71
    "ReplaySavedUI",  // 72
    "SaveDiskSpaceWarningUI",  // 73
    "SaveSavedUI",  // 74
    "SaveSavedUI",  // 75
    "SaveSavedUI",  // 76
    "HintUI",  // 77
    "ReportingUI",  // 78
    "ObjectivesUI",  // 79
    "ScoreOverviewUI",  // 80
    "ScorePerformanceUI",  // 81
    "ScoreMedalsUI",  // 82
    "ShellLoadFadeOutUI",  // 83
    "LevelLoadingUI",  // 84
    "RadarMapUI",  // 85
    "SpawnMapUI",  // 86
    nullptr,  // 87
    "GameFailedMsgUI",  // 88
    "MovieUI",  // 89
    "ConsoleCreateAccountConfirmUI",  // 90 (console)
    "ConsoleDownloadableContentUI",  // 91 (console)
    "MPChooseAccountsUI",  // 92 (console)
    "ConsolePasscodeEntryUI",  // 93 (console)
    "ConsolePasscodeInvalidUI",  // 94 (console)
    "MPLoggingInUI",  // 95
    "MPLoggingInFailedUI",  // 96
    nullptr,  // 97
    "MPSignOutConfirmUI",  // 98
    "MPMainMenuUI",  // 99
    "MPOptionsUI",  // 100
    "MPGameNameCreateUI",  // 101
    "MPCustomMatchSettingsUI",  // 102
    "MPCreateMatchSettingsUI",  // 103
    "MPLANGameUI",  // 104
    nullptr,  // 105
    nullptr,  // 106
    "MPMatchJoiningUI",  // 107
    "MPQuickMatchSearchingUI",  // 108
    "MPCustomMatchSelectionUI",  // 109
    "MPCustomMatchSearchingUI",  // 110
    "MPJoinDeniedUI",  // 111
    "MPCreatingMatchUI",  // 112
    kFree,  // 113
    "MPQuickMatchSearchFailedUI",  // 114
    "MPLevelSelectionUI",  // 115
    "DifficultyUI",  // 116
    "MPCustomMatchLevelSelectionUI",  // 117
    "MPGameLobbyFactionUI",  // 118 (console)
    "MPGameLobbySlotUI",  // 119
    "MPGameLobbyBriefingUI",  // 120
    "MPGameLobbySettingsUI",  // 121
    "MPGameLobbyPlayersUI",  // 122
    "MPGameLobbyHostOptionsUI",  // 123
    "MPKickPlayerConfirmationUI",  // 124
    "MPGameLobbyPrioritySelectionUI",  // 125
    "MPGameLobbyUI",  // 126
    nullptr,  // 127
    "LeaderBoardsAccessUI",  // 128
    nullptr,  // 129
    "ScoreOverviewUI",  // 130
    "ScorePerformanceUI",  // 131
    "ScoreMedalsUI",  // 132
    "MPMatchExitConfirmationUI",  // 133
    "MPMatchExitConfirmationUI",  // 134
    "MPInGameLobbyUI",  // 135
    "MatchSettingsUI",  // 136
    "QuitConfirmUI",  // 137
    "MPPlayersListUI",  // 138
    "MPLostHostUI",  // 139
    "FriendsListUI",  // 140 (console)
    nullptr,  // 141 (console)
    "FriendsActionUI",  // 142 (console)
    "FriendsRemoveConfirmUI",  // 143 (console)
    "FriendsBlockConfirmUI",  // 144 (console)
    "MPMatchExitConfirmationUI",  // 145 (console)
    "ConsoleCrossGameInviteDiskWarningUI",  // 146 (console)
    "ConsoleCrossGameInviteDiskInsertMsgUI",  // 147 (console)
    "RecentPlayersListUI",  // 148 (console)
    "RecentPlayersActionUI",  // 149 (console)
    "RecentPlayersFeedbackUI",  // 150 (console)
    "RPFeedbackConfirmationUI",  // 151 (console)
    nullptr,  // 152 (console)
    "ConsoleMessageReceivingUI",  // 153 (console)
    "ConsoleMessageReceivingFailedUI",  // 154 (console)
    "FRPVoiceMsgRecordingUI",  // 155 (console)
    nullptr,  // 156 (console)
    "FRPVoiceMsgRecordingUI",  // 157 (console)
    "ConsoleMessageSendingUI",  // 158 (console)
    "ConsoleMessageSendingFailedUI",  // 159 (console)
    "FRPAttachMsgUI",  // 160 (console)
    "FRPVoiceMsgRecorderUI",  // 161 (console)
    "FRPVoiceMessagePostRecordingUI",  // 162 (console)
    "FRPVoiceMsgReplayerUI",  // 163 (console)
    "FRPVoiceMsgPlayerUI",  // 164 (console)
    "MessageFeedback",  // 165 (console)
    "RPFeedbackConfirmationUI",  // 166 (console)
    nullptr,  // 167 (console)
    "MovieUI",  // 168 (console)
    "ConsoleStartMenuUI",  // 169 (console)
    "ConsoleStartMenuUI",  // 170 (console)
    "MovieUI",  // 171 (console)
    "ConsoleSilentLoginUI",  // 172 (console)
    "ConsoleSilentLoginUI",  // 173 (console)
    "ConsoleControllerLostUI",  // 174 (console)
    nullptr,  // 175 (console)
    "ConsoleDuplicateSignInUI",  // 176 (console)
    nullptr,  // 177 (console)
    "ConsoleCrossGameInviteMsgUI",  // 178 (console)
    nullptr,  // 179 (console)
    "ConsoleDiskspaceWarningUI",  // 180 (console)
    "StartUpSpaceWarningUI",  // 181 (console)
    "DownloadedLevelCorruptUI",  // 182
    "DownloadedLevelMissingUI",  // 183
    "DownloadedLevelVerifyingUI",  // 184
    nullptr,  // 185
    "DownloadedCamFileCorruptUI",  // 186
    kFree,  // 187
    kFree,  // 188
    kFree,  // 189
    kFree,  // 190
    kFree,  // 191
    kFree,  // 192
    kFree,  // 193
    "NOUI",  // 194
    "LeaderBoardsCampaignSelectionUI",  // 195
    "LeaderBoardsDisplayListUI",  // 196
    "LeaderBoardsPlayerInfoUI",  // 197
    "LeaderBoardsFilterUI",  // 198
    kFree,  // 199
};

// The standard callback of each slot, in the same order as kPages. Position alone decides the
// slot; the trailing numbers are only labels, so a row added or removed in the middle shifts all
// rows after it, and a row missing at the end silently becomes kNone, the zero enumerator. Each
// slot marked kFree above has kNone here, and a change to either table should keep that true. The
// reverse does not hold: slot 2 has a page and slot 45 is in use without one, yet both are kNone.
// Kind follows the slot, not the page: SaveSavedUI is kChoice in slot 74 but kAcknowledge in 75.
constexpr ScreenKind kKinds[kUIScreenSlots] = {
    ScreenKind::kConfirmOrBack,  // 0
    ScreenKind::kNone,  // 1
    ScreenKind::kNone,  // 2
    ScreenKind::kNone,  // 3
    ScreenKind::kChoice,  // 4
    ScreenKind::kAcknowledge,  // 5
    ScreenKind::kAcknowledge,  // 6
    ScreenKind::kChoice,  // 7
    ScreenKind::kChoice,  // 8
    ScreenKind::kChoice,  // 9
    ScreenKind::kAcknowledge,  // 10
    ScreenKind::kAcknowledge,  // 11
    ScreenKind::kChoice,  // 12
    ScreenKind::kChoice,  // 13
    ScreenKind::kChoice,  // 14
    ScreenKind::kAcknowledge,  // 15
    ScreenKind::kChoice,  // 16
    ScreenKind::kAcknowledge,  // 17
    ScreenKind::kChoice,  // 18
    ScreenKind::kChoice,  // 19
    ScreenKind::kChoice,  // 20
    ScreenKind::kChoice,  // 21
    ScreenKind::kChoice,  // 22
    ScreenKind::kChoice,  // 23
    ScreenKind::kChoice,  // 24
    ScreenKind::kChoice,  // 25
    ScreenKind::kChoice,  // 26
    ScreenKind::kNone,  // 27
    ScreenKind::kNone,  // 28
    ScreenKind::kNone,  // 29
    ScreenKind::kNone,  // 30
    ScreenKind::kNone,  // 31
    ScreenKind::kChoice,  // 32
    ScreenKind::kChoice,  // 33
    ScreenKind::kChoice,  // 34
    ScreenKind::kChoice,  // 35
    ScreenKind::kChoice,  // 36
    ScreenKind::kChoice,  // 37
    ScreenKind::kChoice,  // 38
    ScreenKind::kChoice,  // 39
    ScreenKind::kChoice,  // 40
    ScreenKind::kChoice,  // 41
    ScreenKind::kChoice,  // 42
    ScreenKind::kChoice,  // 43
    ScreenKind::kChoice,  // 44
    ScreenKind::kNone,  // 45
    ScreenKind::kAlwaysDone,  // 46
    ScreenKind::kChoice,  // 47
    ScreenKind::kChoice,  // 48
    ScreenKind::kAcknowledge,  // 49
    ScreenKind::kChoice,  // 50
    ScreenKind::kChoice,  // 51
    ScreenKind::kChoice,  // 52
    ScreenKind::kChoice,  // 53
    ScreenKind::kAcknowledge,  // 54
    ScreenKind::kChoice,  // 55
    ScreenKind::kChoice,  // 56
    ScreenKind::kChoice,  // 57
    ScreenKind::kChoice,  // 58
    ScreenKind::kAcknowledge,  // 59
    ScreenKind::kChoice,  // 60
    ScreenKind::kChoiceWithoutBack,  // 61
    ScreenKind::kChoice,  // 62
    ScreenKind::kChoice,  // 63
    ScreenKind::kChoice,  // 64
    ScreenKind::kAcknowledge,  // 65
    ScreenKind::kChoice,  // 66
    ScreenKind::kChoice,  // 67
    ScreenKind::kChoice,  // 68
    ScreenKind::kChoice,  // 69
    ScreenKind::kChoice,  // 70
    ScreenKind::kAcknowledge,  // 71
    ScreenKind::kAcknowledge,  // 72
    ScreenKind::kAcknowledge,  // 73
    ScreenKind::kChoice,  // 74
    ScreenKind::kAcknowledge,  // 75
    ScreenKind::kAcknowledge,  // 76
    ScreenKind::kChoice,  // 77
    ScreenKind::kChoice,  // 78
    ScreenKind::kChoice,  // 79
    ScreenKind::kChoice,  // 80
    ScreenKind::kChoice,  // 81
    ScreenKind::kChoice,  // 82
    ScreenKind::kAcknowledge,  // 83
    ScreenKind::kChoice,  // 84
    ScreenKind::kChoice,  // 85
    ScreenKind::kChoice,  // 86
    ScreenKind::kNone,  // 87
    ScreenKind::kChoice,  // 88
    ScreenKind::kChoice,  // 89
    ScreenKind::kNone,  // 90
    ScreenKind::kNone,  // 91
    ScreenKind::kNone,  // 92
    ScreenKind::kNone,  // 93
    ScreenKind::kConfirmOrBack,  // 94
    ScreenKind::kNone,  // 95
    ScreenKind::kAcknowledge,  // 96
    ScreenKind::kAlwaysDone,  // 97
    ScreenKind::kConfirmOrBack,  // 98
    ScreenKind::kChoice,  // 99
    ScreenKind::kChoice,  // 100
    ScreenKind::kAcknowledge,  // 101
    ScreenKind::kChoice,  // 102
    ScreenKind::kNone,  // 103
    ScreenKind::kNone,  // 104
    ScreenKind::kNone,  // 105
    ScreenKind::kBackCountsAsDone,  // 106
    ScreenKind::kNone,  // 107
    ScreenKind::kNone,  // 108
    ScreenKind::kNone,  // 109
    ScreenKind::kNone,  // 110
    ScreenKind::kAcknowledge,  // 111
    ScreenKind::kNone,  // 112
    ScreenKind::kNone,  // 113
    ScreenKind::kConfirmOrBack,  // 114
    ScreenKind::kChoice,  // 115
    ScreenKind::kConfirmOrBack,  // 116
    ScreenKind::kConfirmOrBack,  // 117
    ScreenKind::kChoice,  // 118
    ScreenKind::kChoice,  // 119
    ScreenKind::kChoice,  // 120
    ScreenKind::kChoice,  // 121
    ScreenKind::kChoice,  // 122
    ScreenKind::kChoice,  // 123
    ScreenKind::kNone,  // 124
    ScreenKind::kChoice,  // 125
    ScreenKind::kNone,  // 126
    ScreenKind::kAlwaysDone,  // 127
    ScreenKind::kNone,  // 128
    ScreenKind::kNone,  // 129
    ScreenKind::kChoice,  // 130
    ScreenKind::kChoice,  // 131
    ScreenKind::kChoice,  // 132
    ScreenKind::kNone,  // 133
    ScreenKind::kNone,  // 134
    ScreenKind::kChoice,  // 135
    ScreenKind::kChoice,  // 136
    ScreenKind::kNone,  // 137
    ScreenKind::kChoice,  // 138
    ScreenKind::kAcknowledge,  // 139
    ScreenKind::kNone,  // 140
    ScreenKind::kNone,  // 141
    ScreenKind::kNone,  // 142
    ScreenKind::kNone,  // 143
    ScreenKind::kNone,  // 144
    ScreenKind::kNone,  // 145
    ScreenKind::kChoice,  // 146
    ScreenKind::kChoice,  // 147
    ScreenKind::kNone,  // 148
    ScreenKind::kNone,  // 149
    ScreenKind::kNone,  // 150
    ScreenKind::kNone,  // 151
    ScreenKind::kChoice,  // 152
    ScreenKind::kNone,  // 153
    ScreenKind::kAcknowledge,  // 154
    ScreenKind::kNone,  // 155
    ScreenKind::kChoice,  // 156
    ScreenKind::kNone,  // 157
    ScreenKind::kNone,  // 158
    ScreenKind::kAcknowledge,  // 159
    ScreenKind::kNone,  // 160
    ScreenKind::kNone,  // 161
    ScreenKind::kNone,  // 162
    ScreenKind::kNone,  // 163
    ScreenKind::kNone,  // 164
    ScreenKind::kNone,  // 165
    ScreenKind::kNone,  // 166
    ScreenKind::kAlwaysDone,  // 167
    ScreenKind::kChoice,  // 168
    ScreenKind::kChoice,  // 169
    ScreenKind::kChoice,  // 170
    ScreenKind::kChoice,  // 171
    ScreenKind::kNone,  // 172
    ScreenKind::kNone,  // 173
    ScreenKind::kAcknowledge,  // 174
    ScreenKind::kAcknowledge,  // 175
    ScreenKind::kAcknowledge,  // 176
    ScreenKind::kChoice,  // 177
    ScreenKind::kNone,  // 178
    ScreenKind::kChoice,  // 179
    ScreenKind::kChoice,  // 180
    ScreenKind::kAcknowledge,  // 181
    ScreenKind::kAcknowledge,  // 182
    ScreenKind::kAcknowledge,  // 183
    ScreenKind::kNone,  // 184
    ScreenKind::kChoice,  // 185
    ScreenKind::kAcknowledge,  // 186
    ScreenKind::kNone,  // 187
    ScreenKind::kNone,  // 188
    ScreenKind::kNone,  // 189
    ScreenKind::kNone,  // 190
    ScreenKind::kNone,  // 191
    ScreenKind::kNone,  // 192
    ScreenKind::kNone,  // 193
    ScreenKind::kAcknowledge,  // 194
    ScreenKind::kChoice,  // 195
    ScreenKind::kChoice,  // 196
    ScreenKind::kChoice,  // 197
    ScreenKind::kChoice,  // 198
    ScreenKind::kNone,  // 199
};

}  // namespace

// Gives the layout page as a pointer to a string literal, which lives for the whole run, so the
// caller neither frees nor copies it. Null has three causes that the caller can't tell apart from
// this result: the number is out of range (200), the slot is free (1), or the screen is in use but
// shows no page (45). Slot 19 gives MainMenuUI. A name does not identify a slot, since slots 62
// and 63 both give PauseMenuUI, so code that needs to know which screen is showing must keep the
// number.
const char* ScreenPageName(uint32_t slot) {
  // The range test has to stay first: || stops there for slot 200, and the table, whose last index
  // is 199, is not read. As the slot is unsigned, a negative number converted by the caller
  // arrives as a huge value and is caught by the same test. The second test turns the free mark
  // into null, so that the internal marker never reaches a caller, who would otherwise take the
  // non-null pointer for a page to look up.
  if (slot >= kUIScreenSlots || kPages[slot] == kFree) return nullptr;
  // What remains is a real name or a stored null, and both are returned as they stand. Screens
  // without a page, such as slot 61, need no branch of their own because their row already holds
  // the null that callers expect.
  return kPages[slot];
}

// Only the page table is consulted. The kind can't serve as the test, because kNone also stands
// for screens that are in use, such as slot 2. A null page can't either: slot 46 has none but
// still has a standard callback. Numbers outside the table give false, so false means "not a free
// slot" and does not prove that the slot exists: slot 1 gives true, while slots 45 and 200 both
// give false. The range test comes first so that && skips the table read for such numbers.
bool IsFreeScreenSlot(uint32_t slot) { return slot < kUIScreenSlots && kPages[slot] == kFree; }

// Numbers outside the table fall back to kNone, the kind that ignores events, so a bad slot reacts
// to nothing rather than reading past the last row. The result alone does not say why a screen is
// kNone: slot 1 is free, slot 2 has a page, and slot 200 does not exist. Use IsFreeScreenSlot to
// single out the free ones. A screen without a page can still have a working kind: slot 0 gives
// kConfirmOrBack and slot 106 gives kBackCountsAsDone, the one row with that kind.
ScreenKind StandardScreenKind(uint32_t slot) { return slot < kUIScreenSlots ? kKinds[slot] : ScreenKind::kNone; }
