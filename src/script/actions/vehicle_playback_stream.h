#pragma once
// CVehPlaybackStream ("[CVehPlaybackStreamDescriptor]"): the vehicle replays
// a recorded drive (a ".stream" file of the level's data); when the
// recording ends the vehicle may go to another script, and a manual trigger
// is set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/npc/behaviour/behavior_vehicle.h"

class CVehPlaybackStream final : public CBehaviorVehicle {
 public:
  static const uint32_t kOnFinishCallback;
  static constexpr size_t kStreamNameCapacity = 148;

  const char* GetClassName() const override { return "CVehPlaybackStream"; }
  // "PlaybackStream", "ChangeAtEnd", "NewScript", "Manual", "EngineSound",
  // "Invincible" after the vehicle keys.
  void ReadParam(const char* key, const char* value) override;
  // Starts the recording and waits for it to end.
  void Activate(bool on) override;
  // The stream's condition, held under the finish's NOT.
  std::vector<CTrigger*> HeldConditions() override { return {&stream_trigger_}; }
  // The vehicle went down: the end runs at once, then the vehicle is let go.
  bool OnDownCallback() override;
  std::string DescribeState() const override;

  // The end of the recording: the hand-over when asked, the manual trigger
  // set, the vehicle vulnerable again. False.
  bool OnFinish();

  // A stream name as the level's data may give it: relative to the data
  // root, no "..", no drive name or absolute path, and room for ".stream"
  // (appended when the text holds none). False (the name unchanged) for a
  // name refused.
  static bool AcceptStreamName(const char* text, char (&name)[kStreamNameCapacity]);
  const char* StreamName() const { return stream_; }
  bool ChangeAtEnd() const { return change_at_end_ != 0; }
  bool EngineSound() const { return engine_sound_ != 0; }
  bool Invincible() const { return invincible_ != 0; }

 private:
  void StartRecording();
  void SetInvulnerable(bool on) const;

  char stream_[kStreamNameCapacity] = "none";
  CTrigger stream_trigger_;
  uint8_t change_at_end_ = 0;
  uint32_t new_script_ = 0;
  uint32_t manual_ = 0;
  uint8_t engine_sound_ = 1;
  uint8_t invincible_ = 0;
};
