/*
 * Runs the client side of the online service over one non-blocking TCP connection. Send queues
 * frames in out_; Pump moves bytes both ways and passes what arrives through TakeBytes to OnFrame.
 * OnFrame goes from challenge to welcome to live, then stores lists and puts reply statuses in
 * replies_, where ContinueTask or Request finds them by sequence number. A caller starts a task,
 * calls ContinueTask until it ends, reads the result and closes it. Requests are refused until a
 * logon is live. The shared state has no lock, so calls must not overlap across threads.
 */
#include "platform/online/online_library.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/debug/log.h"
#include "platform/system/random_bytes.h"

namespace platform {

namespace {
using online_wire::Frame;
using online_wire::Reader;
using online_wire::Writer;
}  // namespace

OnlineLibrary& OnlineLibrary::Get() {
  static OnlineLibrary library;
  return library;
}

// The old connection ends before its settings are replaced. Clearing link_down_said_ lets LinkUp
// log its message once more for the new ones.
void OnlineLibrary::Configure(const OnlineConfig& config) {
  Disconnect();
  config_ = config;
  link_down_said_ = false;
  if (!config_.host.empty())
    LOG_INFO("online", "service at %s:%u, accounts %s", config_.host.c_str(), config_.port,
             config_.accounts_path.empty() ? "(none)" : config_.accounts_path.c_str());
}

// Tells whether a service is configured, not whether it can be reached; Logon finds that out.
bool OnlineLibrary::LinkUp() {
  if (!config_.host.empty()) return true;
  if (!link_down_said_) {
    link_down_said_ = true;
    LOG_INFO("online", "no service given (--online): the network link is down");
  }
  return false;
}

// Having no path counts as success with an empty list, while a store that cannot be read or parsed
// gives kOnlineNoService.
int32_t OnlineLibrary::GetStoredAccounts(std::vector<StoredAccount>& accounts) {
  accounts.clear();
  if (config_.accounts_path.empty()) return 0;
  std::string error;
  if (!ReadAccountStore(config_.accounts_path, accounts, error)) {
    LOG_WARN("online", "account store %s refused: %s", config_.accounts_path.c_str(), error.c_str());
    return kOnlineNoService;
  }
  return 0;
}

// A handle is its slot number plus one, so 0 can mean no task: handle 3 is tasks_[2]. Slots are
// used again after CloseTask, so a closed handle must be forgotten.
OnlineLibrary::Task* OnlineLibrary::FindTask(OnlineTask task) {
  if (task == 0 || task > tasks_.size() || tasks_[task - 1].kind == TaskKind::kNone) return nullptr;
  return &tasks_[task - 1];
}

// Gives the lowest free slot, reset to its defaults, or 0 when all are taken. A finished or failed
// task keeps its slot until CloseTask.
OnlineTask OnlineLibrary::NewTask(TaskKind kind) {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i].kind == TaskKind::kNone) {
      tasks_[i] = Task{};
      tasks_[i].kind = kind;
      return static_cast<OnlineTask>(i + 1);
    }
  }
  return 0;
}

void OnlineLibrary::CloseTask(OnlineTask task) {
  Task* t = FindTask(task);
  if (t == nullptr) return;
  // Kept aside because the kind is wiped with the slot below. The slot is freed before Disconnect,
  // which would otherwise write an answer into it.
  const bool logon = t->kind == TaskKind::kLogon;
  // An answer still on its way to a closed task is not kept.
  std::erase_if(replies_, [&](const std::pair<uint32_t, int32_t>& reply) { return reply.first == t->sequence; });
  *t = Task{};
  // Closing the logon ends the connection.
  if (logon) Disconnect();
}

// Ends the connection and clears the buffers, keys, lists, composed messages and pending mute
// changes. Tasks keep their slots so that their owners can still ask: they now answer
// kOnlineLinkDown, unless they already hold an error, which stays.
void OnlineLibrary::Disconnect() {
  CloseRelay();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    LOG_DEBUG("online", "connection closed");
  }
  stage_ = Stage::kClosed;
  in_.clear();
  out_.clear();
  secret_.fill(0);
  key_.fill(0);
  replies_.clear();
  friends_.clear();
  summaries_.clear();
  summaries_read_ = false;
  summaries_sequence_ = 0;
  new_message_ = 0;
  for (Composed& c : composed_) c = Composed{};
  mutes_.clear();
  mute_changes_.clear();
  mute_failure_ = 0;
  for (Task& t : tasks_)
    if (t.kind != TaskKind::kNone && t.answer >= 0) t.answer = kOnlineLinkDown;
}

