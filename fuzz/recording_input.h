#pragma once
// The replay reader as the recording fuzz targets feed it: a stored
// recording whose header is checked, then the generators' state and the
// frame records that follow.
#include <cstddef>
#include <cstdint>

#include "app/game_status.h"
#include "app/recording.h"
#include "foundation/profile/save_store.h"

// Runs one input through the reader (the target's body).
inline int FeedRecording(const uint8_t* data, size_t size) {
  if (size > CGameStatus::kReplayBufferBytes) return 0;
  if (size >= kRecordingHeaderBytes) {
    RecordingHeader header;
    header.Decode(data);
    header.IsValid();
  }
  CProfileSaveStore::Replay replay;
  replay.name = u"fuzz";
  replay.bytes.assign(data, data + size);
  CProfileSaveStore& store = CProfileSaveStore::Get();
  store.Clear();
  store.PutReplay(replay);
  CGameStatus& status = CGameStatus::Get();
  status.Reset();
  if (status.OpenPlayback(u"fuzz") && status.ReadPlaybackHeader()) {
    for (int frame = 0; frame < 64 && status.HasPlayback(); ++frame) {
      status.Update();
      status.EndFrame();
    }
  }
  status.Reset();
  store.Clear();
  return 0;
}
