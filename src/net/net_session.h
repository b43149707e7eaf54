#pragma once
// The network session as the game flow sees it: its mode, the lockstep of
// the game messages (the outgoing block, the four block queues, the turn
// window and the hold), the per-frame steps the UI manager and the game
// state call, the pacing of network frames to 33 ms, and its resets.
//
// No order acts on the world when it is issued: its record goes into the
// outgoing block, which moves to the waiting queue at the next frame's step;
// on a turn boundary the waiting queue's head is stamped due two turns
// later (and, in a network game, sent to every peer); at its due turn every
// console applies it, with the other consoles' blocks of that turn in slot
// order, and records it for replays.
//
// The program has one session (Get), built at start-up before the engine
// heap; its queues and tables live outside the engine heap. A session can
// also be built on a network of its own, so that several consoles run in one
// process.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/checksum_list.h"
#include "net/control_packets.h"
#include "net/game_message_block.h"
#include "net/game_message_queue.h"
#include "net/net_endpoint.h"
#include "net/net_object_ids.h"
#include "net/net_socket.h"
#include "net/net_transfer_manager.h"
#include "core/time/perf_timer.h"
#include "net/slot_table.h"
#include "net/state_timeout.h"
#include "online/voice_chat.h"
#include "platform/network/network.h"

class CBitStream;
struct VoiceDatagram;

// A session a local-link search found: what its host announced.
struct SessionListRecord {
  char16_t name[32] = {};
  uint8_t closed = 0;
  uint32_t players = 0;
  uint32_t maximum = 0;
  uint32_t level_id = 0;
  // Connection quality 1 (worst) to 4 (best); 2 until measured.
  uint32_t quality = 2;
  platform::NetAddress4 host;
};

// The sessions found by the last search; results past 16 are ignored.
struct CSessionList {
  static constexpr uint32_t kRecords = 16;
  uint32_t count = 0;
  SessionListRecord records[kRecords];
  void Clear() { count = 0; }
};

class CNetSession {
 public:
  static constexpr uint32_t kFrameMs = 33;
  static constexpr uint32_t kMaxCreditMs = 400;
  static constexpr uint32_t kMaxFrameMs = 500;
  static constexpr int kSlotTimers = 8;
  static constexpr uint32_t kLastHeardMs = 6000;
  static constexpr uint32_t kKeepaliveMs = 2000;
  static constexpr uint32_t kWaitMs = 2500;
  static constexpr uint32_t kResendMs = 120;
  // Queue capacities.
  static constexpr uint32_t kApplyBlocks = 32;
  static constexpr uint32_t kWaitingBlocks = 16;
  static constexpr uint32_t kSentBlocks = 16;
  static constexpr uint32_t kReceivedBlocks = 32;
  // At most this many datagrams are read per ReceiveTurnBlocks.
  static constexpr int kReceivesPerCall = 19;
  // The waiting-for-players text, shown after 0.8 of the wait.
  static constexpr uint32_t kWaitingTextKey = 0x476051CAu;
  // A held network game waits at most a frame's time (real time, ended by
  // the first datagram) for its peers before the frame goes on.
  static constexpr uint32_t kHeldWaitMs = kFrameMs;

  // Session modes.
  static constexpr uint32_t kModeIdle = 0;
  static constexpr uint32_t kModeJoinRequested = 2;
  static constexpr uint32_t kModeHosting = 3;
  static constexpr uint32_t kModeJoining = 4;
  static constexpr uint32_t kModeMeshPending = 5;
  static constexpr uint32_t kModeInSession = 6;

  // The program's session, built on first use on the platform's network.
  static CNetSession& Get();
  // A session on its own network (not owned); null means the platform's.
  explicit CNetSession(platform::INetwork* network);
  CNetSession(const CNetSession&) = delete;
  CNetSession& operator=(const CNetSession&) = delete;

  // Modes 3, 4 and 6 are the networked (multiplayer) ones.
  static bool IsNetworkedType(uint32_t mode) {
    return mode == kModeHosting || mode == kModeJoining || mode == kModeInSession;
  }
  uint32_t GameType() const { return mode; }
  bool IsIdleMode() const { return mode == kModeIdle; }
  bool IsMode4() const { return mode == kModeJoining; }

