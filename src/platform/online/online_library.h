#pragma once
// The console's online library over the game's own online service
// (online_service, TCP on loopback): stored accounts, logon, presence, the
// friend list with its actions and game invitations, and finding a
// friend's session.
//
// Work that takes time is a task: starting it returns 0 and a handle; the
// owner continues it once a frame (or in a wait) and closes it at the end.
// A task answers 0 while working, a status above 0 (finished, new results,
// nothing more to do, logon holds) or a negative error code. The socket is
// non-blocking and read and written only when a task is continued or a
// request waits, on the caller's (main) thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/account_store.h"
#include "platform/online/match_wire.h"
#include "platform/online/online_wire.h"

namespace platform {

// Task answers.
inline constexpr int32_t kTaskFinished = 0x001500F0;
inline constexpr int32_t kTaskNewResults = 0x001500F1;
inline constexpr int32_t kTaskNothingMore = 0x001500F2;
inline constexpr int32_t kTaskLogonHolds = 0x001510F0;
// Codes of the library.
inline constexpr int32_t kOnlineLinkDown = static_cast<int32_t>(0x80151000u);
inline constexpr int32_t kOnlineNoService = static_cast<int32_t>(0x80151001u);
inline constexpr int32_t kOnlineTimedOut = static_cast<int32_t>(0xF0000001u);
inline constexpr int32_t kOnlineBadHandle = static_cast<int32_t>(0x80151002u);
// A property that is not in the details: it must be downloaded.
inline constexpr int32_t kOnlineMustDownload = static_cast<int32_t>(0x80155A02u);
inline constexpr int32_t kOnlineNoProperty = static_cast<int32_t>(0x80155A03u);
inline constexpr int32_t kOnlineTooLarge = static_cast<int32_t>(0x80155A04u);
inline constexpr int32_t kOnlineBadMessage = static_cast<int32_t>(0x80155A05u);

using OnlineTask = uint32_t;

struct OnlineConfig {
  std::string host;  // empty: no service, the link is down
  uint16_t port = 0;
  std::string accounts_path;
  uint32_t wait_deadline_ms = 10000;  // a wait in place
  // The console's online setting: 1 allows the automatic sign-in.
  uint32_t online_setting = 1;
};

class OnlineLibrary {
 public:
  static OnlineLibrary& Get();

  // Selects the service (--online); an empty host takes the link down.
  void Configure(const OnlineConfig& config);
  const OnlineConfig& Config() const { return config_; }
  // The network link: up when a service is configured.
  bool LinkUp();

  int32_t GetStoredAccounts(std::vector<StoredAccount>& accounts);

  // Logs `account` on (its secret from the account store); the task holds
  // the connection and answers kTaskLogonHolds while it lasts.
  int32_t Logon(const StoredAccount& account, OnlineTask& task);
  // The logon's own code: 0 when the service accepted it.
  int32_t LogonCode() const { return logon_code_; }
  // The signed-in user as the service named it.
  const StoredAccount& LoggedOnAccount() const { return logged_on_; }
  // 0 when the service can be used (the logon holds).
  int32_t ServiceStatus(uint32_t service) const;

  // The presence of the signed-in user; waits for the service's answer.
  int32_t SetPresence(uint32_t flags, const uint8_t session_id[8], uint32_t host_address, uint16_t host_port);
  // Answers kTaskNothingMore once every request sent has its answer.
  int32_t StartNotification(OnlineTask& task);

  // The friend list: the task answers kTaskNewResults when a new list
  // came; after StopFriends it answers kTaskFinished.
  int32_t StartFriends(OnlineTask& task);
  void StopFriends(OnlineTask task);
  // The task waits on an answer of the service.
  bool TaskWaiting(OnlineTask task) {
    const Task* t = FindTask(task);
    return t != nullptr && t->sequence != 0;
  }
  const std::vector<online_wire::Friend>& Friends() const { return friends_; }

