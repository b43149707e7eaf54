/*
 * Runs the game in turns that all consoles share, by exchanging blocks of game messages. Local
 * records gather in outgoing, move to waiting_queue, get a due turn at a turn boundary and are
 * applied from apply_queue when that turn comes. In a network game they are also sent and kept in
 * sent_queue for resending, while received blocks join the same apply_queue and their checksums
 * move run_limit on. Update decides whether the frame is held and keeps the exchange alive
 * meanwhile; StepGameMessages does the turn work of frames that run.
 */
#include "net/net_session.h"

#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/locale/localized_text.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "core/time/clock.h"
#include "hud/hud_services.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/wire_bytes.h"
#include "physics/physics_manager.h"
#include "platform/clock/clock.h"
#include "platform/network/network.h"
#include "shell/shell_services.h"
#include "ui/state_sync_checksums.h"
#include "ui/ui_manager.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

CNetSession& CNetSession::Get() {
  static CNetSession session(nullptr);
  return session;
}

CNetSession::CNetSession(platform::INetwork* network) : network_(network) {
  for (CPerfTimer& timer : last_heard) timer.Start(kLastHeardMs);
  ResetGameMessageState();
}

// A session built with null, as Get does, looks the platform's network up at each call.
platform::INetwork& CNetSession::Network() const {
  return network_ != nullptr ? *network_ : platform::Network();
}

uint32_t CNetSession::CurrentTurn() { return GetCurrentTurn(); }
bool CNetSession::IsTurnBoundary() { return IsTurnBoundaryTime(CClock::GetGameClock().GetTotal()); }

CBitStream* CNetSession::PlaybackStream() { return CGameStatus::Get().playback_buffer; }
CBitStream* CNetSession::RecordStream() { return CGameStatus::Get().record_buffer; }

bool CNetSession::StartNetwork() {
  if (network_started != 0) return true;
  platform::INetwork& network = Network();
  if (!network.LinkActive() || network.Startup() != 0) return false;
  // A socket that fails to open closes those opened before it, and network_started is set only
  // after the last one, so a failed start can be tried again.
  if (!broadcast_socket.Open(network, platform::kSocketBroadcast, kSearchPort)) return false;
  if (!control_endpoint.Open(network)) {
    broadcast_socket.Close();
    return false;
  }
  if (!game_socket.Open(network, platform::kSocketDatagram, kGamePort)) {
    control_endpoint.Close();
    broadcast_socket.Close();
    return false;
  }
  transfers.Attach(&network, &slots, &control_endpoint);
  network_started = 1;
  // The argument is false on the first start and true on later ones, so the counter must move
  // after this call.
  voice_chat.Start(network_starts > 0);
  ++network_starts;
  return true;
}

bool CNetSession::QueueGameMessage(const uint8_t* record, size_t size) {
  // While a recording plays back, its blocks are the game's records: every
  // block applied when it was made went into it. A record the played game
  // makes again (the level start's choice of unit, a script's request)
  // would be applied a second time, beside the recorded one.
  if (PlaybackStream() != nullptr) {
    LOG_DEBUG("net", "a %s record made during a replay is not queued: the recording holds it",
              GameMessageKindName(record != nullptr ? record[0] : -1));
    return false;
  }
  if (!outgoing.AppendRecord(record, size)) {
    LOG_WARN("net", "a %s record does not fit the outgoing block and is dropped",
             GameMessageKindName(record != nullptr ? record[0] : -1));
    return false;
  }
  return true;
}

namespace {
// A level is loaded and running its frames.
bool LevelRuns() {
  const CAppState* state = CAppStateManager::Get().Current();
  return state != nullptr && state->NameHash() == CrcStringConst("Game") && LevelLoadFailed == 0;
}
}  // namespace

void CNetSession::SendConsoleRecord(const uint8_t* record, size_t size) {
  if (record == nullptr || size == 0) return;
  // A record goes through the held list even while a level runs, so it cannot overtake records
  // still waiting there. The bytes are copied, so the caller's buffer is free again on return.
  held_console_records_.emplace_back(record, record + size);
  if (LevelRuns())
    AppendHeldConsoleRecords();
  else
    LOG_INFO("net", "Net.Send: a %s record waits for a level's first frame", GameMessageKindName(record[0]));
}