  // Once per frame, before the game clock advances: whether the game must
  // stand still (the hold of a network game). Outside a network game it
  // feeds the playback's recorded blocks and answers false.
  bool Update();
  // Once per frame from the UI manager's update: moves the outgoing block to
  // the waiting queue, stamps, sends, receives and applies blocks.
  void StepGameMessages();
  // Holds network play to one frame per 33 ms of real time (see the .cpp).
  // `in_multiplayer` is the UI manager's network-game flag (its "in
  // multiplayer" byte); nothing is paced while it is clear.
  void PaceFrame(bool in_multiplayer);
  // Restarts the last-heard, keepalive, wait and resend timers from now.
  void ResetTimers();
  // Resets the session between two application states: the game-message
  // state and the pacing.
  void ResetForState();
  // The game-message state at the start of a session's game (and between
  // states): the outgoing block initialised, the four queues and the
  // checksum list emptied, the turn fields 0, the lead 2, the timers
  // restarted.
  void ResetGameMessageState();

  // Opens the broadcast socket (1002), the control endpoint (1001) and the
  // game socket (1000) on the session's network (the network is started
  // first); false when it cannot.
  bool StartNetwork();

  // The least join of two consoles (session_join.cpp), run before the main
  // loop, through control packets 4, 5, 6 and 10 on the control endpoint.
  // Both name the same start command (its CRC must agree). Each then holds
  // the same two-slot table (the host first, so both number the players
  // alike), is in session, with the UI manager's network-game flag set and
  // the game socket open. Waits at most `timeout_ms` of real time; false
  // when no session was formed.
  //
  // The host waits in its lobby until `players` players (2 to 8) have
  // joined, reached each other and are ready, then starts the match: its
  // lobby state with the start bit and a fresh seed, then packet 12. A
  // joiner is in the session once the host confirmed it reached every other
  // player; it then reports itself ready and waits for the host's start.
  bool HostSession(uint32_t start_command_crc, uint32_t timeout_ms, int players = 2);
  bool JoinSession(const platform::NetAddress4& host, uint32_t start_command_crc, uint32_t timeout_ms);
  // The same steps spread over the frames of the multiplayer screens.
  // StartHosting opens the ports and the host's table for `players`
  // players (2 to 8) on `level_id`, mode 3: each Pump then answers searches
  // and join requests. RequestJoin sends the join request to `host`, mode
  // 2: each Pump then takes the host's answer, an accepted console entering
  // the host's lobby (modes 4 then 6, or 5 while the mesh forms), a refused
  // one going back to idle. False when nothing could be started. A join
  // that names the match's level (`expected_level`, 0: any) leaves a host
  // whose table starts another level as soon as it answers.
  bool StartHosting(uint32_t level_id, int players);
  bool RequestJoin(const platform::NetAddress4& host, uint32_t expected_level = 0);
  // The host's start (or, on a joiner, the start that arrived) makes the
  // lobby a running match: the last mode-4 step, in session, the table
  // kept as the front end's lobby snapshot. False without a local or host
  // slot.
  bool EnterStartedMatch();
  // The host started the match: on the host its start went out, on a joiner
  // both its seed (the start lobby state) and packet 12 arrived.
  bool MatchStartSignalled() const { return match_started != 0 && (host_flag != 0 || game_started != 0); }
  // Searches the local link for a session (a query every kSearchRepeatMs)
  // and joins the first whose name matches the front end's name text (an
  // empty text matches the first announced), as JoinSession.
  bool JoinBySearch(uint32_t start_command_crc, uint32_t timeout_ms);
  static constexpr uint32_t kSearchRepeatMs = 500;

  // The local-link search (session_search.cpp). StartSearch resets the
  // session, starts its network, empties the session list and broadcasts a
  // query; with `by_name` the search looks for the session named by the
  // front end's name text.
  bool StartSearch(bool by_name);
  // Packet 2 with a fresh random nonce (kept), broadcast on port 1002.
  bool BroadcastSearchQuery();
  // A client takes one packet from the broadcast socket: an announcement
  // (3) of this console's nonce whose table image the validator takes and
  // whose host slot is the sender is listed, or, searching by name, taken as
  // the session to join when its name matches (`found_session`). True when
  // an announcement was taken.
  bool ListenForHosts();
  // A host takes one packet from the broadcast socket: a search query (2)
  // with the marker is answered by broadcast with packet 3 (its nonce and
  // this session's table image). True when one was answered.
  bool AnswerSearchQuery();

