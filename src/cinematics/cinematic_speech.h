#pragma once
// The speech of a cinematic's command table: a line said by an actor on its
// own voice, a radio report played on the two-dimensional voice source with
// a subtitle naming its speaker, a line said into the radio (radio pose,
// line, listening pose), and a line said while an animation plays.
#include <cstddef>
#include <cstdint>

class CCinematicTrack;
class CHuman;

// The longest line a command speaks (the terminating 0 included).
inline constexpr size_t kCinematicLineSize = 64;

// Starts the command's line; false when it cannot be started.
bool StartCommandSpeech(CCinematicTrack& track);
// Plays a radio report: its cue on the two-dimensional voice source and
// its subtitle. `line` (kCinematicLineSize characters) is changed in place.
void PlayCinematicLine(CCinematicTrack& track, char* line);
// The radio pose an actor in that idle pose takes (a missing character
// kneels).
int32_t RadioPoseFor(const CHuman* human);
// Kind 11's start (radio pose, or the line at once).
void StartRadioTalk(CCinematicTrack& track);
// Kind 12's start; false when the start was deferred.
bool StartAnimatedSpeech(CCinematicTrack& track);
// The per-update end test of kinds 1, 11 and 12.
void UpdateCommandSpeech(CCinematicTrack& track, float dt);
// The actor's speech channel holds or plays a line.
bool SpeechChannelBusy(const CCinematicTrack& track);
// `line` with its first '*' replaced by `voice` (each step bounded by the
// line's size).
void ReplaceVoiceMark(char* line, const char* voice);

// Shared steps of the command kinds (cinematic_commands.cpp).
bool CinematicSoldierBusy(const CCinematicTrack& track);
// The front of the character's animation queue is an idle, a loop or a
// cinematic hold (or the queue is empty).
bool AnimationSettled(const CHuman* human);
bool CinematicAnimationSwitch();
void PrepareSoldierForCommand(CCinematicTrack& track);
bool PlayCommandAnimation(CCinematicTrack& track, uint32_t clip, float number, bool immediate);