void CNetSession::AppendHeldConsoleRecords() {
  for (const std::vector<uint8_t>& record : held_console_records_) {
    if (QueueGameMessage(record.data(), record.size()))
      LOG_INFO("net", "Net.Send: a %s record appended at turn %u", GameMessageKindName(record[0]),
               CurrentTurn());
  }
  // Records that QueueGameMessage refused go too; they are not tried again in a later frame.
  held_console_records_.clear();
}

void CNetSession::AddDepartedPlayer(uint32_t player_id) {
  if (departed_count < 8) departed_players[departed_count++] = player_id;
}

void CNetSession::ResetGameMessageState() {
  outgoing.Init(CurrentTurn());
  apply_queue.Reset();
  waiting_queue.Reset();
  sent_queue.Reset();
  received_queue.Reset();
  checksums.Clear();
  run_limit = 0;
  acknowledged_turn = 0;
  acknowledged_copy = 0;
  current_turn = 0;
  last_sent_turn = 0;
  // With run_limit at 0, HoldCondition is true at turn 0, so a network game stays held until
  // UpdateTurnWindow has raised the limit.
  run_limit_lead = 2;
  departed_count = 0;
  departing_count = 0;
  hold = 0;
  wait_timer.Restart();
  resend_timer.Restart();
  for (CPerfTimer& timer : last_heard) timer.Start(kLastHeardMs);
  keepalive_timer.Restart();
  pace_stamp_ms = 0;
  pace_credit_ms = 0;
}

void CNetSession::ResetTimers() {
  TraceCall("CNetSession::ResetTimers");
  for (CPerfTimer& timer : last_heard) timer.Restart();
  keepalive_timer.Restart();
  wait_timer.Restart();
  resend_timer.Restart();
}

void CNetSession::ResetForState() {
  TraceCall("CNetSession::ResetForState");
  ResetGameMessageState();
}

bool CNetSession::NetworkGameRuns() const {
  return CUIManager::Get().in_multiplayer != 0 && slots.PlayerCount() > 0;
}

// The limit is exclusive: with run_limit 5, turn 4 runs and turn 5 is held. Inactive checks hold
// the game as well, because UpdateTurnWindow does not move the limit then.
bool CNetSession::HoldCondition() const {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  return CurrentTurn() >= run_limit || checks_active == 0 || local == nullptr ||
         (local->flags & kSlotInGame) == 0;
}

bool CNetSession::Update() {
  TraceCall("CNetSession::Update");
  voice_chat.Update();
  if (!NetworkGameRuns()) {
    if (PlaybackStream() != nullptr) FeedPlaybackMessageBlocks();
    hold = 0;
    return false;
  }
  // The local slot exists while a network game runs; without one the game
  // is held rather than run on a missing player.
  NetPlayerSlot* local = slots.GetLocalSlot();
  // Must come before HoldCondition, which holds the game while this flag is missing.
  if (local != nullptr) local->flags |= kSlotInGame;
  const bool was_held = hold != 0;
  hold = HoldCondition() ? 1 : 0;
  CHUDTextFrame& text_frame = CHUDTextFrame::Get();
  if (hold == 0) {
    // Restarted in each frame that runs, so the timer measures only the current unbroken hold.
    wait_timer.Restart();
    // The others caught up: their waiting text goes.
    if (text_frame.shown_key == kWaitingTextKey) text_frame.SetTextKey(0);
  }
  // Only the step into a hold halves the credit, for example from 300 ms to 150 ms; further held
  // frames leave it alone.
  if (hold != 0 && !was_held) pace_credit_ms /= 2;
  // True once the hold has lasted more than eight tenths of kWaitMs, worked out in 64-bit integers
  // so that the products cannot overflow.
  if (wait_timer.GetElapsedMs() * 10 > uint64_t{kWaitMs} * 8) {
    if (text_frame.shown_key != kWaitingTextKey) {
      char text[64];
      WideToNarrow(text, sizeof text, GetLocalizedText(kWaitingTextKey));
      LOG_INFO("net", "turn %u: held for %llu ms, showing the waiting text \"%s\"", CurrentTurn(),
               static_cast<unsigned long long>(wait_timer.GetElapsedMs()), text);
    }
    text_frame.SetTextKey(kWaitingTextKey);
  }
  if (hold != 0) {
    game_socket.Wait(kHeldWaitMs);
    // Receiving comes first because the new checksums can move the window in the next call. A
    // raised limit does not release this frame: hold is computed again in the next Update.
    ReceiveTurnBlocks();
    UpdateTurnWindow();
    if (local != nullptr && (local->flags & kSlotInGame) != 0) {
      // A held console must keep sending. If two consoles each lost the other's block and both
      // went silent, neither limit would rise and both would stay held. Repeated calls in one turn
      // are harmless, as SendTurnBlock sends only once a turn.
      SendTurnBlock();
      TickOutgoingQueue();
    }
    // Time spent held must not look like a long frame to PaceFrame, which would add it to the
    // credit.
    pace_stamp_ms = platform::Clock().TickCount();
  }
  return hold != 0;
}