// Ends the connection after a failure but, unlike Disconnect, keeps the lists and the replies
// already received. Tasks without an error take code as their answer. Callers return at once,
// since in_ and out_ are now empty and the stage is closed.
void OnlineLibrary::Lose(int32_t code, const char* reason) {
  LOG_WARN("online", "service %s:%u: %s; connection dropped", config_.host.c_str(), config_.port, reason);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stage_ = Stage::kClosed;
  in_.clear();
  out_.clear();
  for (Task& t : tasks_)
    if (t.kind != TaskKind::kNone && (t.answer >= 0)) t.answer = code;
}

// Queues a frame for the next Pump and returns its sequence number, which the service repeats in
// its reply. The stage picks the key: hello and proof are queued before kLive and so go out
// without the session key.
uint32_t OnlineLibrary::Send(uint16_t kind, const std::vector<uint8_t>& payload) {
  Frame frame;
  frame.kind = kind;
  frame.sequence = next_out_++;
  frame.payload = payload;
  online_wire::AppendFrame(out_, frame, stage_ == Stage::kLive ? &key_ : nullptr);
  return frame.sequence;
}

// Starts a logon without waiting for its outcome: 0 means that the hello is queued, and
// ContinueTask drives the rest. On a failure task stays 0.
int32_t OnlineLibrary::Logon(const StoredAccount& account, OnlineTask& task) {
  task = 0;
  if (!LinkUp()) return kOnlineLinkDown;
  // Must precede NewTask, or Disconnect would mark the new logon task as failed.
  Disconnect();
  const OnlineTask handle = NewTask(TaskKind::kLogon);
  if (handle == 0) return kOnlineBadHandle;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(config_.port);
  // inet_pton takes a numeric IPv4 address; a host name ends here, as nothing looks it up.
  if (::inet_pton(AF_INET, config_.host.c_str(), &address.sin_addr) != 1) {
    CloseTask(handle);
    return kOnlineNoService;
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // A non-blocking connect normally reports EINPROGRESS, which is no failure; Pump carries on
  // until the connection stands.
  if (fd_ < 0 || (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
                  errno != EINPROGRESS)) {
    LOG_WARN("online", "cannot reach the service at %s:%u: %s", config_.host.c_str(), config_.port,
                std::strerror(errno));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    tasks_[handle - 1] = Task{};
    return kOnlineNoService;
  }
  // Small frames go out at once instead of waiting to be joined with later ones.
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  stage_ = Stage::kConnecting;
  secret_ = account.secret;
  // strnlen stops at the array's end, so a name of 16 bytes without a terminator is read within
  // bounds.
  name_ = std::string(account.name, strnlen(account.name, sizeof(account.name)));
  logged_on_ = StoredAccount{};
  logon_code_ = 0;
  // Numbering starts again with the connection: the first frame out is 1, and the first one in
  // must be above 0.
  next_out_ = 1;
  last_in_ = 0;
  RandomBytes(client_nonce_.data(), client_nonce_.size());
  Writer w;
  w.Text(name_);
  w.Bytes(client_nonce_.data(), client_nonce_.size());
  Send(online_wire::kHello, w.bytes);
  LOG_DEBUG("online", "logon of %s started", name_.c_str());
  task = handle;
  return 0;
}

int32_t OnlineLibrary::ServiceStatus(uint32_t) const { return stage_ == Stage::kLive ? 0 : kOnlineNoService; }

// Moves bytes without blocking: reads until nothing waits, then writes what is queued. Reading
// first lets a frame queued by OnFrame, such as the logon proof, leave in the same call. The
// connection may be gone on return, so callers look at fd_ or the stage again.
void OnlineLibrary::Pump() {
  if (fd_ < 0) return;
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (got > 0) {
      TakeBytes(chunk, static_cast<size_t>(got));
      // A frame handled in TakeBytes may have dropped the connection.
      if (fd_ < 0) return;
      continue;
    }
    if (got == 0) {
      Lose(online_wire::kCodeKicked, "the service closed the connection");
      return;
    }
    // ENOTCONN belongs to a connect still in progress, so it ends this pass and not the
    // connection.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) break;
    if (errno == EINTR) continue;
    Lose(kOnlineNoService, std::strerror(errno));
    return;
  }
  while (!out_.empty()) {
    const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      // A partial send keeps its tail: of 100 queued bytes with 60 taken, 40 stay at the front for
      // the next turn.
      out_.erase(out_.begin(), out_.begin() + sent);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN || errno == EINTR)) break;
    Lose(kOnlineNoService, sent < 0 ? std::strerror(errno) : "send failed");
    return;
  }
  // This follows the first pass even if the connect is still under way; OnFrame accepts the
  // challenge in either stage.
  if (stage_ == Stage::kConnecting) stage_ = Stage::kChallenge;
}

