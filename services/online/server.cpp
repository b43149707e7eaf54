/*
 * Runs the service on one thread: Run polls the listening socket, the voice relay's UDP socket and
 * the connections, then reads, sends and closes in separate passes. Received bytes go through
 * TakeBytes, which cuts them into frames and hands each to OnHello, OnProof or OnRequest by the
 * connection's stage. Answers are appended to a connection's outgoing buffer, and a connection to
 * be ended is only marked as closing, so references to it stay good until the last pass. The
 * database, hosted sessions and relay are shared by the connections without locks. Listen has to
 * succeed before Run.
 */
#include "server.h"

#include "platform/system/random_bytes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace online_service {

namespace {
// The type a signal handler may write. It is not set back, so a second Run in the same process
// would stop at once.
volatile sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

using online_wire::Frame;
using online_wire::Reader;
using online_wire::Writer;
}  // namespace

// Opens the TCP socket for the connections and a UDP socket for the voice relay on the same
// address and port number. With port 0 the system picks the number.
bool Server::Listen(const std::string& host, uint16_t port, std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Takes dotted numbers only: a host name such as "localhost" fails here.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + host;
    return false;
  }
  // The service answers this machine only.
  if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    error = "the service listens on loopback only, not " + host;
    return false;
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Lets a restarted service bind its port while connections of the previous run are still in
  // TIME_WAIT.
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  // Reads back the port really bound. `address` then holds it for the UDP bind below: if 0 was
  // asked for and 40001 given, the relay takes 40001 too.
  socklen_t size = sizeof(address);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  udp_fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (udp_fd_ < 0 || ::bind(udp_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    error = "cannot bind the voice relay on " + host + ":" + std::to_string(port_) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The relay decides what happens to a datagram; this method only logs and sends for it. A datagram
// the socket does not take is not kept for another try.
void Server::TakeRelayDatagram(const uint8_t* data, size_t size, const UdpPeer& from) {
  const VoiceRelay::Outcome outcome = relay_.Take(data, size, from);
  if (!outcome.log.empty()) std::fprintf(stderr, "online_service: %s\n", outcome.log.c_str());
  if (!outcome.forward || udp_fd_ < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(outcome.to.address);
  to.sin_port = htons(outcome.to.port);
  ::sendto(udp_fd_, outcome.bytes.data(), outcome.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Reads until the non-blocking socket has nothing more or the bound is reached. What is left stays
// in the kernel, and the next poll reports it again.
void Server::ReceiveRelay() {
  // A bounded number per pass, so the connections are served too.
  for (int i = 0; i < 64; ++i) {
    // The extra byte makes an oversized datagram visible: one of the largest size keeps its size,
    // anything longer is passed on as that size plus one.
    uint8_t datagram[online_wire::kRelayMaxDatagramBytes + 1];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        ::recvfrom(udp_fd_, datagram, sizeof datagram, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0) return;
    UdpPeer peer;
    // Kept in host byte order, as TakeRelayDatagram expects when it converts the relay's target
    // back.
    peer.address = ntohl(from.sin_addr.s_addr);
    peer.port = ntohs(from.sin_port);
    // MSG_TRUNC reports the full length: an oversized datagram is refused
    // as such, never read in part.
    TakeRelayDatagram(datagram, static_cast<size_t>(got) < sizeof datagram ? static_cast<size_t>(got) : sizeof datagram,
                      peer);
  }
}

void Server::Run() {
  ::signal(SIGTERM, OnStopSignal);
  ::signal(SIGINT, OnStopSignal);
  ::signal(SIGPIPE, SIG_IGN);
  // A signal normally interrupts poll. One that arrives between this test and the poll is noticed
  // after 200 ms at the latest.
  while (g_stop == 0) {
    // Built anew each round because connections come and go: entries 0 and 1 are the two service
    // sockets, connections start at 2. POLLOUT is asked for only while bytes wait, otherwise idle
    // writable sockets would wake poll at once every time.
    std::vector<pollfd> fds;
    fds.push_back({listen_fd_, POLLIN, 0});
    fds.push_back({udp_fd_, POLLIN, 0});
    for (auto& [fd, c] : connections_)
      fds.push_back({fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
    // A connection accepted here is not in `fds` yet, so it is first read in the next round.
    if ((fds[0].revents & POLLIN) != 0) Accept();
    if ((fds[1].revents & POLLIN) != 0) ReceiveRelay();
    for (size_t i = 2; i < fds.size(); ++i) {
      auto it = connections_.find(fds[i].fd);
      if (it == connections_.end()) continue;
      Connection& c = it->second;
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        uint8_t chunk[4096];
        // One chunk for each connection per round, so a busy client cannot hold up the rest; poll
        // reports what remains. Hang-ups and errors also come through recv, which then gives 0 or
        // an error.
        const ssize_t got = ::recv(c.fd, chunk, sizeof(chunk), 0);
        if (got <= 0) {
          // 0 means the peer has ended its side. EAGAIN only means there is nothing to read now.
          if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) c.closing = true;
        } else {
          c.in.insert(c.in.end(), chunk, chunk + got);
          TakeBytes(c);
        }
      }
    }
    // Comes after all the reading because a handler may also queue frames for other connections,
    // as Notify does. It comes before the closing pass so that a refusal queued for a closing
    // connection still gets its try.
    for (auto& [fd, c] : connections_) {
      while (!c.out.empty()) {
        const ssize_t sent = ::send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        // A partial send leaves the rest at the front of the buffer, so the byte order holds and
        // the next round goes on from there.
        c.out.erase(c.out.begin(), c.out.begin() + sent);
      }
    }
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second.closing) {
        std::fprintf(stderr, "online_service: connection %s closed\n", it->second.peer.c_str());
        // The hosted sessions and the relay know the connection by its descriptor. Both let go of
        // it before the close, since accept may give the same number to the next client.
        EndSessionsOf(it->first, it->second.name.c_str());
        relay_.Leave(it->first);
        ::close(it->first);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::fprintf(stderr, "online_service: stopping\n");
  for (auto& [fd, c] : connections_) ::close(fd);
  connections_.clear();
  ::close(listen_fd_);
  if (udp_fd_ >= 0) ::close(udp_fd_);
}

// Takes one connection per round; others waiting make poll report the socket again. The map entry
// starts fresh because Run erases an entry when it closes the descriptor.
void Server::Accept() {
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  // On Linux an accepted socket does not inherit the non-blocking mode, so it is asked for here; a
  // blocking recv or send would stop the whole loop.
  const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  Connection& c = connections_[fd];
  c.fd = fd;
  c.peer = std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
  std::fprintf(stderr, "online_service: connection from %s\n", c.peer.c_str());
}

// Ends a connection without an answer, unlike Refuse, which leaves it open. The entry stays in the
// map until Run's last pass, so the caller's reference remains valid.
void Server::Drop(Connection& c, const char* reason) {
  std::fprintf(stderr, "online_service: refused %s%s%s: %s\n", c.peer.c_str(), c.name.empty() ? "" : " (",
               c.name.empty() ? "" : (c.name + ")").c_str(), reason);
  c.in.clear();
  c.closing = true;
}

// Numbers the frame and appends it to the outgoing buffer; Run does the sending. Unsigned frames
// are for the time before both sides have the session key, which is the challenge and the refused
// logon.
void Server::Send(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload, bool signed_frame) {
  Frame frame;
  frame.kind = kind;
  frame.sequence = c.next_out++;
  frame.payload = payload;
  online_wire::AppendFrame(c.out, frame, signed_frame ? &c.key : nullptr);
}

// The payload is the request's sequence, the status and then any data, so the client can match the
// answer to its request. It is signed, so it may be used only after OnProof has set the key.
void Server::Reply(Connection& c, const Frame& request, int32_t status, const Writer* data) {
  Writer w;
  w.U32(request.sequence);
  w.U32(static_cast<uint32_t>(status));
  if (data != nullptr) w.Bytes(data->bytes.data(), data->bytes.size());
  Send(c, static_cast<uint16_t>(request.kind | online_wire::kReplyBit), w.bytes, true);
}

// Loops because one chunk may hold several frames, and returns with the remainder kept when a
// frame is still incomplete.
void Server::TakeBytes(Connection& c) {
  while (!c.closing) {
    Frame frame;
    // Chosen anew for each frame: when a proof and a first request arrive together, the request is
    // already checked with the key that OnProof has just set.
    const online_wire::Key* key = c.stage == Connection::Stage::kLive ? &c.key : nullptr;
    const online_wire::ReadResult result = online_wire::TakeFrame(c.in, key, frame);
    if (result == online_wire::ReadResult::kNeedMore) return;
    if (result != online_wire::ReadResult::kFrame) {
      Drop(c, online_wire::ReadResultName(result));
      return;
    }
    // Numbers must rise but may skip: after 5, a frame 5 or 4 ends the connection and 9 is
    // accepted.
    if (frame.sequence <= c.last_in) {
      Drop(c, "replayed frame");
      return;
    }
    c.last_in = frame.sequence;
    switch (c.stage) {
      case Connection::Stage::kHello: OnHello(c, frame); break;
      case Connection::Stage::kProof: OnProof(c, frame); break;
      case Connection::Stage::kLive: OnRequest(c, frame); break;
    }
  }
}

// Keeps the name and the client's nonce on the connection, since OnProof needs both to work out
// the expected proof.
void Server::OnHello(Connection& c, const Frame& f) {
  Reader r(f.payload.data(), f.payload.size());
  c.name = r.Text();
  r.Bytes(c.client_nonce.data(), c.client_nonce.size());
  if (f.kind != online_wire::kHello || !r.AtEnd() || c.name.empty() || c.name.size() > online_wire::kMaxNameBytes) {
    // Cleared first because Drop would put the unchecked name into its log line.
    c.name.clear();
    Drop(c, "not a logon");
    return;
  }
  // An unknown name gets a challenge too, so the service does not tell
  // which names exist; its proof cannot check.
  platform::RandomBytes(c.service_nonce.data(), c.service_nonce.size());
  std::vector<uint8_t> payload(c.service_nonce.begin(), c.service_nonce.end());
  Send(c, online_wire::kChallenge, payload, false);
  c.stage = Connection::Stage::kProof;
}

void Server::OnProof(Connection& c, const Frame& f) {
  Reader r(f.payload.data(), f.payload.size());
  online_wire::Key proof{};
  r.Bytes(proof.data(), proof.size());
  // Anything but a proof of its size is dropped without an answer: the
  // refusal below is longer than the shortest frame.
  if (f.kind != online_wire::kProof || !r.AtEnd()) {
    Drop(c, "not a logon proof");
    return;
  }
  // An unknown name and a wrong proof take the same branch and get the same code, so the answer
  // does not tell them apart.
  const std::optional<Account> account = db_.AccountByName(c.name);
  if (!account ||
      !online_wire::SameKey(proof, online_wire::LogonProof(account->secret, c.client_nonce, c.service_nonce, c.name))) {
    Writer w;
    w.U32(static_cast<uint32_t>(online_wire::kCodeBadLogon));
    Send(c, online_wire::kRefused, w.bytes, false);
    std::fprintf(stderr, "online_service: refused %s (%s): wrong logon proof\n", c.peer.c_str(), c.name.c_str());
    c.in.clear();
    c.closing = true;
    return;
  }
  // One live logon per account: an older one ends.
  for (auto& [fd, other] : connections_) {
    if (&other != &c && other.stage == Connection::Stage::kLive && other.account == account->id && !other.closing) {
      std::fprintf(stderr, "online_service: %s logged on again: ends the connection from %s\n", c.name.c_str(),
                   other.peer.c_str());
      // Only marked: erasing it here would break this loop. Run's last pass then ends its sessions
      // and its place in the relay.
      other.closing = true;
    }
  }
  c.account = account->id;
  // Has to be set before the welcome, the first signed frame. Both nonces go into it, so it is
  // tied to this logon and not to the account alone.
  c.key = online_wire::SessionKey(account->secret, c.client_nonce, c.service_nonce);
  c.stage = Connection::Stage::kLive;
  Writer w;
  w.U64(account->user_id);
  w.U32(account->user_flags);
  w.Text(account->name);
  Send(c, online_wire::kWelcome, w.bytes, true);
  relay_.Join(c.fd, account->user_id, account->user_flags, c.key, c.name);
  relay_.SetMutes(c.fd, db_.Mutes(c.account));
  std::fprintf(stderr, "online_service: logon %s from %s\n", c.name.c_str(), c.peer.c_str());
}

// Sends an empty frame, a sign without content, to the account's live connection. An account that
// is not logged on gets nothing, and nothing is kept for later.
void Server::Notify(int64_t account) {
  for (auto& [fd, c] : connections_)
    if (c.stage == Connection::Stage::kLive && c.account == account && !c.closing)
      Send(c, online_wire::kNotify, {}, true);
}

// Carries out a friend or invitation action for OnRequest, and for OnSendMessage when a message
// brings one. A friendship is two rows, one for each side, and the cases that change it write
// both. It returns 0 or a refusal code and leaves the reply to the caller.
int32_t Server::OnFriendAction(Connection& c, uint16_t kind, Reader& r) {
  const uint64_t user_id = r.U64();
  const uint32_t user_flags = r.U32();
  uint32_t answer = 0;
  std::array<uint8_t, 8> session{};
  if (kind == online_wire::kAnswerFriend || kind == online_wire::kAnswerInvite) answer = r.U32();
  if (kind == online_wire::kInvite || kind == online_wire::kRevokeInvite) r.Bytes(session.data(), session.size());
  if (!r.AtEnd()) return online_wire::kCodeRefused;
  const std::optional<Account> other = db_.AccountByUser(user_id, user_flags);
  if (!other || other->id == c.account) return online_wire::kCodeNoSuchUser;
  const std::optional<uint32_t> mine = db_.RowState(c.account, other->id);
  const std::optional<uint32_t> theirs = db_.RowState(other->id, c.account);
  // Friends are confirmed when both rows exist and the caller's shows no pending request; a row of
  // 0 is a friendship with no invitation open.
  const auto confirmed = [&] {
    return mine && theirs && (*mine & (kStateRequestSent | kStateRequestReceived)) == 0;
  };
  switch (kind) {
    case online_wire::kFriendRequest:
      // Any row stands in the way, also a request from the other side: that one has to be
      // answered, not crossed with a second.
      if (mine) return online_wire::kCodeRefused;
      db_.SetRow(c.account, other->id, kStateRequestSent);
      db_.SetRow(other->id, c.account, kStateRequestReceived);
      break;
    case online_wire::kRemoveFriend:
      // Works in any state of the row, so it also withdraws a request that is still pending.
      if (!mine) return online_wire::kCodeNotFound;
      db_.DeleteRow(c.account, other->id);
      db_.DeleteRow(other->id, c.account);
      break;
    case online_wire::kAnswerFriend:
      // Only a request made to this user can be answered by it.
      if (!mine || (*mine & kStateRequestReceived) == 0 || answer > 2) return online_wire::kCodeRefused;
      // 1 accepts and turns both rows into a plain friendship; 0 and 2 both delete them, after
      // which a new request is possible.
      if (answer == 1) {
        db_.SetRow(c.account, other->id, 0);
        db_.SetRow(other->id, c.account, 0);
      } else {
        db_.DeleteRow(c.account, other->id);
        db_.DeleteRow(other->id, c.account);
      }
      break;
    case online_wire::kInvite:
      if (!confirmed()) return online_wire::kCodeRefused;
      // The bits of an earlier answer are cleared along with setting the new one, or an old
      // "declined" would look like the answer to this invitation.
      db_.SetRow(c.account, other->id, (*mine & ~(kStateInviteAccepted | kStateInviteDeclined)) | kStateInviteSent);
      db_.SetRow(other->id, c.account, *theirs | kStateInviteReceived);
      break;
    case online_wire::kRevokeInvite:
      if (!confirmed()) return online_wire::kCodeRefused;
      db_.SetRow(c.account, other->id, *mine & ~kStateInviteSent);
      db_.SetRow(other->id, c.account, *theirs & ~kStateInviteReceived);
      break;
    case online_wire::kAnswerInvite:
      if (!confirmed() || (*mine & kStateInviteReceived) == 0 || answer > 1) return online_wire::kCodeRefused;
      // Clearing the received bit means an invitation is answered once: a second answer fails the
      // test above. The other side's sent bit gives way to accepted or declined.
      db_.SetRow(c.account, other->id, *mine & ~kStateInviteReceived);
      db_.SetRow(other->id, c.account,
                 (*theirs & ~kStateInviteSent) | (answer == 1 ? kStateInviteAccepted : kStateInviteDeclined));
      break;
    default: return online_wire::kCodeRefused;
  }
  std::fprintf(stderr, "online_service: %s: request %u on %s\n", c.name.c_str(), kind, other->name.c_str());
  // Reached only after both rows are written, so a friend list fetched on this sign already shows
  // the change.
  Notify(other->id);
  return 0;
}

// A case that has replied returns; one whose payload did not read breaks out of the switch and
// ends in the drop at the bottom.
void Server::OnRequest(Connection& c, const Frame& f) {
  Reader r(f.payload.data(), f.payload.size());
  switch (f.kind) {
    case online_wire::kSetPresence: {
      const uint32_t flags = r.U32();
      std::array<uint8_t, 8> session{};
      r.Bytes(session.data(), session.size());
      const uint32_t address = r.U32();
      const uint16_t port = r.U16();
      if (!r.AtEnd()) break;
      db_.SetPresence(c.account, flags, session, address, port);
      relay_.SetPresence(c.fd, session, address);
      std::fprintf(stderr, "online_service: %s: presence 0x%x\n", c.name.c_str(), flags);
      Reply(c, f, 0, nullptr);
      // ListedBy is asked for the accounts to tell about the new presence; the caller has its own
      // reply by then.
      for (int64_t owner : db_.ListedBy(c.account)) Notify(owner);
      return;
    }
    case online_wire::kGetFriends: {
      if (!r.AtEnd()) break;
      const std::vector<online_wire::Friend> list = db_.Friends(c.account);
      Writer w;
      w.U16(static_cast<uint16_t>(list.size()));
      for (const online_wire::Friend& fr : list) online_wire::WriteFriend(w, fr);
      std::fprintf(stderr, "online_service: %s: friend list (%zu)\n", c.name.c_str(), list.size());
      Reply(c, f, 0, &w);
      return;
    }
    case online_wire::kFindSession: {
      std::array<uint8_t, 8> session{};
      r.Bytes(session.data(), session.size());
      if (!r.AtEnd()) break;
      const std::optional<online_wire::Friend> host = db_.SessionHost(session);
      // Only a friend of the host finds its session.
      const std::optional<Account> account = host ? db_.AccountByUser(host->user_id, host->user_flags) : std::nullopt;
      // Each lookup passes its emptiness on, so the one test of `row` covers an unknown session, a
      // missing account and a stranger. They share one answer, which does not reveal whether the
      // session exists.
      const std::optional<uint32_t> row = account ? db_.RowState(c.account, account->id) : std::nullopt;
      if (!row || (*row & (kStateRequestSent | kStateRequestReceived)) != 0) {
        Reply(c, f, online_wire::kCodeNotFound, nullptr);
        return;
      }
      Writer w;
      online_wire::WriteFriend(w, *host);
      std::fprintf(stderr, "online_service: %s: found the session of %s\n", c.name.c_str(), host->name.c_str());
      Reply(c, f, 0, &w);
      return;
    }
    case online_wire::kFriendRequest:
    case online_wire::kRemoveFriend:
    case online_wire::kAnswerFriend:
    case online_wire::kInvite:
    case online_wire::kRevokeInvite:
    case online_wire::kAnswerInvite: {
      const int32_t status = OnFriendAction(c, f.kind, r);
      if (status != 0)
        std::fprintf(stderr, "online_service: refused %s (%s): request %u answered 0x%08x\n", c.peer.c_str(),
                     c.name.c_str(), f.kind, static_cast<uint32_t>(status));
      Reply(c, f, status, nullptr);
      return;
    }
    default:
      if (OnMessageRequest(c, f) || OnMatchRequest(c, f)) return;
      break;
  }
  Drop(c, "malformed request");
}

// Logs and hands the code back so that a handler can refuse in one return statement. It sends
// nothing itself; the caller replies.
int32_t Server::Refuse(Connection& c, const char* what, int32_t code) {
  std::fprintf(stderr, "online_service: refused %s (%s): %s\n", c.peer.c_str(), c.name.c_str(), what);
  return code;
}

void Server::NotifyMessages(int64_t account) {
  for (auto& [fd, c] : connections_)
    if (c.stage == Connection::Stage::kLive && c.account == account && !c.closing)
      Send(c, online_wire::kMessagesChanged, {}, true);
}

// Reads and checks the message, carries out the friend action it may bring, and only then stores
// it and tells the recipient. Bad input of any kind is refused with a code here and does not end
// the connection.
int32_t Server::OnSendMessage(Connection& c, Reader& r) {
  const uint8_t type = r.U8();
  const uint64_t user_id = r.U64();
  const uint32_t user_flags = r.U32();
  const uint32_t flags = r.U32();
  const uint8_t count = r.U8();
  if (!r.ok() || count > online_wire::kMaxProperties) return Refuse(c, "a message of too many properties", online_wire::kCodeRefused);
  std::vector<online_wire::Property> properties(count);
  for (online_wire::Property& p : properties)
    if (!online_wire::ReadProperty(r, p)) return Refuse(c, "a message cut short", online_wire::kCodeRefused);
  if (!r.AtEnd()) return Refuse(c, "a message with bytes past its end", online_wire::kCodeRefused);
  if (type < online_wire::kMessagePlain || type > online_wire::kMessageInvite)
    return Refuse(c, "a message of an unknown type", online_wire::kCodeRefused);
  if (const char* fault = online_wire::CheckProperties(properties)) {
    for (const online_wire::Property& p : properties)
      if (!p.inline_data) return Refuse(c, "a property without its data", online_wire::kCodeRefused);
    return Refuse(c, fault, online_wire::kCodeRefused);
  }
  StoredMessage m;
  m.sender = c.account;
  m.type = type;
  // The client's own voice bit is not taken over. It is set again below only when a voice property
  // is present.
  m.flags = flags & ~online_wire::kMessageHasVoice;
  for (const online_wire::Property& p : properties) {
    if (!p.inline_data) return Refuse(c, "a property without its data", online_wire::kCodeRefused);
    switch (p.id) {
      case online_wire::kPropertyText: m.text = p.data; break;
      case online_wire::kPropertyValue: std::memcpy(&m.value, p.data.data(), 4); break;
      case online_wire::kPropertyVoice:
        m.voice = p.data;
        m.flags |= online_wire::kMessageHasVoice;
        break;
      case online_wire::kPropertySession: std::memcpy(m.session.data(), p.data.data(), 8); break;
      default: break;
    }
  }
  if (m.text.empty()) return Refuse(c, "a message without its text", online_wire::kCodeRefused);
  const std::optional<Account> other = db_.AccountByUser(user_id, user_flags);
  if (!other || other->id == c.account) return Refuse(c, "a message to nobody", online_wire::kCodeNoSuchUser);
  m.recipient = other->id;
  // A friend request or an invitation with a message is that action too.
  if (type != online_wire::kMessagePlain) {
    // Builds the payload that OnFriendAction would read from a request of its own: user, flags
    // and, for an invitation, the session.
    Writer w;
    w.U64(user_id);
    w.U32(user_flags);
    if (type == online_wire::kMessageInvite) w.Bytes(m.session.data(), m.session.size());
    Reader action(w.bytes.data(), w.bytes.size());
    const uint16_t kind = type == online_wire::kMessageInvite ? online_wire::kInvite : online_wire::kFriendRequest;
    // Done before the message is stored, so a refused action, such as a request to someone who is
    // already a friend, leaves no message behind.
    const int32_t status = OnFriendAction(c, kind, action);
    if (status != 0) return Refuse(c, "the message's friend action", status);
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Counts steps of 100 nanoseconds, ten million to a second, and adds the distance from 1601 to
  // 1970. Since whole seconds are counted, messages of the same second get the same time.
  m.time = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()) * 10000000ull +
           116444736000000000ull;
  m.id = db_.StoreMessage(m);
  if (m.id == 0) return Refuse(c, "the message could not be stored", online_wire::kCodeRefused);
  std::fprintf(stderr, "online_service: %s: stored message %lld to %s (type %u, %zu text bytes, %zu voice bytes)\n",
               c.name.c_str(), static_cast<long long>(m.id), other->name.c_str(), type, m.text.size(), m.voice.size());
  NotifyMessages(other->id);
  return 0;
}

// False means an unknown kind or a payload that did not read. OnRequest then tries OnMatchRequest
// and drops the connection if that fails too.
bool Server::OnMessageRequest(Connection& c, const Frame& f) {
  Reader r(f.payload.data(), f.payload.size());
  switch (f.kind) {
    case online_wire::kGetMessages: {
      if (!r.AtEnd()) return false;
      const std::vector<online_wire::Summary> list = db_.Summaries(c.account, online_wire::kMaxSummaries);
      Writer w;
      w.U16(static_cast<uint16_t>(list.size()));
      for (const online_wire::Summary& summary : list) online_wire::WriteSummary(w, summary);
      std::fprintf(stderr, "online_service: %s: message list (%zu)\n", c.name.c_str(), list.size());
      Reply(c, f, 0, &w);
      return true;
    }
    case online_wire::kSendMessage: {
      Reply(c, f, OnSendMessage(c, r), nullptr);
      return true;
    }
    case online_wire::kMessageDetails:
    case online_wire::kDownloadVoice: {
      const uint32_t id = r.U32();
      if (!r.AtEnd()) return false;
      // Both kinds share this test. An id that does not exist and a message for somebody else get
      // the same answer.
      const std::optional<StoredMessage> m = db_.Message(id);
      // Only its recipient reads a message.
      if (!m || m->recipient != c.account) {
        Reply(c, f, Refuse(c, "a message that is not its own", online_wire::kCodeNotFound), nullptr);
        return true;
      }
      Writer w;
      if (f.kind == online_wire::kDownloadVoice) {
        if (m->voice.empty()) {
          Reply(c, f, Refuse(c, "a message without voice", online_wire::kCodeNotFound), nullptr);
          return true;
        }
        w.U32(static_cast<uint32_t>(m->voice.size()));
        w.Bytes(m->voice.data(), m->voice.size());
        std::fprintf(stderr, "online_service: %s: voice of message %u (%zu bytes)\n", c.name.c_str(), id,
                     m->voice.size());
      } else {
        std::vector<online_wire::Property> properties;
        // The text and the value are there each time, voice and session only when they apply, so
        // the count is written after the list is built. Voice is announced by its size without
        // data; the client fetches it with kDownloadVoice, which does not mark the message as
        // read.
        properties.push_back({online_wire::kPropertyText, static_cast<uint32_t>(m->text.size()), true, m->text});
        std::vector<uint8_t> value(4);
        std::memcpy(value.data(), &m->value, 4);
        properties.push_back({online_wire::kPropertyValue, 4, true, value});
        if (!m->voice.empty())
          properties.push_back({online_wire::kPropertyVoice, static_cast<uint32_t>(m->voice.size()), false, {}});
        if (m->type == online_wire::kMessageInvite)
          properties.push_back(
              {online_wire::kPropertySession, 8, true, std::vector<uint8_t>(m->session.begin(), m->session.end())});
        w.U8(static_cast<uint8_t>(properties.size()));
        for (const online_wire::Property& p : properties) online_wire::WriteProperty(w, p);
        db_.MarkRead(id);
        std::fprintf(stderr, "online_service: %s: read message %u\n", c.name.c_str(), id);
      }
      Reply(c, f, 0, &w);
      return true;
    }
    case online_wire::kGetMutes: {
      if (!r.AtEnd()) return false;
      const std::vector<online_wire::MuteEntry> list = db_.Mutes(c.account);
      Writer w;
      w.U16(static_cast<uint16_t>(list.size()));
      for (const online_wire::MuteEntry& e : list) {
        w.U64(e.user_id);
        w.U32(e.user_flags);
      }
      std::fprintf(stderr, "online_service: %s: mute list (%zu)\n", c.name.c_str(), list.size());
      Reply(c, f, 0, &w);
      return true;
    }
    case online_wire::kSetMute: {
      const uint64_t user_id = r.U64();
      const uint32_t user_flags = r.U32();
      const uint8_t on = r.U8();
      if (!r.AtEnd() || on > 1) return false;
      const std::optional<Account> other = db_.AccountByUser(user_id, user_flags);
      if (!other || other->id == c.account) {
        Reply(c, f, Refuse(c, "muting nobody", online_wire::kCodeNoSuchUser), nullptr);
        return true;
      }
      // Each account changes its own list only; 250 at most, the oldest 25
      // go first.
      db_.RemoveMute(c.account, user_id, user_flags);
      // The entry was removed first in either case, so muting someone twice leaves one entry, and
      // unmuting someone who is not listed still succeeds. A full list of 250 drops to 225 and
      // then grows to 226.
      if (on == 1) {
        if (db_.Mutes(c.account).size() >= online_wire::kMaxMutes) db_.DropOldestMutes(c.account, 25);
        db_.AddMute(c.account, user_id, user_flags);
      }
      // The relay works from the list it is given, so it gets the new one now and not at the next
      // logon.
      relay_.SetMutes(c.fd, db_.Mutes(c.account));
      std::fprintf(stderr, "online_service: %s: %s %s\n", c.name.c_str(), on == 1 ? "mutes" : "unmutes",
                   other->name.c_str());
      Reply(c, f, 0, nullptr);
      return true;
    }
    case online_wire::kFeedback: {
      const uint64_t user_id = r.U64();
      const uint32_t user_flags = r.U32();
      const uint32_t kind = r.U32();
      if (!r.AtEnd()) return false;
      const std::optional<Account> other = db_.AccountByUser(user_id, user_flags);
      // Kinds 0 to 15 are accepted. A kind outside them is answered with a refusal, while a
      // payload of the wrong length ends the connection.
      if (!other || other->id == c.account || kind > 15) {
        Reply(c, f, Refuse(c, "feedback about nobody or of an unknown kind", online_wire::kCodeRefused), nullptr);
        return true;
      }
      db_.AddFeedback(c.account, user_id, user_flags, kind);
      std::fprintf(stderr, "online_service: %s: feedback of kind %u about %s\n", c.name.c_str(), kind,
                   other->name.c_str());
      Reply(c, f, 0, nullptr);
      return true;
    }
    default: return false;
  }
}

}  // namespace online_service