void CNetSession::StepGameMessages() {
  if (!held_console_records_.empty()) AppendHeldConsoleRecords();
  if (mode != kModeIdle) ReceiveControlPackets();
  if (mode == kModeJoining) FinishJoinStep();
  // Control packets are handled above even in a held frame; only the message turns stop.
  if (NetworkGameRuns() && HoldCondition()) return;
  if (mode == kModeIdle) {
    if (!CGameStatus::Get().Paused()) RunLocalMessageTurns();
    return;
  }
  UpdateTurnWindow();
  if (mode == kModeInSession) RunNetworkMessageTurns();
}

void CNetSession::RunLocalMessageTurns() {
  const uint32_t turn = CurrentTurn();
  if (outgoing.record_count > 0) {
    // If the queue is full the records are lost, since outgoing is emptied either way.
    if (!waiting_queue.AppendOrMerge(outgoing))
      LOG_WARN("net", "the waiting queue is full; a block of %u records is lost", outgoing.record_count);
    outgoing.Init(turn);
  }
  const bool boundary = IsTurnBoundary();
  // Recorded blocks enter apply_queue before the loops below, so one that is due in this turn is
  // still applied in this call.
  FeedPlaybackMessageBlocks();
  // One waiting block is stamped per call at a boundary; others stay for a later one. The same
  // kTurnLead is used in network games, so a local command takes effect after the same number of
  // turns.
  if (boundary && !waiting_queue.IsEmpty()) {
    CGameMessageBlock* head = waiting_queue.HeadBlock();
    head->due_turn = turn + kTurnLead;
    if (apply_queue.InsertInOrder(QueueFullPolicy::kKeep, *head))
      LOG_INFO("net", "block of %u records stamped at turn %u, due at turn %u", head->record_count, turn,
               head->due_turn);
    else
      LOG_WARN("net", "the apply queue is full; the block stamped at turn %u is lost", turn);
    waiting_queue.PopHead();
  }
  // A block whose turn has passed is never applied.
  while (CGameMessageBlock* head = apply_queue.HeadBlock()) {
    // This loop and the next look only at the head, which relies on apply_queue being ordered by
    // due turn. Once the late blocks are gone, the head is due now or later.
    if (head->due_turn >= turn) break;
    ++blocks_dropped_late;
    apply_queue.PopHead();
  }
  while (CGameMessageBlock* head = apply_queue.HeadBlock()) {
    if (head->due_turn != turn) break;
    ApplyBlock(*head);
    apply_queue.PopHead();
  }
}