  // The lobby (session_lobby.cpp). SendLobbyState sends packet 19 with the
  // local player's state (the host adds its seed, spawn block and table, and
  // with `start` takes the seed and closes the session) to `target`, else to
  // every other player; true when every send succeeded.
  bool SendLobbyState(bool ready, bool request, bool reply, bool start, const NetPlayerSlot* target);
  // The front end's state every frame: the local ready flag alone.
  bool SendLocalLobbyState();
  // A lobby state that passed the gate (see the .cpp).
  void ReceiveLobbyState(const uint8_t* packet, const platform::NetAddress4& from);
  // The host starts the match: packet 12 to every other player, then
  // pumping until each is acknowledged or 4000 ms passed; mode 4. False
  // (and nothing sent) unless hosting with more than one player.
  bool StartMatch();
  // Leaves the session: the leave packet, up to 5000 ms for its
  // acknowledgements, then Reset and StartNetwork. Alone, nothing is sent
  // and nothing waited for.
  bool Leave();
  // The host kicks a player: kept in the kicked ring, told with packet 8,
  // then dropped for all when that send succeeded.
  bool KickPlayer(uint32_t player_id);
  // A client's match over (packet 7): sound and rumble stop, a pending
  // transfer is withdrawn or declined, then a 2500 ms wait.
  void HandleMatchOver();
  // The next session seed of the run's Park-Miller generator.
  uint32_t NextSeed();
  // The mode-4 step: the host announces its new player (16) and goes back
  // to its lobby (3) or on in session (6); a client tells the host it joined
  // (10) and goes to 6 with two players, else to 5.
  void FinishJoinStep();

  // The mesh of players (session_mesh.cpp): a player announced by the host
  // (16) is added and introduced to (17); the new player reports each
  // introduction to the host (18); the host confirms (18) a player that
  // reached every other one.
  void HandlePlayerAnnouncement(const uint8_t* packet);
  void HandleIntroduction(const uint8_t* packet, const platform::NetAddress4& from);
  void HandleContactReport(const uint8_t* packet, const platform::NetAddress4& from);
  // The host tells a player it reached every other one (18 from the host).
  bool ConfirmContacts(const NetPlayerSlot& player);

  // Appends a record to the outgoing block; dropped without notice when the
  // block would pass its append limit.
  bool QueueGameMessage(const uint8_t* record, size_t size);
  // A player the host dropped: reported in the next turn's block (kind 39).
  void AddDepartedPlayer(uint32_t player_id);
  // A record the debug console sends ("Net.Send"): appended at once while a
  // level runs, else held for the level's first frame.
  void SendConsoleRecord(const uint8_t* record, size_t size);

  // The turn steps (see the .cpp).
  void RunLocalMessageTurns();
  void RunNetworkMessageTurns();
  void FeedPlaybackMessageBlocks();
  void SendTurnBlock();
  void SendEmptyTurnBlock();
  void ReceiveTurnBlocks();
  void TickOutgoingQueue();
  void UpdateTurnWindow();
  // Records the block (when a recording runs) and applies it, through the
  // apply gate.
  void ApplyBlock(const CGameMessageBlock& block);

  // The game clock's turn and whether the current frame starts a turn.
  static uint32_t CurrentTurn();
  static bool IsTurnBoundary();

  uint32_t mode = kModeIdle;
  uint32_t seed = 0;
  uint32_t pace_stamp_ms = 0;
  uint32_t pace_credit_ms = 0;

  // Lockstep state.
  CGameMessageBlock outgoing;
  CGameMessageBlockQueue apply_queue{kApplyBlocks};
  CGameMessageBlockQueue waiting_queue{kWaitingBlocks};
  CGameMessageBlockQueue sent_queue{kSentBlocks};
  CGameMessageBlockQueue received_queue{kReceivedBlocks};
  CNetChecksumList checksums;
  uint32_t run_limit = 0;
  uint32_t acknowledged_turn = 0;
  uint32_t acknowledged_copy = 0;
  uint32_t current_turn = 0;
  uint32_t last_sent_turn = 0;
  uint8_t checks_active = 1;
  uint8_t hold = 0;
  // The world checksum this session stamps into the blocks it sends, and the
  // lead of the run limit over the acknowledged turn (2, or 1 after a jump).
  uint32_t current_world_checksum = 0;
  uint32_t run_limit_lead = 2;
  uint32_t departed_players[8] = {};
  uint32_t departed_count = 0;
  // Players that left while blocks of theirs may still be due: their blocks
  // are applied, on every console alike, up to the turn at which the host's
  // players-removed record (kind 39) naming them is applied, and dropped
  // after it. `last_turn` is kOpenTurn until that record is applied.
  static constexpr uint32_t kOpenTurn = 0xFFFFFFFFu;
  struct DepartingPlayer {
    uint32_t player_id = 0;
    uint32_t last_turn = kOpenTurn;
  };
  static constexpr int kDepartingPlayers = 16;
  DepartingPlayer departing[kDepartingPlayers];
  uint32_t departing_count = 0;
  // Keeps applying the player's blocks (DropPlayer) until the host's
  // record says up to which turn.
  void NoteDepartingPlayer(uint32_t player_id);
  // The host's players-removed record applied at `turn`: the players named
  // have their blocks applied up to that turn.
  void NotePlayersRemoved(const uint32_t* ids, uint32_t count, uint32_t turn);
  // The departing record of a player, or null.
  const DepartingPlayer* FindDeparting(uint32_t player_id) const;

