#pragma once
// The message screens' callbacks: the list of received messages (one line
// per summary, 32 at most), the summary the player types for a message to
// send, the progress marker of a voice message being recorded or replayed,
// and the texts of the invitations that involve another title (the
// invitation that started this game, another disc needed to join or
// accept). The page handlers (online_screens.cpp) read the pad on these
// screens; the UI manager moves between them.
#include <cstdint>

class CUIWidget;

inline constexpr uint32_t kMessageRows = 32;
// The line of one summary: 64 characters with the terminator.
inline constexpr uint32_t kMessageLineCapacity = 64;
inline constexpr uint32_t kTitleNameCapacity = 41;

// The marker's place for a fraction of 0 to 1: 15 + 98 x fraction.
float VoiceMarkerX(float fraction);
// The fraction the recording and replaying screens show: while the UI
// manager's voice timer runs (the screens that record or play a message),
// its elapsed fraction; else the UI manager's stored progress.
float VoiceProgressFraction();
// "CrossGameWarning"'s heading key for the front end's state, the session
// mode and whether this console hosts the session.
const char* CrossGameWarningKey(bool front_end, uint32_t session_mode, bool hosting);
// The title name the warning found for the current friend (empty when the
// friend is offline).
const char16_t* CrossGameTitleName();

void ConsoleMessageListUpdate(uint32_t, CUIWidget*, bool, uint32_t count);
void ConsoleMsgSummaryUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void OnlineMessageSend();
void VoiceRecorderSliderUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void VoiceRecordingSliderUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void VoiceReplayerSliderUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void ConsoleCrossGameInviteMsgUpdate(uint32_t, CUIWidget*, bool, uint32_t count);
void ConsoleCrossInviteDiskWarningUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count);
void ConsoleCrossInviteInsertMsgUpdate(uint32_t, CUIWidget*, bool, uint32_t count);
bool ConsoleMessageVisible(uint32_t, CUIWidget* row);
