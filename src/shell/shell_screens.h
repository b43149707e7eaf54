/*
 * Binds every screen number to its behaviour at compile time. A screen number is a position in
 * kShellScreens; the row found there gives a ShellHandler, which is only a tag for the table's
 * reader to act on, and beside it the legend kind, the console mark and the name. Nothing here
 * changes at run time, so reading needs no set-up order and no lock. The number is the only key: a
 * name can stand in several rows or be null, and a handler can serve many screens, so neither
 * leads back to one screen.
 */
#pragma once
// The front end's 200 screens as the flow object sees them: for each screen
// index its input handler, its legend kind (the row of the legend bar it
// shows), whether the console's own flow fills the entry, and the screen's
// name (null for unnamed screens). The flow object, the legend bar, the data
// tool and the tests all read this one table.
#include <array>
#include <cstdint>

// Sizes the array, so a row too many does not compile, while a missing one does: the array is then
// filled up with zeroed rows at its end. Valid screen numbers run from 0 to 199, and a number from
// elsewhere needs a check before it indexes the table, since operator[] makes none.
inline constexpr uint32_t kShellScreenCount = 200;

// The input handler of a screen: a shared behaviour, or the screen's own
// handler in the file of its screens.
enum class ShellHandler : uint8_t {
  // Must stay the first enumerator: rows missing at the table's end are zero-filled, and value 0
  // has to mean an unclaimed screen. The rows that name it, such as 0, 23 and 199, hold just what
  // zero-filling gives: kind 0, no console mark, null name.
  kUnassigned,       // nothing claims the screen
  // Each row with this handler has legend kind 0. Unlike kUnassigned it marks a claimed screen,
  // with or without a name: 95 is "MPLoggingInUI", 97 has none.
  kNoInput,          // loading, waiting and fading screens
  // The handler does not settle the legend: its rows carry kind 0, 1, 3 or 6, as 75, 10, 14 and 3
  // show.
  kConfirm,          // a single confirmation
  // Its rows carry kind 0, 2 or 6 (76, 53 and 114), so a question cannot be recognised by its
  // legend kind.
  kYesNo,            // a two-item question
  // Screen 2 alone uses it, and its row holds the kind 6 that the back rule asks for, so handler
  // and kind of that row belong together. Kind 6 does not imply this handler: 66 and 114 have it
  // under kYesNo.
  kYesNoWithBack,    // as kYesNo; back only while the legend kind is 6
  // Each row with it has legend kind 7, but the reverse does not hold: 33 and 34 have kind 7 under
  // kBonus, 125 under kLobbySetup.
  kBackOnly,         // only a way back
  // Message screens are split between this and kConfirm row by row: the saved replay's message,
  // 72, takes any button, while the failed one, 71, is a kConfirm.
  kAnyButton,        // any of four buttons continues
  // Serves 20 and 123, both of kind 9. The kind does not select it: 19 and 42 are also of kind 9
  // but belong to kSelection.
  kListChoice,       // the focused item of a list is the choice
  // Serves 136 and 197, both of kind 14; 126 shares that kind under kLobbyPlayers.
  kBackOrFriends,    // the friends button, then back
  // Serves 121 alone. The neighbouring tab 120 has the same legend kind, 30, but belongs to
  // kLobbyPlayers, so a change to this handler does not reach it.
  kLobbyTabs,        // the lobby's tab switching
  // Serves screen 174 alone, which is a console entry.
  kControllerLost,   // waits for the pulled controller
  // From here on a tag stands for a group of screens with handlers of their own, so the screen
  // number is still needed to tell them apart. This group lies at both ends of the table: 4 to 8,
  // then rows from 169 to 185 mixed with other handlers.
  kStartUp,          // start-up sequence and system screens
  // Holds both replay lists, 52 of kind 8 and 67 of kind 9; they share the name
  // "ReplaySelectionUI", so only the number separates them.
  kSelection,        // single-player menu, level choice, saves and replays
  // The score pages appear twice, as 80 to 82 and as 130 to 132, with equal names and kind 10. A
  // change to one set usually has to be weighed for the other.
  kLevel,            // level loading, in-level screens, return to the front end
  // Three of its rows are named "MovieUI": 33 of kind 7, and 39 and 41 of kind 2.
  kBonus,            // bonus pages
  // Mixes console entries (13, 21, 22 and 25) with rows that are not (9, 12 and 16), so the group
  // says nothing about console_entry.
  kProfileOptions,   // profile and options screens
  // Only 101 of its rows is a console entry. Three rows share "MPMatchExitConfirmationUI": 133,
  // 134 and 145, each of kind 9.
  kMultiplayer,      // multiplayer and leaderboard screens
  // Serves 118, 119 and 125, each with a different kind: 16, 18 and 7.
  kLobbySetup,       // lobby faction, slot and priority screens
  // Serves 120, 122, 124 and 126, again with four different kinds: 30, 28, 9 and 14.
  kLobbyPlayers,     // lobby players, briefing and status screens
  // Its rows are console entries except the recent players' list and action screens, 148 and 149;
  // the feedback screens that follow, 150 and 151, are console entries again.
  kOnline,           // online screens
};