  CNetSlotTable slots;
  CNetSocket broadcast_socket;
  CNetSocket game_socket;
  CNetEndpoint control_endpoint;
  uint8_t network_started = 0;
  // Starts of the network this run: the first opens only the voice socket,
  // every later one starts voice chat with its engine.
  uint32_t network_starts = 0;
  // Buffer transfers with the other players (packets 20 to 28).
  CNetTransferManager transfers;

  // The sync dump (sync_dump.cpp). At the first confirmed turn whose world
  // checksums disagree this console writes its snapshot to
  // "U:\syncsave.local.bin" and, on a client, offers it to the host.
  void WriteSyncDump(uint32_t turn);
  // Keeps `bytes` as the dump of `turn`, writes them to the local file and,
  // on a client, offers them to the host.
  void StoreSyncDump(uint32_t turn, std::vector<uint8_t> bytes);
  // On the host, each frame: takes a player's offered sync dump into
  // `sync_dump_in` (one transfer at a time; the manager writes it out).
  void AcceptSyncDumps();
  // The turn of the dump written (0: none yet this session), the bytes a
  // client offers and the bytes the host receives.
  uint32_t sync_dump_turn = 0;
  std::vector<uint8_t> sync_dump;
  std::vector<uint8_t> sync_dump_in;

  // Control packets (session_control.cpp).
  // Writes the type and the next sequence number into `buffer` (889 bytes)
  // and prepares the type's payload; returns the buffer.
  uint8_t* BuildControlPacket(uint8_t type, uint8_t* buffer) const;
  // Handles a packet that passed the receive gate; false for types the
  // session does not handle.
  bool DispatchControlPacket(const uint8_t* packet, const platform::NetAddress4& from);
  // Takes every new control packet of the frame through the gate and
  // dispatch, then resends what waits for an acknowledgement.
  void ReceiveControlPackets();
  // What the receive gate is told of this console.
  ControlGateState GateState() const;
  // Packet 13 to every other player; the game-started-by-host flag set.
  bool SendStartGame();
  // Sends the packet to every used slot that is not local; true when every
  // send succeeded.
  bool SendToAllPlayers(const uint8_t* packet);
  // Removes the player of the id (never the local one) and its queued
  // packets; false when no such player is in the table.
  bool DropPlayer(uint32_t player_id);
  // Drops the player here, then tells every other player (packet 30).
  bool DropPlayerForAll(uint32_t player_id);
  // The leave packet (9) with the local player's id to every other player.
  bool SendLeavePacket();
  // Keepalives and silence, each service step while a session runs
  // (session_keepalive.cpp): every kKeepaliveMs a client sends packet 11 to
  // the host and the host to every other player. A client that has not
  // heard its host for kLastHeardMs hands over to the UI manager's lost-host
  // handling; a host drops for all every player silent that long, and every
  // player not fully connected when its join timer runs out.
  void AnnounceLocalSlot();
  // The leaderboard ranks of the players (session_slot_ranks.cpp): in an
  // online match (the UI is not on the local link) while signed in, each filled slot's rank on the session
  // campaign's board is asked of the online manager, one slot at a time and
  // without waiting: the slot's rank is written when the answer comes (-1
  // for a player without a row). Each service step.
  void StepSlotRanks();
  // Handles what arrives until every queued control packet is acknowledged
  // or `max_ms` of real time have passed.
  void FlushControlPackets(uint32_t max_ms);
  // The end-of-session sequence: the leave packet to every other player,
  // then Reset and StartNetwork.
  void EndSession();