void CNetSession::RunNetworkMessageTurns() {
  const uint32_t turn = CurrentTurn();
  if (outgoing.record_count > 0) {
    if (!waiting_queue.AppendOrMerge(outgoing))
      LOG_WARN("net", "the waiting queue is full; a block of %u records is lost", outgoing.record_count);
    outgoing.Init(turn);
  }
  ReceiveTurnBlocks();
  // Datagrams are taken in on each call, but sending and applying happen only at a turn boundary.
  if (!IsTurnBoundary()) return;
  if (departed_count > 0) {
    // The 37 bytes are the kind, eight ids of 4 bytes from offset 1 and the count at offset 33, as
    // ApplyBlock reads them. The record lands in outgoing, which was emptied above, so it moves to
    // waiting_queue on the next call and leaves with a later turn's block.
    uint8_t record[37];
    BuildPlayersRemovedRecord(departed_count, departed_players, record);
    QueueGameMessage(record, sizeof record);
    departed_count = 0;
  }
  SendTurnBlock();
  while (CGameMessageBlock* head = apply_queue.HeadBlock()) {
    if (head->due_turn >= turn) break;
    ++blocks_dropped_late;
    LOG_WARN("net", "turn %u: a block of player %u due at turn %u came too late", turn, head->sender_id,
             head->due_turn);
    apply_queue.PopHead();
  }
  // The blocks of a turn are applied in player-id order: slot positions
  // can differ between consoles once players left and joined, ids cannot.
  // A player that left still counts until the host's record of its leaving
  // is applied, and then up to that record's turn; after it, its blocks are
  // dropped even where its slot is still held.
  uint32_t ids[CNetSlotTable::kSlots + kDepartingPlayers];
  int count = 0;
  for (const NetPlayerSlot& slot : slots.slots) {
    const DepartingPlayer* departing_player = slot.IsUsed() ? FindDeparting(slot.player_id) : nullptr;
    // The last turn is included: a player whose last_turn is 20 still counts at turn 20 and no
    // longer at 21.
    if (slot.IsUsed() && (departing_player == nullptr || departing_player->last_turn >= turn))
      ids[count++] = slot.player_id;
  }
  for (uint32_t j = 0; j < departing_count; ++j) {
    if (departing[j].last_turn < turn || std::find(ids, ids + count, departing[j].player_id) != ids + count)
      continue;
    ids[count++] = departing[j].player_id;
  }
  std::sort(ids, ids + count);
  for (int i = 0; i < count; ++i) {
    for (CGameMessageBlock* block = apply_queue.First(); block != nullptr;) {
      if (block->sender_id == ids[i] && block->due_turn == turn) {
        // The block points into the queue, so it is applied before it is removed. After a removal
        // the walk goes on from Current, because Next would pass over the block that took the
        // removed one's place.
        ApplyBlock(*block);
        apply_queue.RemoveAtCursor();
        block = apply_queue.Current();
      } else {
        block = apply_queue.Next();
      }
    }
  }
  // Blocks of players whose leaving was applied, due after it: never
  // applied anywhere.
  for (CGameMessageBlock* block = apply_queue.First(); block != nullptr;) {
    const DepartingPlayer* departing_player = FindDeparting(block->sender_id);
    if (departing_player != nullptr && departing_player->last_turn < block->due_turn) {
      LOG_INFO("net", "turn %u: player %u left at turn %u; its block due at turn %u is dropped", turn,
               block->sender_id, departing_player->last_turn, block->due_turn);
      apply_queue.RemoveAtCursor();
      block = apply_queue.Current();
    } else {
      block = apply_queue.Next();
    }
  }
  TickOutgoingQueue();
}

void CNetSession::FeedPlaybackMessageBlocks() {
  while (CBitStream* stream = PlaybackStream()) {
    const uint32_t position = stream->GetPosition();
    if (stream->GetSize() - position < kRecordKindBits) return;
    const uint32_t tag = stream->ReadBits(kRecordKindBits);
    // The tag is only peeked at. ReadGameMessageBlock gets the stream with the tag still in it,
    // and a record of another kind stays untouched for its own reader.
    stream->SetPosition(position);
    if (tag != kRecordKindMessageBlock) return;
    CGameMessageBlock block;
    if (ReadGameMessageBlock(*stream, block) != BlockReadResult::kBlock) {
      LOG_ERROR("net", "the replay's game-message block read at turn %u is damaged; the playback ends",
                CurrentTurn());
      // After a damaged block the position of the next record is unknown, so nothing further can
      // be read from the stream.
      CGameStatus::Get().StopPlayback();
      return;
    }
    block.sender_id = kUnknownSender;
    if (!apply_queue.InsertInOrder(QueueFullPolicy::kKeep, block))
      LOG_WARN("net", "the apply queue is full; a recorded block due at turn %u is lost", block.due_turn);
  }
}

