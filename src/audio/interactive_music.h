#pragma once
// The level's music: an action track whose layers follow the engine's global
// variable 0 (the fighting's intensity on 0..10000) and an ambient track that
// plays while things are calm, rests between its plays and fades out when the
// fighting starts. A piece "NAME" is the two cues "NAME_act" and "NAME_amb";
// a piece "bank::NAME" also streams the wave bank "NAME-DVD".
//
// The intensity is the accumulator of the voice-over event
// "InteractiveMusic_Intensity" as a share of its threshold.
#include <cstdint>

class CSoundHandle;

class CInteractiveMusic {
 public:
  static CInteractiveMusic& Get();

  // Selects the level's piece; refused while a track plays.
  bool SetMusic(const char* name);
  // An "IMU2" record: the piece's name as text at its start.
  bool SetMusic(const uint8_t* record, uint32_t length);
  // Starts the tracks; a hash other than 0 replaces the action cue.
  bool Start(uint32_t cue_hash);
  // Stops both tracks at once.
  void Stop();
  // The mission script's hand on the music: a cue other than 0 plays (no
  // change while that cue plays), 0 stops both tracks; either way the
  // level's own start after its first seconds is no longer waited for.
  void PlayCue(uint32_t cue_hash);
  // The intensity bounds on 0..10000 (values outside are clamped); a change
  // is logged.
  void SetIntensityLimits(int32_t maximum_level, int32_t minimum_level);
  // The cue the action track plays or will play; 0 for none.
  uint32_t CurrentCue() const { return action_cue; }
  // Once per game frame with the game clock's step.
  bool Update(float step_seconds);
  // Update with the platform's available memory in bytes.
  bool Update(float step_seconds, uint64_t available_memory);
  // Puts every field back to its value at construction.
  void ResetState();

  static constexpr float kAutoStartSeconds = 5.0f;
  static constexpr int32_t kCalmBelow = 2500;
  static constexpr int32_t kSendStep = 100;
  static constexpr uint64_t kLowMemory = 524288;
  static constexpr uint64_t kVeryLowMemory = 262144;
  static constexpr int kMusicCategory = 1;
  static constexpr int kBankNameRoom = 32;

  // Steps 7 to 10 of the update with the intensity event's accumulator and
  // threshold: the level, clamped to the bounds, steers the ambient track
  // and is sent to the engine's global variable 0 on changes of 100 or more.
  void FollowIntensity(float step_seconds, float accumulator, float threshold, bool low_memory);

  uint32_t music_hash = 0;
  uint32_t action_cue = 0;
  uint32_t ambient_cue = 0;
  CSoundHandle* action = nullptr;
  CSoundHandle* ambient = nullptr;
  float start_timer = 0.0f;
  float hold_off = 0.0f;
  float fader = 1.0f;
  int32_t last_sent = -100;
  int32_t maximum = 10000;
  int32_t minimum = 0;
  uint8_t playing = 0;
  uint8_t muted = 0;
  uint8_t start_pending = 1;

 private:
  CInteractiveMusic() = default;
};

// The level of the music's intensity event: its accumulator and threshold.
// False when the voice-over tables hold no such event.
struct VOEventLevel {
  float accumulator = 0.0f;
  float threshold = 0.0f;
};
bool FindVOEventLevel(uint32_t event_hash, VOEventLevel* out);
