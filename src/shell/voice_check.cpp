// The UI manager's voice check of the voice-message screens.
#include "online/voice_chat.h"
#include "shell/online_screen_stand_ins.h"

bool UIVoiceCheck() { return CVoiceChat::Get().CanRecordVoiceMessage(); }