  // The friend actions (wait for the service's answer): 0 or the code.
  int32_t FriendRequest(uint64_t user_id, uint32_t user_flags);
  int32_t RemoveFriend(uint64_t user_id, uint32_t user_flags);
  int32_t AnswerFriendRequest(uint64_t user_id, uint32_t user_flags, uint32_t answer);
  int32_t SendGameInvite(uint64_t user_id, uint32_t user_flags, const uint8_t session_id[8]);
  int32_t RevokeGameInvite(uint64_t user_id, uint32_t user_flags, const uint8_t session_id[8]);
  int32_t AnswerGameInvite(uint64_t user_id, uint32_t user_flags, uint32_t answer);

  // Finds the session with this id; its host in FoundSession once the task
  // answers kTaskFinished.
  int32_t FindSession(const uint8_t session_id[8], OnlineTask& task);
  const online_wire::Friend& FoundSession() const { return found_; }

  // Messages. The summaries are kept as the service last sent them; a
  // message arriving or being read makes the library ask again by itself.
  // ReadSummaries copies at most `capacity` (0, or kOnlineNoService when
  // not logged on); NewMessageQuery sets `state` to 1 once after the
  // service said a message came.
  int32_t ReadSummaries(online_wire::Summary* out, uint32_t capacity, uint32_t& count);
  int32_t NewMessageQuery(uint8_t& state, uint32_t& value);
  // A message being built: its type, the properties it will hold and its
  // flags. AddProperty refuses more than the declared count.
  int32_t CreateMessage(uint8_t type, uint32_t property_count, uint32_t flags, uint32_t& handle);
  int32_t AddProperty(uint32_t handle, uint16_t id, uint32_t size, const void* data);
  void DestroyMessage(uint32_t handle);
  // What a built message holds so far (the console's and the tests' view).
  struct ComposedView {
    uint8_t type = 0;
    uint32_t declared = 0;
    uint32_t flags = 0;
    std::vector<uint16_t> ids;
    std::vector<uint32_t> sizes;
  };
  bool Inspect(uint32_t handle, ComposedView& view) const;
  // Sends the built message to one recipient (a friend request or a game
  // invitation when its type says so); the task answers kTaskFinished or
  // the service's code.
  int32_t SendMessage(uint32_t handle, uint64_t user_id, uint32_t user_flags, OnlineTask& task);
  // Percent done of a send or a download.
  uint32_t TaskProgress(OnlineTask task);
  // Reads a message's details (kTaskFinished when they came).
  int32_t MessageDetails(uint32_t message_id, OnlineTask& task);
  // The number of properties the details hold, -1 when none; negative
  // codes as the task's.
  int32_t DetailsResult(OnlineTask task);
  // Copies property `id` of the details into `buffer` (at most `capacity`
  // bytes; `size` says its whole size): 0, kOnlineMustDownload,
  // kOnlineNoProperty or kOnlineTooLarge.
  int32_t ReadProperty(OnlineTask details, uint16_t id, uint32_t capacity, void* buffer, uint32_t& size);
  // Downloads the voice of the details' message into `buffer` (at most
  // `capacity` bytes); DownloadResult answers the bytes taken or a code.
  int32_t DownloadAttachment(OnlineTask details, uint8_t* buffer, uint32_t capacity, OnlineTask& task);
  int32_t DownloadResult(OnlineTask task);

  // The mute list: the service task answers kTaskNothingMore once every
  // change sent has its answer (a refused change: its code); the read task
  // answers kTaskFinished with the list in Mutes().
  int32_t StartMuteService(OnlineTask& task);
  int32_t ReadMutes(OnlineTask& task);
  int32_t ChangeMute(uint64_t user_id, uint32_t user_flags, bool mute);
  const std::vector<online_wire::MuteEntry>& Mutes() const { return mutes_; }

  // Feedback about a player (kTaskFinished or the service's code).
  int32_t SendFeedback(uint64_t user_id, uint32_t user_flags, uint32_t kind, OnlineTask& task);

