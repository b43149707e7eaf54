#pragma once
// The hint test: whether a scripted hint is pending and may be shown now.

// True when a scripted hint waits and may show: single player, no recording
// playing, no cinematic running or queued and no scripted lock unless the
// hint overrides them, and at difficulty 2 only when the level allows hints.
bool ScriptHintMayShow();
