#pragma once
// Voice chat of the signed-in player and voice messages. Built so far: the
// output routing; no communicator is ever found, so voice never starts
// (the frame step says once at --verbose that it stands in).
#include <cstdint>

#include "online/online_types.h"

class CVoiceChat {
 public:
  // The per-frame voice step.
  static void Update();
  // Starts voice for the signed-in user; true when it runs or is not needed.
  static bool Start();
  static void Stop();
  // A communicator is plugged into the signed-in user's port.
  static bool HasCommunicator() { return false; }
  static bool IsLocalVoiceBlocked() { return false; }
  // Routes voice output through the speakers or not.
  static void ApplyOutputRouting(bool through_speakers);
  static bool ThroughSpeakers() { return through_speakers_; }
  // Mutes or unmutes the talkers of the session's slots that hold `user`.
  static void MuteTalkersOf(const OnlineUser& user, bool muted);

 private:
  static inline bool through_speakers_ = false;
};

// Voice messages attached to messages: none are recorded or played yet.
class CVoiceMessage {
 public:
  static bool IsRecording() { return false; }
  static bool IsPlaying() { return false; }
  // One step of the voice library's processing.
  static void ProcessStep() {}
  static void Stop();
};