  // The local-link search: its nonce, whether it looks for one named
  // session, the sessions found, and the one found by name.
  uint32_t search_nonce = 0;
  uint8_t join_by_name = 0;
  CSessionList session_list;
  uint8_t session_found = 0;
  SessionListRecord found_session;
  uint32_t search_answers = 0;

  // Set by packet 13 (the host started the game); the front end reads it.
  uint8_t game_started_by_host = 0;
  // Players the host kicked: a ring of 16 records.
  struct KickedRecord {
    uint32_t player_id = 0;
    uint8_t user_id[8] = {};
    uint32_t user_flags = 0;
  };
  static constexpr int kKickedRecords = 16;
  KickedRecord kicked_list[kKickedRecords];
  uint32_t kicked_cursor = 0;
  // Row: a joining player's slot index; column: another player's slot
  // index; value: that player's id once the joiner reported contact.
  uint32_t contact[kSlotTimers][kSlotTimers] = {};
  // The slot index of the player the host accepted and has not announced
  // yet, -1 none.
  int new_player = -1;
  // Lobby flags: the host's state arrived (reply), the match's seed arrived
  // (start), the lobby screens run; packet 12 arrived.
  uint8_t host_state_received = 0;
  uint8_t game_started = 0;
  uint8_t lobby_active = 0;
  uint8_t match_started = 0;
  // Set by Leave while it waits; a match over is then ignored.
  uint8_t leaving = 0;
  // Players the host waits for before it starts the match.
  int players_wanted = 2;
  // Set when this console was kicked by the host.
  uint8_t kicked = 0;
  // The lobby's roster-changed flag; the front end reads and clears it.
  uint8_t roster_changed = 0;
  // A host takes join requests while this is set.
  uint8_t accepting_joins = 0;
  // The host a join request went to, while its answer is awaited.
  uint8_t awaiting_answer = 0;
  platform::NetAddress4 asked_host;
  // The level the asked host's table must start (0: any).
  uint32_t asked_level = 0;

  // The state time-out: the answer to a join request (kind 8), the
  // acknowledgements of the match start (kind 2).
  static constexpr uint32_t kStateKindStartMatch = 2;
  static constexpr uint32_t kStateKindJoinAnswer = 8;
  CNetStateTimeout state_timer;
  CPerfTimer resend_timer{kResendMs};
  CPerfTimer wait_timer{kWaitMs};
  CPerfTimer keepalive_timer{kKeepaliveMs};
  CPerfTimer last_heard[kSlotTimers];
  // Per slot index: the time a player the host accepted has to reach every
  // other player.
  static constexpr uint32_t kJoinMs = 10000;
  CPerfTimer join_timers[kSlotTimers];
  // Keepalives sent, and players dropped for silence, for the console.
  uint32_t keepalives_sent = 0;
  uint32_t players_timed_out = 0;
  // Set once the lost host has been handed to the UI manager.
  uint8_t host_silent = 0;

  // The lobby and match side (session_lobby.cpp). Offline the session
  // stays idle: no match, no host, no lobby.
  // Returns the session to its initial state: the game socket closed, the
  // mode idle, the slot table and the lobby fields cleared.
  void Reset();
  // Stops matchmaking (a host also ends its match), resets the session and
  // restarts its network.
  void LeaveMatch();
  // Sends a line of chat text to the session's players (at most 255
  // characters); true when it was taken.
  bool SendChatText(const char16_t* text);
  // Checks the network link every 4000 ms while online; a lost link is
  // recorded as online error 0xF0000001.
  void CheckLink();
  // The per-frame step of the session's current mode.
  void Pump();
  // The per-frame steps the UI manager runs outside a running game.
  void UpdateLobby();
  void IdleStep();
  // Mutes the remote player of used slot `slot` (both ways: neither sent
  // to nor played).
  void MutePlayer(int slot);
  // Whether the remote player of used slot `slot` is talking now.
  bool IsPlayerTalking(int slot) const;