  // Hosted sessions, searches and statistics (online_match_library.cpp).
  // Each starts a task that answers kTaskFinished with the service's answer
  // or its code; the results are read from the finished task, bounded and
  // checked (a malformed answer reads as kOnlineNoService).
  int32_t CreateSession(const online_wire::SessionRecord& session, OnlineTask& task);
  int32_t CreatedSession(OnlineTask task, std::array<uint8_t, 8>& session_id, std::array<uint8_t, 16>& key);
  int32_t UpdateSession(const online_wire::SessionRecord& session, OnlineTask& task);
  int32_t DeleteSession(const std::array<uint8_t, 8>& session_id, OnlineTask& task);
  int32_t SearchSessions(uint32_t query, uint32_t capacity, const std::vector<online_wire::SearchParameter>& params,
                         OnlineTask& task);
  // At most `capacity` results are taken.
  int32_t SearchResults(OnlineTask task, uint32_t capacity, std::vector<online_wire::SessionRecord>& results);
  struct StatRequest {
    uint64_t user_id = 0;
    uint32_t user_flags = 0;
    uint32_t board = 0;
  };
  int32_t ReadStats(const std::vector<StatRequest>& requests, OnlineTask& task);
  // One row of 18 values per request (a player without a row: rank -1).
  int32_t StatsResults(OnlineTask task, size_t requests, std::vector<std::vector<online_wire::StatValue>>& rows);
  int32_t WriteStats(const StatRequest& request, const std::vector<online_wire::StatValue>& values, OnlineTask& task);
  int32_t LeaderboardPage(bool pivot, uint64_t user_id, uint32_t user_flags, int32_t start_rank, uint32_t page_size,
                          uint32_t board, OnlineTask& task);
  // At most `page_size` rows are taken.
  int32_t PageResults(OnlineTask task, uint32_t page_size, uint32_t& board_size,
                      std::vector<std::vector<online_wire::StatValue>>& rows);

  int32_t ContinueTask(OnlineTask task);
  // Waits up to `ms` for bytes from the service (a console's wait).
  void Poll(int ms);
  // The one wait in place: continues `task` (after `pump`, when given,
  // each pass) until `done` holds for its answer, the answer is negative,
  // the handle is gone, the link is down or the deadline passes
  // (kOnlineTimedOut). Answers the last answer.
  template <typename Done, typename PumpFn>
  int32_t WaitTask(OnlineTask task, Done done, PumpFn pump);
  template <typename Done>
  int32_t WaitTask(OnlineTask task, Done done) {
    return WaitTask(task, done, [] {});
  }
  uint32_t OnlineSetting() const { return config_.online_setting; }
  void CloseTask(OnlineTask task);
  // Closes the connection and every task (sign-out, shutdown).
  void Disconnect();

  // The service's voice relay (online_relay.cpp), while logged on: sends
  // a hello or a voice payload for the game address `to_address` of
  // session `session_id`, signed under the logon's key; false when not
  // logged on or the payload is too long. RelayReceive takes one
  // forwarded payload of that session and its sender's game address:
  // false when none waits (a datagram that is not a sound one of the
  // relay's under the logon's key, or of another session, is dropped).
  bool RelaySend(uint8_t kind, const uint8_t session_id[8], uint32_t to_address, const uint8_t* payload,
                 size_t size);
  bool RelayReceive(const uint8_t session_id[8], uint8_t* payload, size_t capacity, size_t* size,
                    uint32_t* from_address);
  uint32_t RelayDropped() const { return relay_dropped_; }

  // Takes the bytes a service sent (the frame reader; also the fuzz
  // target's entry), as if they came over the connection.
  void TakeBytes(const uint8_t* data, size_t size);