// Collects bytes in in_, as one read may end inside a frame or hold several. The loop ends when
// the next frame is incomplete or when handling one closed the connection.
void OnlineLibrary::TakeBytes(const uint8_t* data, size_t size) {
  in_.insert(in_.end(), data, data + size);
  while (stage_ != Stage::kClosed) {
    Frame frame;
    // The next frame may be under either key at this point. The empty key is tried on a copy, so
    // in_ is still whole for the keyed read below when this is no refusal.
    if (stage_ == Stage::kWelcome) {
      // A refused logon is answered under the empty key.
      std::vector<uint8_t> copy = in_;
      if (online_wire::TakeFrame(copy, nullptr, frame) == online_wire::ReadResult::kFrame &&
          frame.kind == online_wire::kRefused) {
        Reader r(frame.payload.data(), frame.payload.size());
        const int32_t code = static_cast<int32_t>(r.U32());
        // A refusal must carry exactly one negative code: the bytes FF FF FF FF give -1, which is
        // kept, while 0 or a longer payload becomes kCodeBadLogon.
        logon_code_ = r.AtEnd() && code < 0 ? code : online_wire::kCodeBadLogon;
        Lose(logon_code_, "the service refused the logon");
        return;
      }
    }
    // The logon frames come under the empty key, the rest under the session key.
    const bool live = stage_ == Stage::kLive || stage_ == Stage::kWelcome;
    const online_wire::ReadResult result = online_wire::TakeFrame(in_, live ? &key_ : nullptr, frame);
    if (result == online_wire::ReadResult::kNeedMore) return;
    if (result != online_wire::ReadResult::kFrame) {
      // A refusal of the logon comes under the empty key.
      Lose(kOnlineNoService, online_wire::ReadResultName(result));
      return;
    }
    // Numbers must rise but may skip: after 5, a 4 or a second 5 is refused and a 7 is taken.
    if (frame.sequence <= last_in_) {
      Lose(kOnlineNoService, "replayed frame");
      return;
    }
    last_in_ = frame.sequence;
    OnFrame(frame);
  }
}

