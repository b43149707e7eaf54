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
#include "service_request_input.h"

namespace {

using online_service::Connection;
using online_service::Database;
using online_service::Server;

using namespace service_request_input;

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
  RemoveFuzzDatabase("messages");
  int64_t alice = 0;
  int64_t bob = 0;
  {
    Database db;
    std::string error;
    if (!db.Open(FuzzDatabasePath("messages"), error) || !AddFuzzAccount(db, "alice", kFuzzAliceUser, &alice) ||
        !AddFuzzAccount(db, "bob", kFuzzBobUser, &bob))
      std::abort();
    Server server(db);
    Connection c = SignedInConnection(alice, "alice", -1);
    AppendFuzzedRequests(c, data, size, online_wire::kGetMessages, 7);
    server.TakeBytes(c);
    CheckWholeAnswers(c);
    CheckStoredMessages(db, bob);
    CheckStoredMessages(db, alice);
    if (db.Mutes(alice).size() > online_wire::kMaxMutes) std::abort();
    if (!db.Mutes(bob).empty()) std::abort();
  }
  RemoveFuzzDatabase("messages");
  return 0;
}
