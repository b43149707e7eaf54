/*
 * Speaks the client side of the service's framed protocol over one blocking TCP socket. Logon
 * swaps hello, challenge, proof and welcome and leaves a session key behind; Request then uses
 * that key for its frame and for the frames it reads back, so it needs a Logon that returned true.
 * Both go through Send and Take, which share the socket, the sequence counter and the buffer of
 * bytes received but not yet parsed.
 */
#pragma once
// A second console's connection to the online service in a test: logs a
// stored account on and sends requests, each waited for (at most 5 s), so a
// test can act as several players at once (the game's online library holds
// one logon).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/online/account_store.h"
#include "platform/online/online_wire.h"

class RawServiceClient {
 public:
  ~RawServiceClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Logon(uint16_t port, const platform::StoredAccount& account) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    const std::string name(account.name, strnlen(account.name, sizeof(account.name)));
    online_wire::Nonce client{};
    // Fixed bytes (1, 8, 15 and so on), so the client nonce is the same on every run.
    for (size_t i = 0; i < client.size(); ++i) client[i] = static_cast<uint8_t>(i * 7 + 1);
    online_wire::Writer hello;
    hello.Text(name);
    hello.Bytes(client.data(), client.size());
    Send(online_wire::kHello, hello.bytes, nullptr);
    online_wire::Frame frame;
    // The length check guards the copy below, which reads a whole nonce out of the payload.
    if (!Take(frame, nullptr) || frame.kind != online_wire::kChallenge || frame.payload.size() != 16) return false;
    online_wire::Nonce service{};
    std::memcpy(service.data(), frame.payload.data(), service.size());
    const online_wire::Key proof = online_wire::LogonProof(account.secret, client, service, name);
    Send(online_wire::kProof, std::vector<uint8_t>(proof.begin(), proof.end()), nullptr);
    // Hello, challenge and proof travel with no key; the welcome is the first frame read with one,
    // so the key must be set before that Take.
    key_ = online_wire::SessionKey(account.secret, client, service);
    return Take(frame, &key_) && frame.kind == online_wire::kWelcome;
  }
  // The reply's status, its data in `data`; a code of our own when none
  // came.
  int32_t Request(uint16_t kind, const std::vector<uint8_t>& payload, std::vector<uint8_t>* data = nullptr) {
    const uint32_t sequence = Send(kind, payload, &key_);
    online_wire::Frame frame;
    while (Take(frame, &key_)) {
      // Frames of another kind, or answering another sequence, are dropped and not kept for later.
      if (frame.kind != (kind | online_wire::kReplyBit)) continue;
      online_wire::Reader r(frame.payload.data(), frame.payload.size());
      if (r.U32() != sequence) continue;
      const int32_t status = static_cast<int32_t>(r.U32());
      // The data follows two 32-bit words, the echoed sequence and the status, hence the 8.
      if (data != nullptr) data->assign(frame.payload.begin() + 8, frame.payload.end());
      return status;
    }
    return -1;
  }

 private:
  uint32_t Send(uint16_t kind, const std::vector<uint8_t>& payload, const online_wire::Key* key) {
    online_wire::Frame frame;
    frame.kind = kind;
    // The handshake draws on this counter too: hello is 1, proof 2, the first request 3.
    frame.sequence = next_++;
    frame.payload = payload;
    std::vector<uint8_t> bytes;
    online_wire::AppendFrame(bytes, frame, key);
    ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return frame.sequence;
  }
  bool Take(online_wire::Frame& frame, const online_wire::Key* key) {
    for (;;) {
      // Buffered bytes are tried before polling, since one recv may have brought several frames
      // and the socket could then stay silent.
      const online_wire::ReadResult result = online_wire::TakeFrame(in_, key, frame);
      if (result == online_wire::ReadResult::kFrame) return true;
      if (result != online_wire::ReadResult::kNeedMore) return false;
      pollfd p{fd_, POLLIN, 0};
      // The 5 s limit covers each wait for bytes, so every arriving chunk starts it afresh.
      if (::poll(&p, 1, 5000) <= 0) return false;
      uint8_t chunk[4096];
      const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
      if (got <= 0) return false;
      in_.insert(in_.end(), chunk, chunk + got);
    }
  }
  int fd_ = -1;
  online_wire::Key key_{};
  uint32_t next_ = 1;
  std::vector<uint8_t> in_;
};