// Handles one frame according to the stage. A stored list is replaced only after its whole payload
// has parsed, so a malformed one drops the connection and leaves the former list in place.
void OnlineLibrary::OnFrame(const Frame& frame) {
  Reader r(frame.payload.data(), frame.payload.size());
  if (stage_ == Stage::kChallenge || stage_ == Stage::kConnecting) {
    online_wire::Nonce service{};
    r.Bytes(service.data(), service.size());
    if (frame.kind != online_wire::kChallenge || !r.AtEnd()) {
      Lose(kOnlineNoService, "malformed challenge");
      return;
    }
    // The proof and the session key both derive from the secret and the two nonces, so the secret
    // is wiped only after both are made. Once the stage is kWelcome, incoming frames are read
    // under key_, while Send waits for kLive to use it.
    const online_wire::Key proof = online_wire::LogonProof(secret_, client_nonce_, service, name_);
    Send(online_wire::kProof, std::vector<uint8_t>(proof.begin(), proof.end()));
    key_ = online_wire::SessionKey(secret_, client_nonce_, service);
    secret_.fill(0);
    stage_ = Stage::kWelcome;
    return;
  }
  if (stage_ == Stage::kWelcome) {
    StoredAccount account;
    account.user_id = r.U64();
    account.user_flags = r.U32();
    const std::string name = r.Text();
    // The length is checked before the copy into the fixed name array. account starts zeroed, so
    // the bytes after a short name stay zero.
    if (frame.kind != online_wire::kWelcome || !r.AtEnd() || name.size() > online_wire::kMaxNameBytes) {
      Lose(kOnlineNoService, "malformed welcome");
      return;
    }
    std::memcpy(account.name, name.data(), name.size());
    logged_on_ = account;
    logon_code_ = 0;
    stage_ = Stage::kLive;
    // A new logon's relay datagrams count from 1 again.
    CloseRelay();
    LOG_DEBUG("online", "logged on as %s", name.c_str());
    return;
  }
  // The payload is not read; the flag makes a friends task fetch the list again in ContinueTask.
  if (frame.kind == online_wire::kNotify) {
    friends_changed_ = true;
    return;
  }
  if (frame.kind == online_wire::kMessagesChanged) {
    new_message_ = 1;
    // A nonzero number means that a request is still unanswered, and no second one is sent beside
    // it.
    if (summaries_sequence_ == 0) summaries_sequence_ = Send(online_wire::kGetMessages, {});
    return;
  }
  if ((frame.kind & online_wire::kReplyBit) == 0) {
    Lose(kOnlineNoService, "unexpected frame");
    return;
  }
  // A reply starts with the request's sequence number and a status, 8 bytes together; the rest
  // depends on the kind.
  const uint32_t sequence = r.U32();
  const int32_t status = static_cast<int32_t>(r.U32());
  if (!r.ok()) {
    Lose(kOnlineNoService, "malformed reply");
    return;
  }
  const uint16_t kind = static_cast<uint16_t>(frame.kind & ~online_wire::kReplyBit);
  if (kind == online_wire::kGetFriends && status == 0) {
    const uint16_t count = r.U16();
    std::vector<online_wire::Friend> list;
    // Reading stops at 100 entries, so a count of 101 leaves 100 in the list, fails the size test
    // below and drops the connection.
    for (uint16_t i = 0; i < count && i < 100 && r.ok(); ++i) {
      online_wire::Friend f;
      if (!online_wire::ReadFriend(r, f)) break;
      list.push_back(f);
    }
    if (!r.AtEnd() || list.size() != count) {
      Lose(kOnlineNoService, "malformed friend list");
      return;
    }
    friends_ = std::move(list);
  } else if (kind == online_wire::kFindSession && status == 0) {
    online_wire::Friend host;
    if (!online_wire::ReadFriend(r, host) || !r.AtEnd()) {
      Lose(kOnlineNoService, "malformed session answer");
      return;
    }
    found_ = host;
  } else if (kind == online_wire::kGetMessages && status == 0) {
    const uint16_t count = r.U16();
    std::vector<online_wire::Summary> list;
    // Entries beyond the limit are still read, because the AtEnd test needs the whole payload
    // consumed.
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
      online_wire::Summary summary;
      if (!online_wire::ReadSummary(r, summary)) break;
      // The list holds at most 125; the rest are not kept.
      if (list.size() < online_wire::kMaxSummaries) list.push_back(summary);
    }
    if (!r.AtEnd()) {
      Lose(kOnlineNoService, "malformed message list");
      return;
    }
    summaries_ = std::move(list);
    summaries_read_ = true;
    if (sequence == summaries_sequence_) summaries_sequence_ = 0;
  } else if (kind == online_wire::kGetMutes && status == 0) {
    const uint16_t count = r.U16();
    std::vector<online_wire::MuteEntry> list;
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
      online_wire::MuteEntry entry;
      entry.user_id = r.U64();
      entry.user_flags = r.U32();
      if (r.ok() && list.size() < online_wire::kMaxMutes) list.push_back(entry);
    }
    if (!r.AtEnd()) {
      Lose(kOnlineNoService, "malformed mute list");
      return;
    }
    mutes_ = std::move(list);
  } else if (kind == online_wire::kSetMute) {
    // Replies to mute changes end here and never reach replies_, as no task waits for one by
    // number; the mute service task watches mute_changes_ and mute_failure_ instead.
    std::erase(mute_changes_, sequence);
    if (status < 0) mute_failure_ = status;
    return;
  }
  if (kind == online_wire::kGetMessages && sequence == summaries_sequence_) {
    summaries_sequence_ = 0;
    return;
  }
  // What a request's answer carries stays with its task.
  for (Task& t : tasks_) {
    if (t.kind == TaskKind::kReply && t.sequence == sequence) {
      // Number and status are cut off, so a 20-byte payload leaves 12 bytes in t.reply. The data
      // is stored before the status is queued, so a task that finishes already has it.
      const size_t taken = std::min<size_t>(8, frame.payload.size());
      t.reply.assign(frame.payload.begin() + static_cast<std::ptrdiff_t>(taken), frame.payload.end());
    }
  }
  if (replies_.size() < 64) replies_.emplace_back(sequence, status);
}

