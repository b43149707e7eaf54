/*
 * Records a running level as a stream of clock steps and plays it back by feeding the same steps
 * to the game clock. StartRecording writes a sealed header and the random generators' state,
 * RecordStep then adds one record for each unpaused frame, and FinishRecording patches the header
 * and stores a closed copy. For a replay, ReadPlaybackHeader must run before the first
 * PlaybackStep, since it moves the stream past the header and restores the random state.
 * RecordStep and PlaybackStep must mirror each other bit for bit. CGameStatus holds the record and
 * playback buffers, and a take-over turns the played part of one into the other.
 */
#include "app/recording.h"

#include <cstring>
#include <new>
#include <string>

#include "ai/ai_services.h"
#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "foundation/profile/save_store.h"
#include "hud/hud_services.h"
#include "net/slot_table.h"
#include "physics/physics_manager.h"
#include "rules/rules_services.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "ui/state_sync_checksums.h"
#include "ui/ui_manager.h"
#include "world/world_services.h"

namespace {

constexpr size_t kOffsetMagic = 0;
constexpr size_t kOffsetVersion = 2;
constexpr size_t kOffsetChecksum = 4;
constexpr size_t kOffsetLevel = 8;
constexpr size_t kOffsetStart = 12;
constexpr size_t kOffsetEnd = 16;
constexpr size_t kOffsetFlags = 20;
constexpr size_t kOffsetBlock = 21;
constexpr size_t kOffsetSlots = kOffsetBlock + kRecordingBlockBytes;     // 277
constexpr size_t kOffsetPadding = kOffsetSlots + kRecordingSlotTableBytes;  // 1157
static_assert(kOffsetPadding + 3 == kRecordingHeaderBytes, "the header is 1160 bytes");
// The checksum starts after the magic, the version and its own field, so sealing a header again
// does not depend on the old checksum.
constexpr size_t kChecksumFrom = 8;

// Stays set after a replay ends; WatchingNetworkMatchRecording therefore tests ReplayMode as well.
// A refused header resets it to an empty one.
RecordingHeader g_playback_header;

// Bytes are placed by shifting, so the stored form is little-endian whatever the host's byte
// order.
void PutU16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }
uint32_t GetU32(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// The buffer is constructed in memory from MemAlloc, so it must be released through
// RecordingDestroyBuffer and not with delete.
CBitBuffer* NewReplayBuffer() {
  return new (MemAlloc(sizeof(CBitBuffer))) CBitBuffer(CGameStatus::kReplayBufferBytes);
}
// Takes the pointer by reference and nulls it, so a second call does nothing and the null tests on
// the two buffers stay reliable.
void RecordingDestroyBuffer(CBitBuffer*& buffer) {
  if (buffer == nullptr) return;
  buffer->~CBitBuffer();
  MemFree(buffer);
  buffer = nullptr;
}

bool CurrentCampaignFlagged() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

// The replay controls learn that the replay has ended without a take-over.
void NoteReplayEndedWithoutTakeOver() {
  CReplayManager& controls = CReplayManager::Get();
  controls.ended_flags[0] = 1;
  controls.ended_flags[1] = 1;
  controls.ended_flags[2] = 0;
}

// The state providers behind a sync record, for the log: a replay that
// goes out of sync shows which of them differ from the recording's run.
void LogSyncProviders(const char* what, uint32_t time) {
  const StateSyncValues values = ComputeStateSyncValues();
  LOG_DEBUG(logcat::kApp, "%s at game time %u: random %08X, physics %08X, scripts %08X, projectiles %08X, ai %08X",
            what, time, values.random, values.physics, values.scripts, values.projectiles, values.ai);
}

// Eight words of 32 bits, 256 in all. ReadRandomState must read them in the same order, and
// ReadPlaybackHeader counts on this size in its length test.
void WriteRandomState(CBitStream& stream) {
  for (uint32_t word : CGameRandom::Get().GetRecordingWords()) stream.WriteBits(word, 32);
}
void ReadRandomState(CBitStream& stream) {
  CGameRandom::RecordingWords words{};
  for (uint32_t& word : words) word = stream.ReadBits(32);
  CGameRandom::Get().SetRecordingWords(words);
}

// Whole bytes of a bit position, rounded up.
uint32_t BytesFor(uint32_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Stores the recording up to its current (byte-aligned) position in the
// current profile's replays under the status's recording name.
void SaveRecordingAsReplay(const CGameStatus& status, const RecordingHeader& header) {
  const CBitBuffer& buffer = *status.record_buffer;
  if (!SaveStore().SaveReplay(status.recording_name.Text(), header.level_id, CSideRelations::Get().difficulty,
                              buffer.Data(), BytesFor(buffer.GetPosition())))
    LOG_WARN(logcat::kApp, "the replay could not be stored");
  ReplayNoticeTimerMs = kReplayNoticeMs;
}

}  // namespace

uint32_t RecordingChecksum(const uint8_t* bytes, size_t count) { return CrcBuffer(0, count, bytes); }

// The checksum is still 0 afterwards, so Seal has to follow once the fields are filled in.
void RecordingHeader::Init() {
  *this = RecordingHeader{};
  magic = kRecordingMagic;
  version = kRecordingVersion;
}

void RecordingHeader::Clear() {
  // Magic, version, checksum and padding keep their values. The checksum no longer covers the new
  // contents until Seal is called.
  level_id = start_time = end_time = 0;
  std::memset(block, 0, sizeof block);
  std::memset(slot_table, 0, sizeof slot_table);
  flags = static_cast<uint8_t>(flags & ~(kRecordingHasPlayerRecord | kRecordingHasSessionBlock));
}

// Needs room for 1160 bytes at the output. The checksum field is written as it stands, so a
// changed header must be sealed first.
void RecordingHeader::Encode(uint8_t* out) const {
  PutU16(out + kOffsetMagic, magic);
  PutU16(out + kOffsetVersion, version);
  PutU32(out + kOffsetChecksum, checksum);
  PutU32(out + kOffsetLevel, level_id);
  PutU32(out + kOffsetStart, start_time);
  PutU32(out + kOffsetEnd, end_time);
  out[kOffsetFlags] = flags;
  std::memcpy(out + kOffsetBlock, block, sizeof block);
  std::memcpy(out + kOffsetSlots, slot_table, sizeof slot_table);
  std::memcpy(out + kOffsetPadding, padding, sizeof padding);
}

void RecordingHeader::Decode(const uint8_t* in) {
  magic = GetU16(in + kOffsetMagic);
  version = GetU16(in + kOffsetVersion);
  checksum = GetU32(in + kOffsetChecksum);
  level_id = GetU32(in + kOffsetLevel);
  start_time = GetU32(in + kOffsetStart);
  end_time = GetU32(in + kOffsetEnd);
  flags = in[kOffsetFlags];
  std::memcpy(block, in + kOffsetBlock, sizeof block);
  std::memcpy(slot_table, in + kOffsetSlots, sizeof slot_table);
  std::memcpy(padding, in + kOffsetPadding, sizeof padding);
}

// Works on an encoded copy, so the sum covers the stored byte form and the header itself is not
// changed.
uint32_t RecordingHeader::ComputeChecksum() const {
  uint8_t bytes[kRecordingHeaderBytes];
  Encode(bytes);
  return RecordingChecksum(bytes + kChecksumFrom, kRecordingHeaderBytes - kChecksumFrom);
}

void RecordingHeader::Seal() { checksum = ComputeChecksum(); }

bool RecordingHeader::IsValid() const {
  return magic == kRecordingMagic && version == kRecordingVersion && checksum == ComputeChecksum();
}

void RecordingHeader::SetPlayerRecord(const uint8_t* record) { SetPlayerRecord(record, CurrentCampaignFlagged()); }

// The player record and the session block share the same bytes, so setting one overwrites the
// start of the other. Null only clears the bit and leaves the bytes in place.
void RecordingHeader::SetPlayerRecord(const uint8_t* record, bool flagged_campaign) {
  if (record == nullptr) {
    flags = static_cast<uint8_t>(flags & ~kRecordingHasPlayerRecord);
    return;
  }
  flags |= kRecordingHasPlayerRecord;
  // The rest of the 256-byte block keeps its old contents, 64 bytes for a 192-byte record, and the
  // checksum covers those too.
  std::memcpy(block, record, flagged_campaign ? kRecordingFlaggedPlayerRecordBytes : kRecordingPlayerRecordBytes);
}

void RecordingHeader::SetSessionBlock(const uint8_t* session) {
  if (session == nullptr) {
    flags = static_cast<uint8_t>(flags & ~kRecordingHasSessionBlock);
    return;
  }
  flags |= kRecordingHasSessionBlock;
  std::memcpy(block, session, kRecordingSessionBlockBytes);
}

// The pointer leads into this header, so it is valid only as long as the header lives.
const uint8_t* RecordingHeader::GetPlayerRecord() const {
  return (flags & kRecordingHasPlayerRecord) != 0 ? block : nullptr;
}
const uint8_t* RecordingHeader::GetSessionBlock() const {
  return (flags & kRecordingHasSessionBlock) != 0 ? block : nullptr;
}

// Unlike the two block setters, null changes nothing here, as no flag bit tells whether a table is
// present.
void RecordingHeader::SetSlotTable(const uint8_t* table) {
  if (table != nullptr) std::memcpy(slot_table, table, sizeof slot_table);
}

void RecordingHeader::Write(CBitStream& stream) const {
  uint8_t bytes[kRecordingHeaderBytes];
  Encode(bytes);
  for (uint8_t byte : bytes) stream.WriteBits(byte, 8);
}

// Replaces every field without checking anything: the caller makes sure 9280 bits are left and
// then asks IsValid.
void RecordingHeader::Read(CBitStream& stream) {
  uint8_t bytes[kRecordingHeaderBytes];
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(stream.ReadBits(8));
  Decode(bytes);
}

uint32_t ComputeRecordingSyncValue() { return ComputeCombinedStateChecksum(); }

const RecordingHeader& GetPlaybackHeader() { return g_playback_header; }

bool WatchingNetworkMatchRecording() {
  return ReplayMode != 0 && SlotTableImagePlayers(g_playback_header.slot_table, sizeof g_playback_header.slot_table) > 0;
}

// Returns false, with both buffers as they were, when a recording already runs or the played part
// does not fit.
bool CGameStatus::StartRecording() {
  if (record_buffer != nullptr) return false;
  if (playback_buffer != nullptr) {
    // Taking over: the played part becomes the start of the recording. A
    // part that cannot fit is not taken over, and no empty record buffer is
    // left behind for the frame writer to fill without a header.
    const uint32_t position = playback_buffer->GetPosition();
    // Compares whole bytes, as the copy below does: position 9539 counts as 1193 bytes, or 9544
    // bits. The 64-bit arithmetic keeps the multiplication from wrapping, and a part that would
    // fill the buffer exactly is refused too.
    if (uint64_t{BytesFor(position)} * 8 >= uint64_t{kReplayBufferBytes} * 8) return false;
    record_buffer = NewReplayBuffer();
    // The copy brings along the original header and random state, so the new recording still
    // starts where the replayed one did and needs no header of its own.
    std::memcpy(record_buffer->Data(), playback_buffer->Data(), BytesFor(position));
    record_buffer->SetPosition(position);
    RecordingDestroyBuffer(playback_buffer);
  } else {
    record_buffer = NewReplayBuffer();
    RecordingHeader header;
    header.Init();
    const CGameSetup* setup = CGameSetup::Get();
    header.level_id = setup != nullptr ? setup->LevelId() : 0;
    header.start_time = CClock::GetGameClock().GetTotal();
    header.end_time = 0;
    // Must come before Write, which stores the checksum field unchanged.
    header.Seal();
    header.Write(*record_buffer);
    // Records of a fresh recording begin after this, at bit 9280 + 256 = 9536.
    WriteRandomState(*record_buffer);
  }
  ReplayMode = 0;
  HUDStateMachineSetInactive();
  return true;
}

// False means that the game clock was not stepped here, either because nothing is being recorded
// or because the buffer is nearly full.
bool CGameStatus::RecordStep() {
  if (record_buffer == nullptr) return false;
  CBitBuffer& out = *record_buffer;
  // The largest frame record takes 2 + 7 + 1 + 8 + 8 + 32 = 58 bits, so the reserve also leaves
  // room for the end record that FinishRecording adds.
  if (out.GetSize() - out.GetPosition() < kRecordReserveBits) {
    TakeOver(true);
    return false;
  }
  CClock& clock = CClock::GetGameClock();
  if (IsMultiplayerGame())
    clock.Step(kMultiplayerStepMs);
  else
    StepByRate();
  // A paused frame still steps the clock but leaves no record; PlaybackStep likewise reads none
  // while paused.
  if (!Paused()) {
    // Adds the step of the frame before, since last_step is updated only below. Playback does not
    // repeat this sum: it follows the synchronisation bit in the stream.
    sync_accumulator += last_step;
    // An unchanged step costs 3 bits a frame with its synchronisation bit, a new one 10.
    if (clock.GetLastStep() == last_step) {
      out.WriteBits(kRecordSameStep, kRecordKindBits);
    } else {
      out.WriteBits(kRecordNewStep, kRecordKindBits);
      // Seven bits hold steps from 0 to 127 milliseconds.
      out.WriteBits(clock.GetLastStep(), kRecordStepBits);
      last_step = clock.GetLastStep();
    }
    // The test is strict and the remainder is carried on. Starting from 0 with steady 20 ms steps,
    // frame 50 reaches 1000 and writes nothing; frame 51 reaches 1020, writes a record and leaves
    // 20.
    if (sync_accumulator > kSyncIntervalMs) {
      sync_accumulator -= kSyncIntervalMs;
      out.WriteBits(1, 1);
      out.WriteBits(frame_counter & 0xFFu, 8);
      out.WriteBits(clock.GetTotal() & 0xFFu, 8);
      // Taken after the clock step, at the same point where PlaybackStep computes its own value;
      // moving either one would make the two disagree.
      const uint32_t sync = ComputeRecordingSyncValue();
      out.WriteBits(sync, 32);
      LOG_DEBUG(logcat::kApp, "sync record at game time %u: %08X", clock.GetTotal(), sync);
      LogSyncProviders("sync providers", clock.GetTotal());
    } else {
      out.WriteBits(0, 1);
    }
  }
  return true;
}

bool CGameStatus::PlaybackStep() {
  if (playback_buffer == nullptr) return false;
  CClock& clock = CClock::GetGameClock();
  if (Paused()) {
    StepByRate();
    return true;
  }
  CBitBuffer& in = *playback_buffer;
  // Kept so that an end record can be put back unread.
  const uint32_t before = in.GetPosition();
  // A stream that ends without its end record reads as the end.
  const uint32_t kind = in.GetSize() - before >= kRecordKindBits ? in.ReadBits(kRecordKindBits) : kRecordEnd;
  bool stepped = false;
  switch (kind) {
    case kRecordSameStep:
      // The stream does not hold the step here, so last_step must have the value it had in the
      // recorder at this record, from the first frame on.
      clock.Step(last_step);
      stepped = true;
      break;
    case kRecordNewStep: {
      const uint32_t step = in.ReadBits(kRecordStepBits);
      clock.Step(step);
      last_step = step;
      stepped = true;
      break;
    }
    case kRecordEnd:
      // Stepping back keeps the end record out of the part StartRecording copies, so new records
      // follow the last played frame directly. When no restart is possible, the next call meets
      // the same end record again.
      in.SetPosition(before);
      if (!CanRestart()) {
        NoteReplayEndedWithoutTakeOver();
        return false;
      }
      if (!CurrentCampaignFlagged()) CPlayerManager::Get().MergeIntoLocalPlayer();
      // Once taken over, this frame has not moved the clock yet, and false says so.
      if (StartRecording()) return false;
      StopPlayback();
      break;
    default:  // a message block where a frame record was due
      StopPlayback();
      break;
  }
  // StopPlayback has destroyed the buffer that `in` refers to, so nothing may be read from it past
  // this point.
  if (playback_buffer == nullptr) return stepped;
  if (in.ReadBits(1) != 0) {
    const uint32_t frame = in.ReadBits(8);
    const uint32_t time = in.ReadBits(8);
    // Only the low 8 bits are compared: frame 300 is recorded as 44, and a drift of exactly 256
    // would not show here.
    bool mismatch = frame != (frame_counter & 0xFFu) || time != (clock.GetTotal() & 0xFFu);
    if (mismatch) {
      LOG_WARN(logcat::kApp, "replay out of step at game time %u: recorded frame %u and time %u, played %u and %u",
               clock.GetTotal(), frame, time, frame_counter & 0xFFu, clock.GetTotal() & 0xFFu);
    } else {
      const uint32_t recorded = in.ReadBits(32);
      const uint32_t played = ComputeRecordingSyncValue();
      mismatch = recorded != played;
      if (mismatch) {
        LOG_WARN(logcat::kApp, "replay out of sync at game time %u: recorded %08X, played %08X", clock.GetTotal(),
                 recorded, played);
        LogSyncProviders("played sync providers", clock.GetTotal());
      } else {
        LOG_DEBUG(logcat::kApp, "replay sync record at game time %u: %08X", clock.GetTotal(), played);
      }
    }
    if (mismatch) {
      // The clock already stepped for this frame; when the played part
      // cannot be taken over, the playback stops and play goes on live.
      if (!TakeOver(true) && playback_buffer != nullptr) StopPlayback();
      return true;
    }
  }
  return true;
}

// Without `now` only the request is noted and both buffers stay as they are. Otherwise the result
// is false only when a running playback could not be turned into a recording.
bool CGameStatus::TakeOver(bool now) {
  if (playback_buffer != nullptr) {
    if (!CanRestart())
      NoteReplayEndedWithoutTakeOver();
    else if (!CurrentCampaignFlagged())
      CPlayerManager::Get().MergeIntoLocalPlayer();
  }
  if (!now) {
    take_over_request = 1;
    return true;
  }
  if (record_buffer != nullptr) end_time = CClock::GetGameClock().GetTotal();
  if (playback_buffer != nullptr) return StartRecording();
  return true;
}

// Destroys the record buffer as well, so a recording that should be kept has to go through
// FinishRecording first.
void CGameStatus::StopPlayback() {
  if (!CanRestart() && playback_buffer != nullptr)
    NoteReplayEndedWithoutTakeOver();
  else if (!CurrentCampaignFlagged())
    CPlayerManager::Get().MergeIntoLocalPlayer();
  RecordingDestroyBuffer(playback_buffer);
  RecordingDestroyBuffer(record_buffer);
  ReplayMode = 0;
  HUDStateMachineSetInactive();
}

bool CGameStatus::FinishRecording(bool later) {
  if (later) {
    finish_request = 1;
    return true;
  }
  if (record_buffer == nullptr) return false;
  CBitBuffer& out = *record_buffer;
  end_time = CClock::GetGameClock().GetTotal();
  const uint32_t position = out.GetPosition();
  // The header is read back from the stream and rewritten in place. Its size is fixed, so the
  // records behind it do not move, and the saved position brings the stream back to the end of the
  // last record.
  out.SetPosition(0);
  RecordingHeader header;
  header.Read(out);
  header.end_time = end_time;
  // The end time lies within the checksummed bytes, so the old checksum no longer holds.
  header.Seal();
  out.SetPosition(0);
  header.Write(out);
  out.SetPosition(position);
  out.WriteBits(kRecordEnd, kRecordKindBits);
  // Storing takes whole bytes up to the position. From position 9539 the end record reaches 9541
  // and alignment 9544, which gives 1193 bytes.
  out.AlignToByte();
  SaveRecordingAsReplay(*this, header);
  // The end record is overwritten by the next records: recording goes on.
  out.SetPosition(position);
  return true;
}

bool CGameStatus::SaveRecordingAs(const char16_t* name, bool later) {
  size_t length = 0;
  while (name != nullptr && name[length] != 0) ++length;
  // Refused before recording_name is touched, so the earlier name survives. An empty name passes
  // this test.
  if (name == nullptr || length > kMaxRecordingNameLength) return false;
  recording_name.Assign(name);
  return FinishRecording(later);
}

bool CGameStatus::ReadPlaybackHeader() {
  // Set before any test, so it marks that the header was tried, not that it was accepted.
  header_read = 1;
  if (playback_buffer == nullptr || record_buffer != nullptr) return false;
  CBitBuffer& in = *playback_buffer;
  RecordingHeader header;
  // 9280 bits of header and 256 of random state; testing both at once lets the reads below go
  // ahead without further checks.
  const bool fits = in.GetSize() - in.GetPosition() >= kRecordingHeaderBytes * 8 + 8 * 32;
  if (fits) header.Read(in);
  if (!fits || !header.IsValid()) {
    std::string name;
    const CGameSetup* setup = CGameSetup::Get();
    // The log takes narrow text, so characters outside ASCII are shown as question marks.
    for (const char16_t* c = setup != nullptr ? setup->RecordingName() : nullptr; c != nullptr && *c != 0; ++c)
      name += *c < 0x80 ? static_cast<char>(*c) : '?';
    LOG_WARN(logcat::kApp, "recording \"%s\" refused: %s", name.c_str(), !fits                              ? "it is too short"
                                                    : header.magic != kRecordingMagic     ? "wrong magic"
                                                    : header.version != kRecordingVersion ? "wrong version"
                                                                                          : "damaged header");
    RecordingDestroyBuffer(playback_buffer);
    g_playback_header = RecordingHeader();
    return false;
  }
  start_time = header.start_time;
  end_time = header.end_time;
  // The stream stands right behind the header here. Reading waits until the header is accepted, so
  // a refused recording does not disturb the game's random generators.
  ReadRandomState(in);
  g_playback_header = header;
  return true;
}

bool CGameSetup::LoadRecordingSnapshot() {
  if (!StartFromRecordingFlag()) return false;
  CBitBuffer* buffer = CreateGameSetupSnapshotBuffer();
  buffer->SetPosition(0);
  const std::u16string name = RecordingName();
  const bool read = SaveStore().ReadReplaySnapshot(name.c_str(), *buffer);
  bool ids = false;
  if (read) {
    // The ids are read from the start of the snapshot, wherever the store left the position.
    buffer->SetPosition(0);
    ids = ReadSnapshotIds(*buffer);
  }
  // The snapshot buffer outlives this call only on success; a failed read or failed ids leave none
  // behind.
  if (!read || !ids) DeleteGameSetupSnapshotBuffer();
  return read && ids;
}
