#pragma once
// The game status: how far the game clock advances in each frame (recorded
// steps in a replay, 33 ms in a multiplayer game, else real time or a fixed
// rate), the session's and the player's pause, the frame counter, the
// replay fast-forward state and the record and playback buffers.
#include <cstdint>

#include "core/text/fixed_wstring.h"

class CBitBuffer;
class CBitStream;

// 1 while a replay is being watched.
extern uint8_t ReplayMode;

class CGameStatus {
 public:
  // The fixed game step: every multiplayer frame, and every frame of a run
  // without pacing.
  static constexpr uint32_t kFixedGameStepMs = 33;
  static constexpr uint32_t kMultiplayerStepMs = kFixedGameStepMs;
  static constexpr size_t kReplayBufferBytes = 64 * 1024;

  // Built on first use with every field at its reset value.
  static CGameStatus& Get();
  ~CGameStatus();
  CGameStatus(const CGameStatus&) = delete;
  CGameStatus& operator=(const CGameStatus&) = delete;

  // Sets every field to its reset value; the buffers are not touched.
  void Init();
  // Deletes both buffers, Init, and clears the game clock's paused flag.
  void Reset();
  // Once per "Game" Update, right before the game frame.
  void Update();
  // End of a game frame: previous step = last step, the in-frame flag
  // cleared, and the frame counter raised unless paused.
  void EndFrame();
  // Sets the session pause and the game clock's paused flag.
  void SetSessionPause(bool paused);
  // True without a playback buffer, or when neither pause flag is set.
  bool IsRunning() const;
  // Whether a replay that reaches its end goes on live.
  bool CanRestart() const;
  // Steps the game clock by the fixed rate when one is set, else by the
  // fixed game step in a run without pacing, else by the real time since its
  // last step.
  void StepByRate();
  // Snapshot share: pass 4 writes, pass 5 reads the steps, the frame counter
  // and the game clock.
  void Serialize(CBitStream& stream, int pass);

  // The recording machinery (app/recording.cpp). Each returns true when it
  // stepped the game clock (PlaybackStep, RecordStep) or when it succeeded.
  bool PlaybackStep();
  bool RecordStep();
  bool TakeOver(bool now);
  bool FinishRecording(bool later);
  // Creates the record buffer: a fresh recording (header and the generators'
  // state) without a playback, else the played part taken over. False when a
  // record buffer exists or the played part does not fit.
  bool StartRecording();
  // Ends a replay: both buffers go, the replay mode ends.
  void StopPlayback();
  // Reads and checks the playback's header; a damaged one drops the playback.
  bool ReadPlaybackHeader();
  // False for a name of more than 31 characters; otherwise takes the name
  // and finishes the recording (now, or at the next Update with `later`).
  bool SaveRecordingAs(const char16_t* name, bool later);
  // Creates the playback buffer and reads the current profile's recording of
  // that name into it; false when a playback buffer already exists or the
  // read fails (the buffer is then deleted again).
  bool OpenPlayback(const char16_t* name);
  // Deletes the playback and the record buffer.
  void DeleteBuffers();

  bool Paused() const { return user_pause != 0 || session_pause != 0; }
  bool HasPlayback() const { return playback_buffer != nullptr; }
  bool HasRecord() const { return record_buffer != nullptr; }

  CBitBuffer* record_buffer = nullptr;
  CBitBuffer* playback_buffer = nullptr;
  CFixedWString<64> recording_name;
  float fixed_frame_rate = -1.0f;
  uint32_t last_step = 0;
  uint32_t previous_step = 33;
  uint32_t end_time = 0;
  uint32_t start_time = 0;
  int32_t skip_period = 1;
  uint32_t seek_time = 0;
  int32_t skip_countdown = 0;
  uint8_t skip_present_once = 0;
  uint8_t byte_a = 0;
  uint8_t header_read = 0;
  uint8_t byte_b = 0;
  uint8_t session_pause = 0;
  uint8_t user_pause = 0;
  uint8_t user_pause_request = 0;
  uint8_t in_frame = 0;
  uint8_t replay_byte = 0;
  uint8_t byte_c = 1;
  uint8_t take_over_request = 0;
  uint8_t finish_request = 0;
  uint32_t frame_counter = 0;
  uint32_t sync_accumulator = 0;
  uint32_t level_words[2] = {0, 0};
  // Set once for the whole run (Init keeps it): the game clock advances by
  // the fixed game step, so an unpaced run gives the same frames on every
  // machine.
  uint8_t fixed_step_run = 0;

 private:
  CGameStatus();
  void SyncClockPause();
};
