// Feeds untrusted session and statistics requests to the online service as
// the live connection of the signed-in alice: the input is a run of
// requests, each a kind byte (taken modulo the seven session and statistics
// kinds), a 16-bit little-endian length and that many payload bytes, sent as
// signed frames. Before it, bob has created a public session and written his
// first row on board 1. Whatever alice sends, bob's session is still found by
// his own search with the slot counts he gave it, his row is as he wrote it,
// every row alice wrote keeps its feat counts and counters within 0 to 999
// and a match count no higher than the writes she sent, and every answer the
// service writes is a whole signed frame. A fresh database (alice and
// bob, with fixed user ids) serves each input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/online/match_wire.h"
#include "server.h"
#include "service_db.h"
#include "service_request_input.h"

// Named apart: the replay program builds the targets together.
namespace match_requests_fuzz {

using online_service::Connection;
using online_service::Database;
using online_service::Server;
using online_service::StatsRow;

using namespace service_request_input;
// Bob's session's slot counts and his row's rating.
constexpr uint32_t kBobCounts[4] = {0, 3, 1, 0};
constexpr int64_t kBobRating = 77;
// The boards whose rows are checked (the seeds write on 1 and 2).
constexpr uint32_t kCheckedBoards = 8;

// Sends one request on `c` and answers the reply's status and data; false
// when no whole reply came.
bool Ask(Server& server, Connection& c, uint32_t& sequence, uint16_t kind, const online_wire::Writer& payload,
         int32_t& status, std::vector<uint8_t>& data) {
  online_wire::Frame frame;
  frame.kind = kind;
  frame.sequence = sequence++;
  frame.payload = payload.bytes;
  online_wire::AppendFrame(c.in, frame, &c.key);
  server.TakeBytes(c);
  online_wire::Frame answer;
  if (online_wire::TakeFrame(c.out, &c.key, answer) != online_wire::ReadResult::kFrame) return false;
  online_wire::Reader r(answer.payload.data(), answer.payload.size());
  r.U32();
  status = static_cast<int32_t>(r.U32());
  if (!r.ok()) return false;
  data.assign(answer.payload.begin() + 8, answer.payload.end());
  return true;
}

online_wire::Writer BobsSession() {
  online_wire::SessionRecord s;
  for (int i = 0; i < 4; ++i) s.counts[i] = kBobCounts[i];
  const std::pair<uint32_t, uint64_t> integers[] = {
      {online_wire::kAttrLevel, 5},      {online_wire::kAttrCampaignFlag, 0}, {online_wire::kAttrCampaignOptions, 0},
      {online_wire::kAttrBuildTag, online_wire::kBuildTag}, {online_wire::kAttrSpectators, 1},
      {online_wire::kAttrManualSlots, 0}, {online_wire::kAttrRecycle, 0},    {online_wire::kAttrJoinable, 1}};
  for (const auto& [id, value] : integers) {
    online_wire::Attribute a;
    a.id = id;
    a.value = value;
    s.attributes.push_back(a);
  }
  online_wire::Attribute name;
  name.id = online_wire::kAttrName;
  name.is_text = true;
  name.text = u"bob's match";
  s.attributes.push_back(name);
  online_wire::Writer w;
  online_wire::WriteSessionRecord(w, s, false);
  return w;
}

online_wire::Writer FirstRow(uint64_t user, uint32_t board, int64_t rating) {
  online_wire::Writer w;
  w.U64(user);
  w.U32(0);
  w.U32(board);
  w.U8(online_wire::kStatWriteValues);
  for (uint32_t i = 0; i < online_wire::kStatWriteValues; ++i) {
    online_wire::StatValue v;
    v.id = online_wire::kStatIds[i];
    v.type = online_wire::StatTypeOf(v.id);
    if (v.id == 0) v.value = 1;
    if (v.id == online_wire::kStatRating) v.value = static_cast<uint64_t>(rating);
    if (v.id == online_wire::kStatName) v.text = u"bob";
    online_wire::WriteStatValue(w, v);
  }
  return w;
}

// Bob's QuickMatch-like search for any session: his own must be among the
// results with his counts.
void CheckBobsSessionStands(Server& server, Connection& bob, uint32_t& sequence) {
  online_wire::Writer search;
  search.U32(online_wire::kQueryQuickMatch);
  search.U32(online_wire::kMaxSearchResults);
  search.U8(4);
  for (int i = 0; i < 4; ++i) {
    search.U32(static_cast<uint32_t>(online_wire::kAnyValue));
    search.U64(0);
  }
  int32_t status = -1;
  std::vector<uint8_t> data;
  if (!Ask(server, bob, sequence, online_wire::kSearchSessions, search, status, data) || status != 0) std::abort();
  online_wire::Reader r(data.data(), data.size());
  const uint16_t count = r.U16();
  bool found = false;
  for (uint16_t i = 0; i < count && r.ok(); ++i) {
    online_wire::SessionRecord s;
    if (!online_wire::ReadSessionRecord(r, s, true)) std::abort();
    const online_wire::Attribute* name = s.Find(online_wire::kAttrName);
    if (name == nullptr || name->text != u"bob's match") continue;
    for (int k = 0; k < 4; ++k)
      if (s.counts[k] != kBobCounts[k]) std::abort();
    found = true;
  }
  if (!found) std::abort();
}

void CheckRow(const StatsRow& row) {
  for (int id = 1; id <= 5; ++id)
    if (row.values[id] > 999) std::abort();
  for (int id = 7; id <= 14; ++id)
    for (int j = 0; j < 4; ++j)
      if (((row.values[id] >> (16 * j)) & 0xFFFFu) > 999) std::abort();
  if (row.name.size() > online_wire::kMaxStatNameChars) std::abort();
}

}  // namespace match_requests_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace match_requests_fuzz;
  RemoveFuzzDatabase("match");
  int64_t alice = 0;
  int64_t bob = 0;
  {
    Database db;
    std::string error;
    if (!db.Open(FuzzDatabasePath("match"), error) || !AddFuzzAccount(db, "alice", kFuzzAliceUser, &alice) ||
        !AddFuzzAccount(db, "bob", kFuzzBobUser, &bob))
      std::abort();
    Server server(db);
    Connection bob_link = SignedInConnection(bob, "bob", 101);
    uint32_t bob_sequence = 1;
    int32_t status = -1;
    std::vector<uint8_t> answer;
    if (!Ask(server, bob_link, bob_sequence, online_wire::kCreateSession, BobsSession(), status, answer) ||
        status != 0)
      std::abort();
    if (!Ask(server, bob_link, bob_sequence, online_wire::kWriteStats, FirstRow(kFuzzBobUser, 1, kBobRating), status,
             answer) ||
        status != 0)
      std::abort();

    Connection c = SignedInConnection(alice, "alice", 102);
    AppendFuzzedRequests(c, data, size, online_wire::kCreateSession, 7);
    server.TakeBytes(c);
    CheckWholeAnswers(c);
    CheckBobsSessionStands(server, bob_link, bob_sequence);
    const std::optional<StatsRow> bobs = db.Stats(bob, 1);
    if (!bobs || bobs->values[0] != 1 || bobs->rating != kBobRating || bobs->name != u"bob") std::abort();
    for (uint32_t board = 0; board < kCheckedBoards; ++board) {
      if (board != 1 && db.Stats(bob, board)) std::abort();
      if (const std::optional<StatsRow> row = db.Stats(alice, board)) {
        CheckRow(*row);
        // The first write of a board counts one match, and a second write
        // must say 2: whichever stands, the count is at most the writes.
        if (row->values[0] < 1 || row->values[0] > 63) std::abort();
      }
    }
  }
  RemoveFuzzDatabase("match");
  return 0;
}
