#pragma once
// Shared by the fuzz targets that feed untrusted requests to the online
// service: a fresh database per input (alice and bob, with fixed user ids),
// the signed-in connection the requests come on, and the run of requests
// the input holds, each a kind byte (taken modulo the handler family's
// kinds), a 16-bit little-endian length and that many payload bytes, sent
// as signed frames.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "server.h"
#include "service_db.h"

namespace service_request_input {

inline constexpr uint64_t kFuzzAliceUser = 0x0009000000000A11ull;
inline constexpr uint64_t kFuzzBobUser = 0x0009000000000B0Bull;

// The database file of one target (`kind` keeps targets apart) in this process.
inline std::string FuzzDatabasePath(const char* kind) {
  return std::string("/tmp/online_service_") + kind + "_fuzz_" + std::to_string(::getpid()) + ".db";
}

inline void RemoveFuzzDatabase(const char* kind) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((FuzzDatabasePath(kind) + suffix).c_str());
}

inline bool AddFuzzAccount(online_service::Database& db, const char* name, uint64_t user, int64_t* id) {
  online_service::Account account;
  account.name = name;
  account.user_id = user;
  std::string error;
  if (!db.AddAccount(account, error)) return false;
  const std::optional<online_service::Account> stored = db.AccountByName(name);
  if (!stored) return false;
  *id = stored->id;
  return true;
}

inline online_service::Connection SignedInConnection(int64_t account, const char* name, int fd) {
  online_service::Connection c;
  c.fd = fd;
  c.stage = online_service::Connection::Stage::kLive;
  c.account = account;
  c.name = name;
  return c;
}

// Appends the input's requests (at most 63) to what `c` has received, kinds
// from `first_kind` on, `kinds` of them.
inline void AppendFuzzedRequests(online_service::Connection& c, const uint8_t* data, size_t size, uint16_t first_kind,
                                 int kinds) {
  uint32_t sequence = 1;
  size_t at = 0;
  while (at + 3 <= size && sequence < 64) {
    online_wire::Frame frame;
    frame.kind = static_cast<uint16_t>(first_kind + data[at] % kinds);
    const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    const size_t taken = length < size - at ? length : size - at;
    frame.payload.assign(data + at, data + at + taken);
    at += taken;
    frame.sequence = sequence++;
    online_wire::AppendFrame(c.in, frame, &c.key);
  }
}

// Every answer the service wrote on `c` is a whole frame under its key.
inline void CheckWholeAnswers(online_service::Connection& c) {
  while (!c.out.empty()) {
    online_wire::Frame answer;
    if (online_wire::TakeFrame(c.out, &c.key, answer) != online_wire::ReadResult::kFrame) std::abort();
  }
}

}  // namespace service_request_input