void CNetSession::NoteDepartingPlayer(uint32_t player_id) {
  // A player already noted is left as it is, so a turn that has been closed is not opened again.
  if (FindDeparting(player_id) != nullptr) return;
  // The oldest record gives way when all are taken.
  if (departing_count == kDepartingPlayers) {
    std::move(departing + 1, departing + kDepartingPlayers, departing);
    --departing_count;
  }
  departing[departing_count++] = DepartingPlayer{player_id, kOpenTurn};
}

void CNetSession::NotePlayersRemoved(const uint32_t* ids, uint32_t count, uint32_t turn) {
  for (uint32_t i = 0; i < count && i < kMaxPlayersRemoved; ++i) {
    NoteDepartingPlayer(ids[i]);
    for (uint32_t j = 0; j < departing_count; ++j) {
      // Only an open entry is closed, so the first removal record decides and a later one naming
      // the same player cannot move the turn.
      if (departing[j].player_id == ids[i] && departing[j].last_turn == kOpenTurn) {
        departing[j].last_turn = turn;
        LOG_INFO("net", "turn %u: player %u's blocks are applied up to this turn", turn, ids[i]);
      }
    }
  }
}

const CNetSession::DepartingPlayer* CNetSession::FindDeparting(uint32_t player_id) const {
  for (uint32_t j = 0; j < departing_count; ++j)
    if (departing[j].player_id == player_id) return &departing[j];
  return nullptr;
}

void CNetSession::ApplyBlock(const CGameMessageBlock& block) {
  // What follows works on the gated copy, so records the gate took out are neither scanned,
  // recorded nor applied.
  CGameMessageBlock gated = GateGameMessageBlock(block, ApplyContextOf(*this));
  // The host's players-removed records (the gate let only the host's
  // through) close the departing players' turns.
  size_t position = 0;
  for (int i = 0; i < gated.record_count && position < gated.length; ++i) {
    const uint8_t* record = gated.payload + position;
    const size_t size = RecordSizeOfKind(record[0]);
    // An unknown kind or a record running past the block ends the scan. Comparing with the
    // remaining length, instead of adding size to position, leaves no sum that could overflow.
    if (size == 0 || size > gated.length - position) break;
    if (record[0] == kMsgPlayersRemoved) {
      uint32_t removed[kMaxPlayersRemoved];
      // The count comes from the message, so it is capped to the array. The ids lie at offsets 1,
      // 5, 9 and so on.
      const uint32_t count = std::min(wire::GetU32(record + 33), kMaxPlayersRemoved);
      for (uint32_t j = 0; j < count; ++j) removed[j] = wire::GetU32(record + 1 + 4 * j);
      // The block's due turn is used, not a local time, so consoles that apply this block close
      // the player's blocks at the same turn.
      NotePlayersRemoved(removed, count, block.due_turn);
    }
    position += size;
  }
  if (gated.record_count < block.record_count)
    LOG_WARN("net", "turn %u: %u of the %u records of player %u's block are not applied", block.due_turn,
             block.record_count - gated.record_count, block.record_count, block.sender_id);
  if (gated.record_count == 0) return;
  if (RecordGameMessageBlock(RecordStream(), gated)) {
    ++blocks_recorded;
    LOG_INFO("net", "block due at turn %u recorded", gated.due_turn);
  }
  ++blocks_applied;
  LOG_INFO("net", "turn %u: block of %u records applied (first: %s)", gated.due_turn, gated.record_count,
           GameMessageKindName(gated.FirstKind()));
  ApplyGameMessageBlock(CNetGameMessages::Get(), gated);
}

