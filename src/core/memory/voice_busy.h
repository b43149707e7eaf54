#pragma once
// The voice-busy flag of the voice chat. The voice chat sets it just before it
// starts a controller port's voice session through the platform voice library,
// clears it again when the start fails, keeps it set while the session runs,
// and clears it before the platform calls that tear a stopped session down.
// The platform allocation hooks read it (from the voice engine's threads too).

void SetVoiceBusy(bool busy);
bool IsVoiceBusy();