 private:
  OnlineLibrary() = default;
  // Waits up to `ms` for bytes from the service; false once past `deadline_ms`.
  bool WaitForBytes(uint64_t deadline_ms);
  static uint64_t RealMs();
  // kReply: a request whose answer ends it (finding a session, sending a
  // message, feedback, reading details, a download, the mute list).
  enum class TaskKind : uint8_t { kNone, kLogon, kNotification, kFriends, kFind, kReply, kMuteService };
  struct Task {
    TaskKind kind = TaskKind::kNone;
    uint32_t sequence = 0;  // the request it waits on
    int32_t answer = 0;
    bool stopping = false;
    std::vector<uint8_t> reply;  // what the answer carried after its status
    uint8_t* target = nullptr;   // a download's buffer
    uint32_t capacity = 0;
    uint32_t message_id = 0;
  };
  struct Composed {
    bool used = false;
    uint8_t type = 0;
    uint32_t declared = 0;
    uint32_t flags = 0;
    std::vector<online_wire::Property> properties;
  };
  int32_t StartReply(uint16_t kind, const std::vector<uint8_t>& payload, OnlineTask& task);
  // The finished reply task's data, nullptr while it has none.
  const std::vector<uint8_t>* ReplyOf(OnlineTask task);
  Task* FindTask(OnlineTask task);
  OnlineTask NewTask(TaskKind kind);
  void Pump();
  void Lose(int32_t code, const char* reason);
  uint32_t Send(uint16_t kind, const std::vector<uint8_t>& payload);
  void OnFrame(const online_wire::Frame& frame);
  // Sends a request and waits in place for its answer (bounded).
  int32_t Request(uint16_t kind, const std::vector<uint8_t>& payload);
  int32_t FriendAction(uint16_t kind, uint64_t user_id, uint32_t user_flags, const uint32_t* answer,
                       const uint8_t* session_id);

  OnlineConfig config_;
  bool link_down_said_ = false;
  int fd_ = -1;
  enum class Stage { kClosed, kConnecting, kChallenge, kWelcome, kLive } stage_ = Stage::kClosed;
  std::vector<uint8_t> in_, out_;
  online_wire::Key secret_{};
  online_wire::Key key_{};
  online_wire::Nonce client_nonce_{};
  std::string name_;
  uint32_t next_out_ = 1;
  uint32_t last_in_ = 0;
  int32_t logon_code_ = 0;
  StoredAccount logged_on_;
  std::vector<Task> tasks_ = std::vector<Task>(16);
  // Replies not yet taken: sequence -> status.
  std::vector<std::pair<uint32_t, int32_t>> replies_;
  std::vector<online_wire::Friend> friends_;
  bool friends_changed_ = false;
  online_wire::Friend found_;
  std::vector<online_wire::Summary> summaries_;
  bool summaries_read_ = false;
  uint32_t summaries_sequence_ = 0;
  uint8_t new_message_ = 0;
  std::vector<Composed> composed_ = std::vector<Composed>(4);
  std::vector<online_wire::MuteEntry> mutes_;
  std::vector<uint32_t> mute_changes_;  // sequences of changes not answered yet
  int32_t mute_failure_ = 0;
  // The voice relay's socket (opened on first use) and its sequences.
  void CloseRelay();
  int relay_fd_ = -1;
  uint32_t relay_out_ = 0;
  uint32_t relay_in_ = 0;
  uint32_t relay_dropped_ = 0;
};

template <typename Done, typename PumpFn>
int32_t OnlineLibrary::WaitTask(OnlineTask task, Done done, PumpFn pump) {
  const uint64_t deadline = RealMs() + config_.wait_deadline_ms;
  for (;;) {
    pump();
    if (FindTask(task) == nullptr) return kOnlineBadHandle;
    const int32_t answer = ContinueTask(task);
    if (answer < 0 || done(answer)) return answer;
    if (!LinkUp()) return kOnlineLinkDown;
    if (!WaitForBytes(deadline)) return kOnlineTimedOut;
  }
}

}  // namespace platform