void CNetSession::SendTurnBlock() {
  const NetPlayerSlot* local = slots.GetLocalSlot();
  if (local == nullptr || (local->flags & kSlotInGame) == 0) return;
  current_turn = CurrentTurn();
  // Update and RunNetworkMessageTurns can both get here in the same turn; only the first call
  // sends. After a reset last_sent_turn is 0, so nothing is sent for turn 0.
  if (current_turn <= last_sent_turn) return;
  last_sent_turn = current_turn;
  // A turn without records still sends a block, because the other consoles need this turn's
  // checksum.
  if (waiting_queue.IsEmpty()) {
    SendEmptyTurnBlock();
    return;
  }
  CGameMessageBlock* block = waiting_queue.HeadBlock();
  block->due_turn = current_turn + kTurnLead;
  block->creation_turn = current_turn;
  block->checksum = current_world_checksum;
  block->sender_id = local->player_id;
  LOG_INFO("net", "block of %u records sent at turn %u, due at turn %u", block->record_count, current_turn,
           block->due_turn);
  // The previous turn's block travels along, so a single lost datagram is made up by the next one.
  // The insert into sent_queue must come later, or the tail would be this same block.
  game_socket.SendBlockDatagram(slots, block, sent_queue.TailBlock());
  // The console's own block waits in the same queue as the others' and is applied at its due turn,
  // not when it is sent.
  if (!apply_queue.MergeInsert(*block))
    LOG_WARN("net", "the apply queue is full; the block of turn %u is lost", current_turn);
  sent_queue.InsertSorted(QueueFullPolicy::kDropOldest, *block);
  checksums.PutLocal(block->creation_turn, block->checksum);
  // Popped last, since block points into this queue.
  waiting_queue.PopHead();
}

void CNetSession::SendEmptyTurnBlock() {
  CGameMessageBlock block = MakeEmptyTurnBlock(run_limit, current_turn, current_world_checksum);
  game_socket.SendBlockDatagram(slots, &block, sent_queue.TailBlock());
  sent_queue.InsertSorted(QueueFullPolicy::kDropOldest, block);
  checksums.PutLocal(block.creation_turn, block.checksum);
}

bool CNetSession::AcceptReceived(const CGameMessageBlock& block) const {
  // The length is tested first, so the walk over the records stays within the payload.
  if (block.length > kGameMessageBlockCapacity || !RecordsWalkExactly(block)) return false;
  if (block.due_turn != block.creation_turn + kTurnLead) return false;
  const uint32_t turn = CurrentTurn();
  // With turn 7 acknowledged and the game at turn 9, blocks created from turn 8 up to 9 +
  // kTurnLead pass; older ones are settled already.
  return block.creation_turn > checksums.AcknowledgedTurn() && block.creation_turn <= turn + kTurnLead;
}

void CNetSession::TakeReceived(const CGameMessageBlock& block) {
  if (block.record_count == 0) return;
  if (!AcceptReceived(block)) {
    ++blocks_refused;
    LOG_DEBUG("net", "a block of player %u created at turn %u is refused", block.sender_id,
              block.creation_turn);
    return;
  }
  // Blocks arrive more than once by design, as companions and as resends. received_queue catches
  // the repeats, which would otherwise be merged into apply_queue again.
  if (received_queue.InsertSorted(QueueFullPolicy::kDropOldest, block)) return;  // a repeat
  // A turn marker has nothing to apply and counts only through its checksum below.
  if (!block.IsTurnMarker() && !apply_queue.MergeInsert(block))
    LOG_WARN("net", "the apply queue is full; player %u's block due at turn %u is lost", block.sender_id,
             block.due_turn);
  checksums.PutRemote(block.creation_turn, block.sender_id, block.checksum);
}

void CNetSession::ReceiveTurnBlocks() {
  CGameMessageBlock first;
  CGameMessageBlock second;
  for (int attempt = 0; attempt < kReceivesPerCall; ++attempt) {
    int blocks = 0;
    bool refused = false;
    if (!game_socket.ReceiveBlockDatagram(slots, first, second, &blocks, &refused)) {
      // A refused datagram uses up an attempt but does not end the loop, so valid ones behind it
      // are still read in this call.
      if (refused) continue;
      return;
    }
    // The second block is the sender's earlier one, so it is taken first.
    if (blocks == 2) TakeReceived(second);
    TakeReceived(first);
  }
}