  // Voice (voice_chat_session.cpp): the voice chat's socket on port 1003
  // (kind 4) and the chat itself.
  // The communicator of the user's port was inserted or removed.
  void OnCommunicatorChanged(bool present);
  // Whether the player of used slot `used_index` is muted (or voice-banned).
  bool IsSlotVoiceMuted(int used_index) const;
  // Sends a voice packet to every player who may hear the local one and is
  // not muted; false on a send error or without a local slot.
  bool SendVoicePacket(const uint8_t* packet, size_t length);
  // Reads one voice datagram (false when none waits); one from a player
  // who may not be heard, or who is muted, comes back with length 0.
  bool ReceiveVoiceDatagram(VoiceDatagram* datagram);
  // Empties a read datagram whose sender's slot is muted, and counts it.
  void DropMutedVoice(VoiceDatagram* datagram);
  platform::INetwork& VoiceNetwork() const { return Network(); }
  // Voice through the online service's relay (--online-voice relay) in
  // place of the socket: while signed in, the presence names this
  // session and a hello each second tells the relay where this console
  // is; packets go to each recipient through the relay, and what the
  // relay forwards passes the same source checks as a datagram.
  bool voice_relay = false;
  void KeepVoiceRelay();
  uint32_t voice_relay_hello_ms = 0;
  bool voice_relay_said = false;
  CNetSocket voice_socket;
  CVoiceChat voice_chat{this};
  // Whether the slot the settings word names as the host's is in use.
  bool HostSlotInUse() const { return slots.GetHostSlot() != nullptr; }

  uint8_t lan_session = 0;
  uint8_t host_flag = 0;
  // Set when the host of the match has left; the UI manager reacts.
  uint8_t host_has_left = 0;
  uint8_t lobby_change = 0;
  // By slot index, the player (id + 1, 0 none) whose rank was asked, and
  // the player whose look-up runs (-1 none).
  uint32_t rank_asked_for[CNetSlotTable::kSlots] = {};
  int32_t rank_player = -1;
  uint8_t end_of_match = 0;
  uint32_t selected_level = 0;
  CPerfTimer link_timer{4000};

  // Counts for the log and the tests.
  uint32_t blocks_applied = 0;
  uint32_t blocks_recorded = 0;
  uint32_t blocks_dropped_late = 0;
  uint32_t blocks_refused = 0;

 private:
  platform::INetwork& Network() const;
  // The hold condition of a network game: the current turn has reached the
  // run limit, the checks are off, or the local player is not in the game.
  bool HoldCondition() const;
  // A network game runs: the UI manager's network-game flag is set and the
  // slot table holds players.
  bool NetworkGameRuns() const;
  // Whether the block may enter: its records walk exactly its Length, its
  // DueTurn is its CreationTurn + 2 and its CreationTurn lies in
  // (acknowledged turn, current turn + 2].
  bool AcceptReceived(const CGameMessageBlock& block) const;
  void TakeReceived(const CGameMessageBlock& block);
  // The playback stream, or null.
  static CBitStream* PlaybackStream();
  static CBitStream* RecordStream();

  // Appends the records the console held.
  void AppendHeldConsoleRecords();
  // The join's steps (session_join.cpp).
  // The next new control packet within `max_ms` of real time, resending
  // what waits meanwhile.
  bool WaitForControlPacket(uint8_t* packet, platform::NetAddress4* from, uint32_t max_ms);
  // The system-link host's table: a new registered key, this console's
  // player as the host's.
  bool CreateHostTable(uint32_t level_id);
  // The host's answer to a join request: the table image (5) with the
  // joiner added, or a refusal (6).
  void AnswerJoinRequest(const uint8_t* request, const platform::NetAddress4& from);
  // The joiner takes the host's image: validated, its own slot marked local,
  // connected to the host.
  bool TakeHostTable(const uint8_t* image, const platform::NetAddress4& own);
  // Both consoles of a join enter the session with the table built.
  bool EnterJoinedSession(bool hosting);
  // A join answer (5 accepted and its table taken: 1; 6 or a table that
  // cannot be taken: -1; any other packet: 0).
  int TakeJoinAnswer(const uint8_t* packet);
  // An accepted joiner enters the host's lobby.
  void EnterJoinedLobby();
  // The mode-2 step of Pump: the host's answer, when it came.
  void StepJoinRequest();
  // One pass of the pre-loop session: search answers, one control packet
  // (join requests on the host), the mode-4 step and the keepalives.
  void ServiceOnce(uint32_t wait_ms);
  // Every other player in the table reached every other one.
  bool MeshComplete() const;

  platform::INetwork* network_ = nullptr;
  std::vector<std::vector<uint8_t>> held_console_records_;
};

