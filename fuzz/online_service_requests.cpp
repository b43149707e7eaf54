// Reads untrusted bytes as the frames a game sends the online service: the
// first byte picks the connection's stage (even: a connection that has not
// logged on, odd: one logged on as "alice" under the session key of all
// zero bytes, which the seeds are signed under), the rest is what came over
// it. The service's database is a file of its own in the temporary folder,
// made once with alice, bob (her friend) and carol (who asked her to be
// hers).
//
// Whatever comes, the service answers a connection that has not logged on
// with no more bytes than it was sent, answers only whole signed frames,
// and takes nothing past the end of its input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server.h"
#include "service_db.h"

namespace {

struct ServiceFixture {
  online_service::Database db;
  online_service::Server server{db};
  int64_t alice = 0;
  bool ok = false;

  ServiceFixture() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("online_service_fuzz_" + std::to_string(::getpid()) + ".db");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::string error;
    if (!db.Open(path.string(), error)) return;
    const char* names[] = {"alice", "bob", "carol"};
    for (uint32_t i = 0; i < 3; ++i) {
      online_service::Account account;
      account.name = names[i];
      account.user_id = 0x0009000000000001ull + i;
      account.secret.fill(static_cast<uint8_t>(0x11 * (i + 1)));
      if (!db.AddAccount(account, error)) return;
    }
    const auto alice_row = db.AccountByName("alice");
    const auto bob_row = db.AccountByName("bob");
    const auto carol_row = db.AccountByName("carol");
    if (!alice_row || !bob_row || !carol_row) return;
    alice = alice_row->id;
    db.SetRow(alice, bob_row->id, 0);
    db.SetRow(bob_row->id, alice, 0);
    db.SetRow(carol_row->id, alice, online_service::kStateRequestSent);
    db.SetRow(alice, carol_row->id, online_service::kStateRequestReceived);
    ok = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServiceFixture fixture;
  if (!fixture.ok) std::abort();
  if (size == 0) return 0;
  online_service::Connection c;
  c.peer = "fuzz";
  const bool live = (data[0] & 1) != 0;
  if (live) {
    c.stage = online_service::Connection::Stage::kLive;
    c.name = "alice";
    c.account = fixture.alice;
    c.key.fill(0);
  }
  c.in.assign(data + 1, data + size);
  fixture.server.TakeBytes(c);
  const size_t sent = size - 1;
  if (!live && c.out.size() > sent) std::abort();
  // Every answer is whole frames, each within the frame bound.
  size_t at = 0;
  while (at + 4 <= c.out.size()) {
    const uint32_t length = static_cast<uint32_t>(c.out[at]) | static_cast<uint32_t>(c.out[at + 1]) << 8 |
                            static_cast<uint32_t>(c.out[at + 2]) << 16 | static_cast<uint32_t>(c.out[at + 3]) << 24;
    if (length > online_wire::kMaxFrameBytes) std::abort();
    at += 4 + length;
  }
  if (at != c.out.size()) std::abort();
  return 0;
}
