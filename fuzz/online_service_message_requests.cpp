// Feeds untrusted requests to the online service's message, mute-list and
// feedback handlers, as the live connection of the signed-in alice: the
// input is a run of requests, each a kind byte (taken modulo the seven
// message kinds), a 16-bit little-endian length and that many payload
// bytes, sent as signed frames. Whatever they hold, the service acts on
// alice's own list only, stores no message above the attachment cap or
// with an unterminated text, keeps at most 250 mutes, and every answer it
// writes is a whole signed frame. A fresh database (alice and bob, with
// fixed user ids) serves each input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "server.h"
#include "service_db.h"

namespace {

using online_service::Account;
using online_service::Connection;
using online_service::Database;
using online_service::Server;

constexpr uint64_t kFuzzAliceUser = 0x0009000000000A11ull;
constexpr uint64_t kFuzzBobUser = 0x0009000000000B0Bull;

std::string FuzzDatabasePath() { return "/tmp/online_service_messages_fuzz_" + std::to_string(::getpid()) + ".db"; }

void RemoveFuzzDatabase() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((FuzzDatabasePath() + suffix).c_str());
}

bool AddFuzzAccount(Database& db, const char* name, uint64_t user, int64_t* id) {
  Account account;
  account.name = name;
  account.user_id = user;
  std::string error;
  if (!db.AddAccount(account, error)) return false;
  const std::optional<Account> stored = db.AccountByName(name);
  if (!stored) return false;
  *id = stored->id;
  return true;
}

// The stored message's text ends in its 16-bit terminator within 256
// characters; its attachment is within the cap.
void CheckStoredMessages(Database& db, int64_t recipient) {
  for (const online_wire::Summary& summary : db.Summaries(recipient, 1000)) {
    const std::optional<online_service::StoredMessage> m = db.Message(summary.message_id);
    if (!m) continue;
    if (m->voice.size() > online_wire::kMaxVoiceBytes) std::abort();
    if (m->text.size() < 2 || m->text.size() > 2 * 256 || m->text.size() % 2 != 0) std::abort();
    if (m->text[m->text.size() - 1] != 0 || m->text[m->text.size() - 2] != 0) std::abort();
    if (m->sender == recipient) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveFuzzDatabase();
  int64_t alice = 0;
  int64_t bob = 0;
  {
    Database db;
    std::string error;
    if (!db.Open(FuzzDatabasePath(), error) || !AddFuzzAccount(db, "alice", kFuzzAliceUser, &alice) ||
        !AddFuzzAccount(db, "bob", kFuzzBobUser, &bob))
      std::abort();
    Server server(db);
    Connection c;
    c.stage = Connection::Stage::kLive;
    c.account = alice;
    c.name = "alice";
    uint32_t sequence = 1;
    size_t at = 0;
    while (at + 3 <= size && sequence < 64) {
      online_wire::Frame frame;
      frame.kind = static_cast<uint16_t>(online_wire::kGetMessages + data[at] % 7);
      const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
      at += 3;
      const size_t taken = length < size - at ? length : size - at;
      frame.payload.assign(data + at, data + at + taken);
      at += taken;
      frame.sequence = sequence++;
      online_wire::AppendFrame(c.in, frame, &c.key);
    }
    server.TakeBytes(c);
    // Every answer is a whole frame under the connection's key.
    while (!c.out.empty()) {
      online_wire::Frame answer;
      if (online_wire::TakeFrame(c.out, &c.key, answer) != online_wire::ReadResult::kFrame) std::abort();
    }
    CheckStoredMessages(db, bob);
    CheckStoredMessages(db, alice);
    if (db.Mutes(alice).size() > online_wire::kMaxMutes) std::abort();
    if (!db.Mutes(bob).empty()) std::abort();
  }
  RemoveFuzzDatabase();
  return 0;
}