// An aggregate filled by position, so the order of the fields is part of the table's format: a
// field added or moved in the middle touches every row. The compiler does not catch each slip,
// because 0 and 1 convert to bool and back; legend_kind and console_entry swapped in a row of kind
// 0 would still build.
struct ShellScreen {
  ShellHandler handler;
  // The kinds in use lie between 0 and 30 with gaps; 4, 5, 12, 17, 22 and 27 stand in no row.
  // Screens may share a kind, so a change to one legend row shows on each screen that carries its
  // number.
  int32_t legend_kind;
  // Set row by row and not derived from the other fields: 141 and 167 have it with no name and no
  // input, and 26 has it while 35, with the same handler and kind, does not.
  bool console_entry;
  // Points to a string literal, so it lives as long as the program and nobody frees it; compare
  // the text, not the address. Test for null even on claimed screens: 61 belongs to kLevel and has
  // no name. Names repeat: "SaveSavedUI" stands in 74, 75 and 76 under three different handlers.
  const char* name;
};

// The position alone gives a row its number; the numbers at the line ends are not checked by
// anything. Replace rows in place and never insert or remove one: with row 23 deleted,
// "ControllerOptionsUI" would answer to 24 instead of 25, each later screen would move down by
// one, and the build would still pass because 199 is zero-filled. The outer braces belong to
// std::array and the inner ones to the array inside it. Being inline, the table is one object
// shared by all the sources that include it.
inline constexpr std::array<ShellScreen, kShellScreenCount> kShellScreens = {{
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 0
    {ShellHandler::kYesNo, 0, false, nullptr},  // 1
    {ShellHandler::kYesNoWithBack, 6, false, "NetworkErrorUI"},  // 2
    {ShellHandler::kConfirm, 6, false, nullptr},  // 3
    {ShellHandler::kStartUp, 0, false, nullptr},  // 4
    {ShellHandler::kStartUp, 0, false, "TestUI"},  // 5
    {ShellHandler::kStartUp, 0, true, "NURLogoUI"},  // 6
    {ShellHandler::kStartUp, 0, true, "CaldrithLogoUI"},  // 7
    {ShellHandler::kStartUp, 3, false, "GlobalSettingsCorruptUI"},  // 8
    {ShellHandler::kProfileOptions, 13, false, "ProfileSelectionUI"},  // 9
    {ShellHandler::kConfirm, 1, false, "ProfileAlreadyExistsUI"},  // 10
    {ShellHandler::kConfirm, 1, false, "ProfileMaxReachedUI"},  // 11
    {ShellHandler::kProfileOptions, 6, false, "ProfileDeleteConfirmUI"},  // 12
    {ShellHandler::kProfileOptions, 8, true, "ProfileCreationUI"},  // 13
    {ShellHandler::kConfirm, 3, false, "ProfileCorruptUI"},  // 14
    {ShellHandler::kConfirm, 3, false, "ProfileExcessWarningUI"},  // 15
    {ShellHandler::kProfileOptions, 6, false, "ProfileChangeWarningUI"},  // 16
    {ShellHandler::kConfirm, 3, false, "ProfileDiskSpaceWarningUI"},  // 17
    {ShellHandler::kSelection, 10, false, "CampaignSelectionUI"},  // 18
    {ShellHandler::kSelection, 9, false, "MainMenuUI"},  // 19
    {ShellHandler::kListChoice, 9, false, "OptionsUI"},  // 20
    {ShellHandler::kProfileOptions, 11, true, "AudioOptionsUI"},  // 21
    {ShellHandler::kProfileOptions, 11, true, "VideoOptionsUI"},  // 22
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 23
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 24
    {ShellHandler::kProfileOptions, 11, true, "ControllerOptionsUI"},  // 25
    {ShellHandler::kBackOnly, 7, true, "ControllerSetUpUI"},  // 26
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 27
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 28
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 29
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 30
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 31
    {ShellHandler::kBonus, 9, false, "BonusUI"},  // 32
    {ShellHandler::kBonus, 7, false, "MovieUI"},  // 33
    {ShellHandler::kBonus, 7, false, "CreditsUI"},  // 34
    {ShellHandler::kBackOnly, 7, false, "BiosUI"},  // 35
    {ShellHandler::kBonus, 8, true, "CheatsUI"},  // 36
    {ShellHandler::kConfirm, 1, false, "CheatConfirmationUI"},  // 37
    {ShellHandler::kBonus, 9, false, "BattleDrillsUI"},  // 38
    {ShellHandler::kBonus, 2, false, "MovieUI"},  // 39
    {ShellHandler::kBonus, 9, false, "BonusMoviesUI"},  // 40
    {ShellHandler::kBonus, 2, false, "MovieUI"},  // 41
    {ShellHandler::kSelection, 9, false, "PlayMenuUI"},  // 42
    {ShellHandler::kBackOnly, 7, false, "MedalsUI"},  // 43
    {ShellHandler::kSelection, 9, false, "DifficultyUI"},  // 44
    {ShellHandler::kNoInput, 0, false, nullptr},  // 45
    {ShellHandler::kNoInput, 0, false, nullptr},  // 46
    {ShellHandler::kSelection, 0, false, nullptr},  // 47
    {ShellHandler::kSelection, 3, false, "SaveSpaceWarningUI"},  // 48
    {ShellHandler::kAnyButton, 2, false, "SaveCorruptMsgUI"},  // 49
    {ShellHandler::kSelection, 9, false, "RestartUI"},  // 50
    {ShellHandler::kSelection, 9, false, "RestartOverwriteMsgUI"},  // 51
    {ShellHandler::kSelection, 8, false, "ReplaySelectionUI"},  // 52
    {ShellHandler::kYesNo, 2, false, "ReplayOverwriteMsgUI"},  // 53
    {ShellHandler::kAnyButton, 2, false, "ReplayCorruptMsgUI"},  // 54
    {ShellHandler::kSelection, 2, false, "ReplayDeleteConfirmUI"},  // 55
    {ShellHandler::kAnyButton, 2, false, "CampaignMissingMsgUI"},  // 56
    {ShellHandler::kSelection, 9, false, "MultiplayerUI"},  // 57
    {ShellHandler::kLevel, 0, false, "LevelLoadingUI"},  // 58
    {ShellHandler::kLevel, 2, false, "MovieUI"},  // 59
    {ShellHandler::kLevel, 2, false, "MovieUI"},  // 60
    {ShellHandler::kLevel, 0, false, nullptr},  // 61
    {ShellHandler::kLevel, 9, false, "PauseMenuUI"},  // 62
    {ShellHandler::kLevel, 9, false, "PauseMenuUI"},  // 63
    {ShellHandler::kLevel, 6, false, "ReplayQuitConfirmation"},  // 64
    {ShellHandler::kConfirm, 3, false, "ReplayDiskSpaceWarningUI"},  // 65
    {ShellHandler::kYesNo, 6, false, "ReplayMaxReachedUI"},  // 66
    {ShellHandler::kSelection, 9, false, "ReplaySelectionUI"},  // 67
    {ShellHandler::kSelection, 8, true, "ReplayNameSelectionUI"},  // 68
    {ShellHandler::kSelection, 9, false, "ReplayOverwriteConfirmUI"},  // 69
    {ShellHandler::kSelection, 0, false, "ReplaySavingUI"},  // 70
    {ShellHandler::kConfirm, 3, false, "ReplaySavingFailedUI"},  // 71
    {ShellHandler::kAnyButton, 2, false, "ReplaySavedUI"},  // 72
    {ShellHandler::kConfirm, 3, false, "SaveDiskSpaceWarningUI"},  // 73
    {ShellHandler::kSelection, 0, false, "SaveSavedUI"},  // 74
    {ShellHandler::kConfirm, 0, false, "SaveSavedUI"},  // 75
    {ShellHandler::kYesNo, 0, false, "SaveSavedUI"},  // 76
    {ShellHandler::kLevel, 0, false, "HintUI"},  // 77
    {ShellHandler::kLevel, 20, false, "ReportingUI"},  // 78
    {ShellHandler::kLevel, 19, false, "ObjectivesUI"},  // 79
    {ShellHandler::kLevel, 10, false, "ScoreOverviewUI"},  // 80
    {ShellHandler::kLevel, 10, false, "ScorePerformanceUI"},  // 81
    {ShellHandler::kLevel, 10, false, "ScoreMedalsUI"},  // 82
    {ShellHandler::kNoInput, 0, false, "ShellLoadFadeOutUI"},  // 83
    {ShellHandler::kLevel, 0, false, "LevelLoadingUI"},  // 84
    {ShellHandler::kLevel, 25, false, "RadarMapUI"},  // 85
    {ShellHandler::kLevel, 26, false, "SpawnMapUI"},  // 86
    {ShellHandler::kSelection, 0, false, nullptr},  // 87
    {ShellHandler::kLevel, 10, false, "GameFailedMsgUI"},  // 88
    {ShellHandler::kLevel, 0, false, "MovieUI"},  // 89
    {ShellHandler::kOnline, 2, true, "ConsoleCreateAccountConfirmUI"},  // 90
    {ShellHandler::kOnline, 6, true, "ConsoleDownloadableContentUI"},  // 91
    {ShellHandler::kOnline, 2, true, "MPChooseAccountsUI"},  // 92
    {ShellHandler::kOnline, 0, true, "ConsolePasscodeEntryUI"},  // 93
    {ShellHandler::kOnline, 6, true, "ConsolePasscodeInvalidUI"},  // 94
    {ShellHandler::kNoInput, 0, false, "MPLoggingInUI"},  // 95
    {ShellHandler::kMultiplayer, 3, false, "MPLoggingInFailedUI"},  // 96
    {ShellHandler::kNoInput, 0, false, nullptr},  // 97
    {ShellHandler::kMultiplayer, 9, false, "MPSignOutConfirmUI"},  // 98
    {ShellHandler::kMultiplayer, 9, false, "MPMainMenuUI"},  // 99
    {ShellHandler::kMultiplayer, 9, false, "MPOptionsUI"},  // 100
    {ShellHandler::kMultiplayer, 2, true, "MPGameNameCreateUI"},  // 101
    {ShellHandler::kMultiplayer, 9, false, "MPCustomMatchSettingsUI"},  // 102
    {ShellHandler::kMultiplayer, 9, false, "MPCreateMatchSettingsUI"},  // 103
    {ShellHandler::kMultiplayer, 29, false, "MPLANGameUI"},  // 104
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 105
    {ShellHandler::kLevel, 0, false, nullptr},  // 106
    {ShellHandler::kNoInput, 0, false, "MPMatchJoiningUI"},  // 107
    {ShellHandler::kBackOnly, 7, false, "MPQuickMatchSearchingUI"},  // 108
    {ShellHandler::kMultiplayer, 29, false, "MPCustomMatchSelectionUI"},  // 109
    {ShellHandler::kBackOnly, 7, false, "MPCustomMatchSearchingUI"},  // 110
    {ShellHandler::kAnyButton, 6, false, "MPJoinDeniedUI"},  // 111
    {ShellHandler::kNoInput, 0, false, "MPCreatingMatchUI"},  // 112
    {ShellHandler::kBackOnly, 7, false, nullptr},  // 113
    {ShellHandler::kYesNo, 6, false, "MPQuickMatchSearchFailedUI"},  // 114
    {ShellHandler::kMultiplayer, 9, false, "MPLevelSelectionUI"},  // 115
    {ShellHandler::kMultiplayer, 9, false, "DifficultyUI"},  // 116
    {ShellHandler::kMultiplayer, 9, false, "MPCustomMatchLevelSelectionUI"},  // 117
    {ShellHandler::kLobbySetup, 16, false, "MPGameLobbyFactionUI"},  // 118
    {ShellHandler::kLobbySetup, 18, false, "MPGameLobbySlotUI"},  // 119
    {ShellHandler::kLobbyPlayers, 30, false, "MPGameLobbyBriefingUI"},  // 120
    {ShellHandler::kLobbyTabs, 30, false, "MPGameLobbySettingsUI"},  // 121
    {ShellHandler::kLobbyPlayers, 28, false, "MPGameLobbyPlayersUI"},  // 122
    {ShellHandler::kListChoice, 9, false, "MPGameLobbyHostOptionsUI"},  // 123
    {ShellHandler::kLobbyPlayers, 9, false, "MPKickPlayerConfirmationUI"},  // 124
    {ShellHandler::kLobbySetup, 7, false, "MPGameLobbyPrioritySelectionUI"},  // 125
    {ShellHandler::kLobbyPlayers, 14, false, "MPGameLobbyUI"},  // 126
    {ShellHandler::kNoInput, 0, false, nullptr},  // 127
    {ShellHandler::kNoInput, 0, false, "LeaderBoardsAccessUI"},  // 128
    {ShellHandler::kNoInput, 0, false, nullptr},  // 129
    {ShellHandler::kLevel, 10, false, "ScoreOverviewUI"},  // 130
    {ShellHandler::kLevel, 10, false, "ScorePerformanceUI"},  // 131
    {ShellHandler::kLevel, 10, false, "ScoreMedalsUI"},  // 132
    {ShellHandler::kMultiplayer, 9, false, "MPMatchExitConfirmationUI"},  // 133
    {ShellHandler::kMultiplayer, 9, false, "MPMatchExitConfirmationUI"},  // 134
    {ShellHandler::kMultiplayer, 9, false, "MPInGameLobbyUI"},  // 135
    {ShellHandler::kBackOrFriends, 14, false, "MatchSettingsUI"},  // 136
    {ShellHandler::kMultiplayer, 3, false, "QuitConfirmUI"},  // 137
    {ShellHandler::kOnline, 0, true, "MPPlayersListUI"},  // 138
    {ShellHandler::kAnyButton, 3, false, "MPLostHostUI"},  // 139
    {ShellHandler::kOnline, 23, true, "FriendsListUI"},  // 140
    {ShellHandler::kNoInput, 0, true, nullptr},  // 141
    {ShellHandler::kOnline, 2, true, "FriendsActionUI"},  // 142
    {ShellHandler::kOnline, 2, true, "FriendsRemoveConfirmUI"},  // 143
    {ShellHandler::kOnline, 2, true, "FriendsBlockConfirmUI"},  // 144
    {ShellHandler::kMultiplayer, 9, false, "MPMatchExitConfirmationUI"},  // 145
    {ShellHandler::kOnline, 2, true, "ConsoleCrossGameInviteDiskWarningUI"},  // 146
    {ShellHandler::kBackOnly, 7, true, "ConsoleCrossGameInviteDiskInsertMsgUI"},  // 147
    {ShellHandler::kOnline, 24, false, "RecentPlayersListUI"},  // 148
    {ShellHandler::kOnline, 2, false, "RecentPlayersActionUI"},  // 149
    {ShellHandler::kOnline, 0, true, "RecentPlayersFeedbackUI"},  // 150
    {ShellHandler::kOnline, 0, true, "RPFeedbackConfirmationUI"},  // 151
    {ShellHandler::kConfirm, 0, true, nullptr},  // 152
    {ShellHandler::kNoInput, 0, true, "ConsoleMessageReceivingUI"},  // 153
    {ShellHandler::kConfirm, 0, true, "ConsoleMessageReceivingFailedUI"},  // 154
    {ShellHandler::kOnline, 0, true, "FRPVoiceMsgRecordingUI"},  // 155
    {ShellHandler::kOnline, 15, true, nullptr},  // 156
    {ShellHandler::kOnline, 2, true, "FRPVoiceMsgRecordingUI"},  // 157
    {ShellHandler::kNoInput, 0, true, "ConsoleMessageSendingUI"},  // 158
    {ShellHandler::kConfirm, 0, true, "ConsoleMessageSendingFailedUI"},  // 159
    {ShellHandler::kOnline, 2, true, "FRPAttachMsgUI"},  // 160
    {ShellHandler::kOnline, 2, true, "FRPVoiceMsgRecorderUI"},  // 161
    {ShellHandler::kOnline, 2, true, "FRPVoiceMessagePostRecordingUI"},  // 162
    {ShellHandler::kOnline, 2, true, "FRPVoiceMsgReplayerUI"},  // 163
    {ShellHandler::kOnline, 2, true, "FRPVoiceMsgPlayerUI"},  // 164
    {ShellHandler::kOnline, 2, true, "MessageFeedback"},  // 165
    {ShellHandler::kOnline, 2, true, "RPFeedbackConfirmationUI"},  // 166
    {ShellHandler::kNoInput, 0, true, nullptr},  // 167
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 168
    {ShellHandler::kStartUp, 0, true, "ConsoleStartMenuUI"},  // 169
    {ShellHandler::kStartUp, 0, true, "ConsoleStartMenuUI"},  // 170
    {ShellHandler::kStartUp, 0, true, "MovieUI"},  // 171
    {ShellHandler::kNoInput, 0, true, "ConsoleSilentLoginUI"},  // 172
    {ShellHandler::kNoInput, 0, true, "ConsoleSilentLoginUI"},  // 173
    {ShellHandler::kControllerLost, 0, true, "ConsoleControllerLostUI"},  // 174
    {ShellHandler::kStartUp, 0, true, nullptr},  // 175
    {ShellHandler::kStartUp, 0, true, "ConsoleDuplicateSignInUI"},  // 176
    {ShellHandler::kStartUp, 0, true, nullptr},  // 177
    {ShellHandler::kStartUp, 3, true, "ConsoleCrossGameInviteMsgUI"},  // 178
    {ShellHandler::kStartUp, 0, true, nullptr},  // 179
    {ShellHandler::kStartUp, 2, true, "ConsoleDiskspaceWarningUI"},  // 180
    {ShellHandler::kStartUp, 3, true, "StartUpSpaceWarningUI"},  // 181
    {ShellHandler::kConfirm, 3, false, "DownloadedLevelCorruptUI"},  // 182
    {ShellHandler::kConfirm, 3, false, "DownloadedLevelMissingUI"},  // 183
    {ShellHandler::kNoInput, 0, false, "DownloadedLevelVerifyingUI"},  // 184
    {ShellHandler::kStartUp, 0, false, nullptr},  // 185
    {ShellHandler::kConfirm, 3, false, "DownloadedCamFileCorruptUI"},  // 186
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 187
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 188
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 189
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 190
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 191
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 192
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 193
    {ShellHandler::kAnyButton, 6, false, "NOUI"},  // 194
    {ShellHandler::kMultiplayer, 9, false, "LeaderBoardsCampaignSelectionUI"},  // 195
    {ShellHandler::kMultiplayer, 21, false, "LeaderBoardsDisplayListUI"},  // 196
    {ShellHandler::kBackOrFriends, 14, false, "LeaderBoardsPlayerInfoUI"},  // 197
    {ShellHandler::kMultiplayer, 9, false, "LeaderBoardsFilterUI"},  // 198
    {ShellHandler::kUnassigned, 0, false, nullptr},  // 199
}};
