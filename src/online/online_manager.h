#pragma once
// The online-services manager as the interface uses it: the sign-in state,
// the per-frame step, the leaderboard and statistics requests, the match
// creation and search, presence flags and the download percentage; and the
// voice chat's frame step and output routing.
//
// The online service is not built yet: the manager never signs in (sign-in
// state 0), so every screen that needs the service reports that it cannot
// go on, and nothing it would start is started.
#include <cstdint>

// A user of the online service: four words.
struct OnlineUser {
  uint32_t words[4] = {0, 0, 0, 0};
};

class COnlineManager {
 public:
  // Sign-in states: 0 idle, 3 signed in.
  static constexpr uint32_t kSignInIdle = 0;
  static constexpr uint32_t kSignedIn = 3;

  static COnlineManager& Get();

  bool IsSignedIn() const { return sign_in_state == kSignedIn; }
  bool IsIdle() const { return sign_in_state == kSignInIdle; }
  // The per-frame step of the running online tasks.
  void Step();
  void StopTasks();
  void EndSession();
  void StartLeaderboardRequest();
  bool IsLeaderboardRequestRunning() const { return false; }
  void StartStatisticsUpload();
  bool IsStatisticsUploadRunning() const { return false; }
  // Joins the match the player chose (its record in the UI manager).
  void JoinChosenMatch();
  // Publishes a presence flag of the signed-in player.
  void SetPresenceFlag(uint32_t flag, bool on);
  uint32_t PresenceFlags() const { return presence_flags; }
  // The download in progress, in percent.
  uint32_t DownloadPercent() const { return 0; }

  uint32_t sign_in_state = kSignInIdle;
  uint32_t presence_flags = 0;
  // Set when the title was started by accepting a game invitation.
  bool launched_by_invitation = false;

 private:
  COnlineManager() = default;
};

class CVoiceChat {
 public:
  // The per-frame voice step.
  static void Update();
  // Routes voice output through the speakers or not.
  static void ApplyOutputRouting(bool through_speakers);
  static bool ThroughSpeakers() { return through_speakers_; }

 private:
  static inline bool through_speakers_ = false;
};