void CNetSession::TickOutgoingQueue() {
  if (!resend_timer.IsExpired()) return;
  resend_timer.Restart();
  while (CGameMessageBlock* head = sent_queue.HeadBlock()) {
    // Blocks due no later than the acknowledged turn need no resend. The first one due after it
    // ends the loop, as the queue is sorted.
    if (head->due_turn > acknowledged_turn) break;
    sent_queue.PopHead();
  }
  CGameMessageBlock* previous = nullptr;
  for (CGameMessageBlock* block = sent_queue.First(); block != nullptr; block = sent_queue.Next()) {
    // Blocks go out in overlapping pairs, the newer one first: A, B and C leave as B with A, then
    // C with B, and finally C alone. A single queued block is sent only by the last call.
    if (previous != nullptr) game_socket.SendBlockDatagram(slots, block, previous);
    previous = block;
  }
  if (previous != nullptr) game_socket.SendBlockDatagram(slots, previous, nullptr);
}

void CNetSession::UpdateTurnWindow() {
  if (checks_active == 0) return;
  // The world checksum the blocks carry: the soldiers' physics, stored into
  // the sync word.
  StoreSoldierPhysicsChecksum();
  // Minus one leaves out this console, so the count is that of the other players.
  checksums.Check(slots.PlayerCount() - 1, slots);
  if (checksums.disagreements != 0 && sync_dump_turn == 0) WriteSyncDump(checksums.first_disagreeing_turn);
  acknowledged_turn = checksums.AcknowledgedTurn();
  acknowledged_copy = acknowledged_turn;
  const uint32_t target = run_limit_lead + acknowledged_turn;
  if (run_limit < target) {
    // The limit rises by at most one turn a call. From a reset with nothing acknowledged, the
    // first call finds target 2 and only lowers the lead to 1, the second raises the limit to 1
    // and the third to 2. There it stays until a turn is acknowledged.
    if (target == run_limit + 1) {
      run_limit = target;
      run_limit_lead = 2;
    } else {
      run_limit_lead = 1;
    }
  }
}

// e = milliseconds since the previous call's stamp. A frame longer than
// 500 ms changes nothing; a frame of 34 to 500 ms adds its overrun to the
// credit (at most 400 ms); a shorter frame sleeps what is left of its 33 ms,
// paid first out of the credit. The stamp is taken again after every sleep.
void CNetSession::PaceFrame(bool in_multiplayer) {
  if (!in_multiplayer) return;
  platform::IClock& clock = platform::Clock();
  const uint32_t now = clock.TickCount();
  // The unsigned difference stays right when the tick count wraps.
  const uint32_t e = now - pace_stamp_ms;
  pace_stamp_ms = now;
  if (e > kMaxFrameMs) return;
  if (e > kFrameMs) {
    pace_credit_ms = std::min(pace_credit_ms + (e - kFrameMs), kMaxCreditMs);
    pace_stamp_ms = clock.TickCount();
    return;
  }
  // A frame of 50 ms adds 17 ms of credit. A following frame of 20 ms has 13 ms left, pays them
  // from the credit and does not sleep, leaving 4 ms. Another of 20 ms uses those 4 and sleeps 9
  // ms.
  const uint32_t wait = kFrameMs - e;
  uint32_t sleep = 0;
  if (pace_credit_ms == 0) {
    sleep = wait;
  } else if (pace_credit_ms <= wait) {
    sleep = wait - pace_credit_ms;
    pace_credit_ms = 0;
  } else {
    pace_credit_ms -= wait;
    return;
  }
  clock.Sleep(std::min(sleep, kMaxFrameMs));
  // Stamped after the sleep, so the next call measures only the frame's own work and not the time
  // slept here.
  pace_stamp_ms = clock.TickCount();
}

