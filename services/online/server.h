#pragma once
// The online service's connections: TCP on loopback, one logon per
// connection, each connection bound to the user it authenticated, and the
// request handlers acting on that user's own list.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/online/match_wire.h"
#include "platform/online/online_wire.h"
#include "service_db.h"
#include "voice_relay.h"

namespace online_service {

struct Connection {
  int fd = -1;
  std::string peer;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  enum class Stage { kHello, kProof, kLive } stage = Stage::kHello;
  std::string name;
  online_wire::Nonce client_nonce{};
  online_wire::Nonce service_nonce{};
  online_wire::Key key{};
  int64_t account = 0;
  uint32_t last_in = 0;  // the last sequence taken from the client
  uint32_t next_out = 1;
  bool closing = false;
};

class Server {
 public:
  explicit Server(Database& db) : db_(db) {}
  // Binds `host`:`port` (0: a free port); false with `error` set.
  bool Listen(const std::string& host, uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }
  // Serves until a stop signal.
  void Run();

  // One datagram of the voice relay from `from` (public for the relay's
  // fuzz target): forwarded, or dropped with its log line.
  void TakeRelayDatagram(const uint8_t* data, size_t size, const UdpPeer& from);
  const VoiceRelay& Relay() const { return relay_; }

  // One frame of a connection (the handlers; public for the request
  // reader's fuzz target).
  void TakeBytes(Connection& c);

 private:
  void Accept();
  void ReceiveRelay();
  void Drop(Connection& c, const char* reason);
  void Send(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload, bool signed_frame);
  void Reply(Connection& c, const online_wire::Frame& request, int32_t status, const online_wire::Writer* data);
  void OnHello(Connection& c, const online_wire::Frame& f);
  void OnProof(Connection& c, const online_wire::Frame& f);
  void OnRequest(Connection& c, const online_wire::Frame& f);
  int32_t OnFriendAction(Connection& c, uint16_t kind, online_wire::Reader& r);
  // The message, mute and feedback requests; false when the request is
  // malformed (the connection is dropped).
  bool OnMessageRequest(Connection& c, const online_wire::Frame& f);
  int32_t OnSendMessage(Connection& c, online_wire::Reader& r);
  // Says why a request of `c` was refused, and answers the code.
  int32_t Refuse(Connection& c, const char* what, int32_t code);
  // The session and statistics requests (match_requests.cpp); false when
  // the request is malformed (the connection is dropped).
  bool OnMatchRequest(Connection& c, const online_wire::Frame& f);
  int32_t OnCreateSession(Connection& c, online_wire::Reader& r, online_wire::Writer& w);
  int32_t OnChangeSession(Connection& c, uint16_t kind, online_wire::Reader& r);
  int32_t OnSearch(Connection& c, online_wire::Reader& r, online_wire::Writer& w);
  int32_t OnReadStats(Connection& c, online_wire::Reader& r, online_wire::Writer& w);
  int32_t OnWriteStats(Connection& c, online_wire::Reader& r);
  int32_t OnLeaderboardPage(Connection& c, online_wire::Reader& r, online_wire::Writer& w);
  // Ends the sessions the connection `fd` created (it closed).
  void EndSessionsOf(int fd, const char* name);
  void NotifyMessages(int64_t account);
  void Notify(int64_t account);

  Database& db_;
  int listen_fd_ = -1;
  // The voice relay's UDP socket: the same host and port as the TCP one.
  int udp_fd_ = -1;
  VoiceRelay relay_;
  uint16_t port_ = 0;
  std::map<int, Connection> connections_;
  // The hosted sessions, by session id: their creator and record. They end
  // with their creator's connection.
  struct HostedSession {
    int64_t creator = 0;
    int creator_fd = -1;
    std::string creator_name;
    online_wire::SessionRecord record;
  };
  std::map<std::array<uint8_t, 8>, HostedSession> sessions_;
};

}  // namespace online_service