// Pumps, then advances one task without blocking and returns 0 while it is pending, an error, or a
// kTask value. For a reply task this is where answer becomes kTaskFinished, so DetailsResult,
// ReadProperty and DownloadResult have nothing to give before it has been called.
int32_t OnlineLibrary::ContinueTask(OnlineTask task) {
  Pump();
  Task* t = FindTask(task);
  if (t == nullptr) return kOnlineBadHandle;
  if (t->answer < 0) return t->answer;
  // Removes the reply it finds, so a status is handed out once.
  const auto take_reply = [&](uint32_t sequence, int32_t& status) {
    for (auto it = replies_.begin(); it != replies_.end(); ++it) {
      if (it->first == sequence) {
        status = it->second;
        replies_.erase(it);
        return true;
      }
    }
    return false;
  };
  int32_t status = 0;
  switch (t->kind) {
    case TaskKind::kLogon:
      if (stage_ == Stage::kLive) return kTaskLogonHolds;
      if (fd_ < 0) return logon_code_ != 0 ? logon_code_ : online_wire::kCodeBadLogon;
      return 0;
    // Nothing more once every frame it carries has gone out.
    case TaskKind::kNotification: return out_.empty() ? kTaskNothingMore : 0;
    case TaskKind::kFriends:
      // A stopped task ends without waiting for a request still under way; CloseTask removes its
      // reply if that has already come.
      if (t->stopping) return kTaskFinished;
      if (t->sequence != 0 && take_reply(t->sequence, status)) {
        t->sequence = 0;
        if (status < 0) return t->answer = status;
        return kTaskNewResults;
      }
      // A change noted during a request keeps the flag set and leads to one more request after the
      // reply. The flag is cleared before Pump, so a notice read there is not lost.
      if (t->sequence == 0 && friends_changed_ && stage_ == Stage::kLive) {
        friends_changed_ = false;
        t->sequence = Send(online_wire::kGetFriends, {});
        Pump();
      }
      return 0;
    case TaskKind::kFind:
    case TaskKind::kReply:
      // Once set, the answer stays, so asking again gives the same result.
      if (take_reply(t->sequence, status)) t->answer = status < 0 ? status : kTaskFinished;
      return t->answer;
    case TaskKind::kMuteService:
      // A failed change is reported once and does not end the task; later calls answer for the
      // changes still open.
      if (mute_failure_ < 0) {
        status = mute_failure_;
        mute_failure_ = 0;
        return status;
      }
      return mute_changes_.empty() ? kTaskNothingMore : 0;
    case TaskKind::kNone: break;
  }
  return kOnlineBadHandle;
}

// This task has no request of its own: ContinueTask waits for out_ to drain. A missing logon and a
// full task table both give kOnlineNoService.
int32_t OnlineLibrary::StartNotification(OnlineTask& task) {
  task = stage_ == Stage::kLive ? NewTask(TaskKind::kNotification) : 0;
  return task != 0 ? 0 : kOnlineNoService;
}

// The first list is asked for at once; ContinueTask asks for later ones when friends_changed_ is
// set, until StopFriends.
int32_t OnlineLibrary::StartFriends(OnlineTask& task) {
  task = 0;
  if (stage_ != Stage::kLive) return kOnlineNoService;
  task = NewTask(TaskKind::kFriends);
  if (task == 0) return kOnlineBadHandle;
  tasks_[task - 1].sequence = Send(online_wire::kGetFriends, {});
  friends_changed_ = false;
  Pump();
  return 0;
}

void OnlineLibrary::StopFriends(OnlineTask task) {
  if (Task* t = FindTask(task); t != nullptr && t->kind == TaskKind::kFriends) t->stopping = true;
}

