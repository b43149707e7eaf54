#include "app/game_status.h"

#include "app/cheat_codes.h"
#include "app/profile/campaign_list.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/bit_stream.h"
#include "core/time/clock.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "ui/ui_manager.h"

#include <new>

uint8_t ReplayMode = 0;

namespace {
void DestroyBuffer(CBitBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->~CBitBuffer();
  MemFree(buffer);
  buffer = nullptr;
}

// Snapshot passes of the status: pass 4 writes values, pass 5 reads them.
constexpr int kPassWriteValues = 4;
constexpr int kPassReadValues = 5;
}  // namespace

CGameStatus::CGameStatus() { Init(); }

CGameStatus::~CGameStatus() { DeleteBuffers(); }

CGameStatus& CGameStatus::Get() {
  static CGameStatus status;
  return status;
}

void CGameStatus::Init() {
  recording_name.Clear();
  fixed_frame_rate = -1.0f;
  last_step = 0;
  previous_step = 33;
  end_time = 0;
  start_time = 0;
  skip_period = 1;
  seek_time = 0;
  skip_countdown = 0;
  skip_present_once = 0;
  byte_a = 0;
  header_read = 0;
  byte_b = 0;
  session_pause = 0;
  user_pause = 0;
  user_pause_request = 0;
  in_frame = 0;
  replay_byte = 0;
  byte_c = 1;
  take_over_request = 0;
  finish_request = 0;
  frame_counter = 0;
  sync_accumulator = 0;
  level_words[0] = level_words[1] = 0;
}

void CGameStatus::DeleteBuffers() {
  DestroyBuffer(playback_buffer);
  DestroyBuffer(record_buffer);
}

bool CGameStatus::OpenPlayback(const char16_t* name) {
  // A restart of the game state during a playback opens the recording
  // again: it plays from its start, with its frame count, clocks, speed and
  // pause as a first start has them (the buffer left open would be read
  // from where the playback stood).
  if (playback_buffer != nullptr) Reset();
  playback_buffer = new (MemAlloc(sizeof(CBitBuffer))) CBitBuffer(kReplayBufferBytes);
  const bool read = SaveStore().ReadReplay(name, *playback_buffer);
  if (!read) DestroyBuffer(playback_buffer);
  else playback_buffer->SetPosition(0);
  return read;
}

void CGameStatus::Reset() {
  DeleteBuffers();
  Init();
  CClock::GetGameClock().SetPaused(false);
}

void CGameStatus::SyncClockPause() { CClock::GetGameClock().SetPaused(Paused()); }

void CGameStatus::SetSessionPause(bool paused) {
  session_pause = paused ? 1 : 0;
  SyncClockPause();
}

bool CGameStatus::IsRunning() const { return playback_buffer == nullptr || !Paused(); }

bool CGameStatus::CanRestart() const {
  if (CCampaignList::Get().IsCurrentCampaignFlagged()) return false;
  const CProfileManager* profiles = CProfileManager::Get();
  if (profiles != nullptr && profiles->CanRestartLevel()) return true;
  // The cheat manager itself never reports cheats in the networked game types.
  return CCheatCodeManager::Get().IsCheatActive(kCheatRestart);
}

void CGameStatus::StepByRate() {
  CClock& clock = CClock::GetGameClock();
  // A rate of exactly 0 would divide by zero; it counts as no fixed rate.
  if (fixed_frame_rate > 0.0f)
    clock.Step(static_cast<uint32_t>(1000.0f / fixed_frame_rate));
  else if (fixed_step_run)
    clock.Step(kFixedGameStepMs);
  else
    clock.Elapsed();
}

void CGameStatus::Update() {
  CClock& clock = CClock::GetGameClock();
  if (user_pause_request != user_pause) {
    user_pause = user_pause_request;
    SyncClockPause();
  }
  if (finish_request) {
    FinishRecording(false);
    finish_request = 0;
  }
  if (take_over_request) {
    TakeOver(true);
    take_over_request = 0;
  }

  if (seek_time != 0) {
    if (clock.GetTotal() < seek_time) {
      skip_countdown = 1;
    } else {
      skip_countdown = 0;
      seek_time = 0;
    }
  } else if (--skip_countdown < 0) {
    skip_countdown = skip_period - 1;
  }

  in_frame = 1;

  if (playback_buffer != nullptr && PlaybackStep()) return;
  if (record_buffer != nullptr && RecordStep()) return;
  if (IsMultiplayerGame()) {
    clock.Step(kMultiplayerStepMs);
    return;
  }
  StepByRate();
}

void CGameStatus::EndFrame() {
  previous_step = last_step;
  in_frame = 0;
  if (!Paused()) ++frame_counter;
}

void CGameStatus::Serialize(CBitStream& stream, int pass) {
  CClock& clock = CClock::GetGameClock();
  if (pass == kPassWriteValues) {
    stream.WriteBits(last_step, 32);
    stream.WriteBits(previous_step, 32);
    stream.WriteBits(frame_counter, 32);
    stream.WriteBits(clock.GetTotal(), 32);
    stream.WriteBits(clock.GetLastStep(), 8);
  } else if (pass == kPassReadValues) {
    last_step = stream.ReadBits(32);
    previous_step = stream.ReadBits(32);
    frame_counter = stream.ReadBits(32);
    const uint32_t total = stream.ReadBits(32);
    const uint32_t step = stream.ReadBits(8);
    // The clock must end on the saved total and step even when it is paused
    // now, so the pause is lifted for the one restoring step.
    const bool paused = clock.IsPaused();
    clock.SetPaused(false);
    clock.Init(total - step);
    clock.Step(step);
    clock.SetPaused(paused);
  }
}