// steady_clock does not jump when the system time is set, so deadlines built on it hold.
uint64_t OnlineLibrary::RealMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Sleeps for about 5 ms at most and returns true whether or not bytes came; false means that the
// deadline has passed. The short slices let the caller pump again, which also retries unsent
// bytes.
bool OnlineLibrary::WaitForBytes(uint64_t deadline_ms) {
  const uint64_t now = RealMs();
  if (now >= deadline_ms) {
    LOG_WARN("online", "a wait had no answer within %u ms", config_.wait_deadline_ms);
    return false;
  }
  if (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  return true;
}

// Pumps after the wait even if nothing came. A negative ms waits without limit, as poll does.
void OnlineLibrary::Poll(int ms) {
  if (fd_ < 0) return;
  pollfd p{fd_, POLLIN, 0};
  ::poll(&p, 1, ms);
  Pump();
}

// Blocks the caller, unlike the task calls. Replies to other requests that arrive meanwhile stay
// in replies_ for their tasks. The search comes before the fd_ test, so an answer that arrived
// just before the connection closed is still returned.
int32_t OnlineLibrary::Request(uint16_t kind, const std::vector<uint8_t>& payload) {
  if (stage_ != Stage::kLive) return kOnlineNoService;
  const uint32_t sequence = Send(kind, payload);
  // The wait in place: the socket is pumped until the answer comes, the
  // connection goes or the deadline passes.
  const uint64_t deadline = RealMs() + config_.wait_deadline_ms;
  for (;;) {
    Pump();
    for (auto it = replies_.begin(); it != replies_.end(); ++it) {
      if (it->first == sequence) {
        const int32_t status = it->second;
        replies_.erase(it);
        return status;
      }
    }
    if (fd_ < 0) return online_wire::kCodeKicked;
    if (!WaitForBytes(deadline)) return kOnlineTimedOut;
  }
}

int32_t OnlineLibrary::SetPresence(uint32_t flags, const uint8_t session_id[8], uint32_t host_address,
                                   uint16_t host_port) {
  Writer w;
  w.U32(flags);
  w.Bytes(session_id, 8);
  w.U32(host_address);
  w.U16(host_port);
  return Request(online_wire::kSetPresence, w.bytes);
}

// Builds the payload shared by the friend and invite calls. A null answer or session_id is left
// out, so a removal is 8 + 4 = 12 bytes, an answer 16 and an invite 20. Success marks the friend
// list as changed, and a running friends task then fetches it again.
int32_t OnlineLibrary::FriendAction(uint16_t kind, uint64_t user_id, uint32_t user_flags, const uint32_t* answer,
                                    const uint8_t* session_id) {
  Writer w;
  w.U64(user_id);
  w.U32(user_flags);
  if (answer != nullptr) w.U32(*answer);
  if (session_id != nullptr) w.Bytes(session_id, 8);
  const int32_t status = Request(kind, w.bytes);
  if (status == 0) friends_changed_ = true;
  return status;
}

int32_t OnlineLibrary::FriendRequest(uint64_t user_id, uint32_t user_flags) {
  return FriendAction(online_wire::kFriendRequest, user_id, user_flags, nullptr, nullptr);
}
int32_t OnlineLibrary::RemoveFriend(uint64_t user_id, uint32_t user_flags) {
  return FriendAction(online_wire::kRemoveFriend, user_id, user_flags, nullptr, nullptr);
}
int32_t OnlineLibrary::AnswerFriendRequest(uint64_t user_id, uint32_t user_flags, uint32_t answer) {
  return FriendAction(online_wire::kAnswerFriend, user_id, user_flags, &answer, nullptr);
}
int32_t OnlineLibrary::SendGameInvite(uint64_t user_id, uint32_t user_flags, const uint8_t session_id[8]) {
  return FriendAction(online_wire::kInvite, user_id, user_flags, nullptr, session_id);
}
int32_t OnlineLibrary::RevokeGameInvite(uint64_t user_id, uint32_t user_flags, const uint8_t session_id[8]) {
  return FriendAction(online_wire::kRevokeInvite, user_id, user_flags, nullptr, session_id);
}
int32_t OnlineLibrary::AnswerGameInvite(uint64_t user_id, uint32_t user_flags, uint32_t answer) {
  return FriendAction(online_wire::kAnswerInvite, user_id, user_flags, &answer, nullptr);
}

int32_t OnlineLibrary::FindSession(const uint8_t session_id[8], OnlineTask& task) {
  task = 0;
  if (stage_ != Stage::kLive) return kOnlineNoService;
  task = NewTask(TaskKind::kFind);
  if (task == 0) return kOnlineBadHandle;
  // Cleared so that a failed search does not show an earlier host. There is one found_, so a
  // second search overwrites the first.
  found_ = online_wire::Friend{};
  tasks_[task - 1].sequence = Send(online_wire::kFindSession, std::vector<uint8_t>(session_id, session_id + 8));
  Pump();
  return 0;
}

// ---- messages ----

int32_t OnlineLibrary::StartReply(uint16_t kind, const std::vector<uint8_t>& payload, OnlineTask& task) {
  task = 0;
  if (stage_ != Stage::kLive) return kOnlineNoService;
  task = NewTask(TaskKind::kReply);
  if (task == 0) return kOnlineBadHandle;
  // The number ties the reply to this slot: OnFrame stores the payload there and ContinueTask sets
  // the answer.
  tasks_[task - 1].sequence = Send(kind, payload);
  Pump();
  return 0;
}

// Copies from the stored list and blocks only while no list has come since the logon. out needs
// room for capacity entries: with 7 stored and a capacity of 5, count is 5.
int32_t OnlineLibrary::ReadSummaries(online_wire::Summary* out, uint32_t capacity, uint32_t& count) {
  count = 0;
  if (stage_ != Stage::kLive) return kOnlineNoService;
  Pump();
  if (!summaries_read_) {
    // The first read waits for the list (bounded).
    if (summaries_sequence_ == 0) summaries_sequence_ = Send(online_wire::kGetMessages, {});
    const uint64_t deadline = RealMs() + config_.wait_deadline_ms;
    while (!summaries_read_ && fd_ >= 0) {
      Pump();
      // After a timeout the request number stays set, so the next call waits for the same request.
      if (!summaries_read_ && !WaitForBytes(deadline)) return kOnlineTimedOut;
    }
    if (!summaries_read_) return kOnlineNoService;
  }
  for (const online_wire::Summary& summary : summaries_) {
    if (count == capacity) break;
    out[count++] = summary;
  }
  return 0;
}

// Reading clears the flag, so one or more change notices show as a single 1. value is the size of
// the stored list, which may still await its refresh.
int32_t OnlineLibrary::NewMessageQuery(uint8_t& state, uint32_t& value) {
  state = 0;
  value = 0;
  if (stage_ != Stage::kLive) return kOnlineNoService;
  Pump();
  state = new_message_;
  value = static_cast<uint32_t>(summaries_.size());
  new_message_ = 0;
  return 0;
}

// Builds the message locally; nothing is sent before SendMessage. property_count limits what
// AddProperty accepts, and the handle is the slot plus one, as with tasks. The slot stays taken
// until DestroyMessage or Disconnect.
int32_t OnlineLibrary::CreateMessage(uint8_t type, uint32_t property_count, uint32_t flags, uint32_t& handle) {
  handle = 0;
  if (type < online_wire::kMessagePlain || type > online_wire::kMessageInvite ||
      property_count > online_wire::kMaxProperties)
    return kOnlineBadMessage;
  for (size_t i = 0; i < composed_.size(); ++i) {
    if (composed_[i].used) continue;
    composed_[i] = Composed{true, type, property_count, flags, {}};
    handle = static_cast<uint32_t>(i + 1);
    return 0;
  }
  return kOnlineBadHandle;
}

// Copies the data, so the caller's buffer need not outlive the call. With 2 properties declared, a
// third gives kOnlineBadMessage.
int32_t OnlineLibrary::AddProperty(uint32_t handle, uint16_t id, uint32_t size, const void* data) {
  if (handle == 0 || handle > composed_.size() || !composed_[handle - 1].used) return kOnlineBadHandle;
  Composed& message = composed_[handle - 1];
  if (message.properties.size() >= message.declared || data == nullptr || size > online_wire::kMaxVoiceBytes)
    return kOnlineBadMessage;
  online_wire::Property property;
  property.id = id;
  property.size = size;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  property.data.assign(bytes, bytes + size);
  message.properties.push_back(std::move(property));
  return 0;
}

void OnlineLibrary::DestroyMessage(uint32_t handle) {
  if (handle != 0 && handle <= composed_.size()) composed_[handle - 1] = Composed{};
}

bool OnlineLibrary::Inspect(uint32_t handle, ComposedView& view) const {
  view = ComposedView{};
  if (handle == 0 || handle > composed_.size() || !composed_[handle - 1].used) return false;
  const Composed& message = composed_[handle - 1];
  view.type = message.type;
  view.declared = message.declared;
  view.flags = message.flags;
  for (const online_wire::Property& p : message.properties) {
    view.ids.push_back(p.id);
    view.sizes.push_back(p.size);
  }
  return true;
}

// The count sent is that of the properties added, which may be below the declared one. The payload
// is a copy, so the message may be destroyed while the task runs; sending does not free it.
int32_t OnlineLibrary::SendMessage(uint32_t handle, uint64_t user_id, uint32_t user_flags, OnlineTask& task) {
  task = 0;
  if (handle == 0 || handle > composed_.size() || !composed_[handle - 1].used) return kOnlineBadHandle;
  const Composed& message = composed_[handle - 1];
  if (online_wire::CheckProperties(message.properties) != nullptr) return kOnlineBadMessage;
  Writer w;
  w.U8(message.type);
  w.U64(user_id);
  w.U32(user_flags);
  w.U32(message.flags);
  w.U8(static_cast<uint8_t>(message.properties.size()));
  for (const online_wire::Property& p : message.properties) online_wire::WriteProperty(w, p);
  return StartReply(online_wire::kSendMessage, w.bytes, task);
}

// There are no steps between 0 and 100, and a failed task also counts as 100.
uint32_t OnlineLibrary::TaskProgress(OnlineTask task) {
  const Task* t = FindTask(task);
  if (t == nullptr) return 0;
  return t->answer != 0 || !t->reply.empty() ? 100u : 0u;
}

int32_t OnlineLibrary::MessageDetails(uint32_t message_id, OnlineTask& task) {
  Writer w;
  w.U32(message_id);
  const int32_t code = StartReply(online_wire::kMessageDetails, w.bytes, task);
  // Kept so that DownloadAttachment can name the message from the details task alone.
  if (code == 0) tasks_[task - 1].message_id = message_id;
  return code;
}

int32_t OnlineLibrary::DetailsResult(OnlineTask task) {
  const Task* t = FindTask(task);
  if (t == nullptr) return kOnlineBadHandle;
  if (t->answer < 0) return t->answer;
  if (t->answer != kTaskFinished) return 0;
  Reader r(t->reply.data(), t->reply.size());
  const uint8_t count = r.U8();
  if (!r.ok()) return kOnlineBadMessage;
  // 0 already means still pending, so an answer without properties is -1.
  return count == 0 ? -1 : count;
}

// Parses the reply from its start and takes the first property of that id. size is set before the
// checks: 256 bytes of room for a 300-byte inline property give kOnlineTooLarge with size 300, and
// the caller can try again with more.
int32_t OnlineLibrary::ReadProperty(OnlineTask details, uint16_t id, uint32_t capacity, void* buffer, uint32_t& size) {
  size = 0;
  const Task* t = FindTask(details);
  if (t == nullptr || t->answer != kTaskFinished) return kOnlineBadHandle;
  Reader r(t->reply.data(), t->reply.size());
  const uint8_t count = r.U8();
  for (uint8_t i = 0; i < count && r.ok(); ++i) {
    online_wire::Property p;
    if (!online_wire::ReadProperty(r, p)) return kOnlineBadMessage;
    if (p.id != id) continue;
    size = p.size;
    if (!p.inline_data) return kOnlineMustDownload;
    if (p.size > capacity || buffer == nullptr) return kOnlineTooLarge;
    if (p.size != 0) std::memcpy(buffer, p.data.data(), p.size);
    return 0;
  }
  return kOnlineNoProperty;
}

int32_t OnlineLibrary::DownloadAttachment(OnlineTask details, uint8_t* buffer, uint32_t capacity, OnlineTask& task) {
  task = 0;
  const Task* t = FindTask(details);
  if (t == nullptr || buffer == nullptr) return kOnlineBadHandle;
  const uint32_t message_id = t->message_id;
  Writer w;
  w.U32(message_id);
  const int32_t code = StartReply(online_wire::kDownloadVoice, w.bytes, task);
  if (code != 0) return code;
  // The buffer is remembered here and filled in DownloadResult, so it must stay valid until then.
  tasks_[task - 1].target = buffer;
  tasks_[task - 1].capacity = capacity;
  return 0;
}

int32_t OnlineLibrary::DownloadResult(OnlineTask task) {
  Task* t = FindTask(task);
  if (t == nullptr) return kOnlineBadHandle;
  if (t->answer < 0) return t->answer;
  if (t->answer != kTaskFinished) return 0;
  Reader r(t->reply.data(), t->reply.size());
  const uint32_t size = r.U32();
  // The size is checked against the capacity before any byte is copied. The payload must then end
  // exactly: a size of 10 needs 4 + 10 = 14 bytes.
  if (!r.ok() || size > t->capacity || t->target == nullptr) return kOnlineTooLarge;
  if (!r.Bytes(t->target, size) || !r.AtEnd()) return kOnlineBadMessage;
  return static_cast<int32_t>(size);
}

// ---- the mute list and feedback ----

int32_t OnlineLibrary::StartMuteService(OnlineTask& task) {
  task = stage_ == Stage::kLive ? NewTask(TaskKind::kMuteService) : 0;
  mute_failure_ = 0;
  return task != 0 ? 0 : kOnlineNoService;
}

int32_t OnlineLibrary::ReadMutes(OnlineTask& task) { return StartReply(online_wire::kGetMutes, {}, task); }

// Returns 0 once the change is queued, not once it is accepted; the outcome shows in the mute
// service task. mutes_ is not touched, so ReadMutes must run again to show the change.
int32_t OnlineLibrary::ChangeMute(uint64_t user_id, uint32_t user_flags, bool mute) {
  if (stage_ != Stage::kLive) return kOnlineNoService;
  Writer w;
  w.U64(user_id);
  w.U32(user_flags);
  w.U8(mute ? 1 : 0);
  mute_changes_.push_back(Send(online_wire::kSetMute, w.bytes));
  Pump();
  return 0;
}

// StartReply makes the logon check, so without a live connection the payload is dropped and task
// is 0.
int32_t OnlineLibrary::SendFeedback(uint64_t user_id, uint32_t user_flags, uint32_t kind, OnlineTask& task) {
  Writer w;
  w.U64(user_id);
  w.U32(user_flags);
  w.U32(kind);
  return StartReply(online_wire::kFeedback, w.bytes, task);
}

}  // namespace platform
