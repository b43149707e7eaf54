// The online service's hosted sessions, searches, statistics rows and
// leaderboard pages.
//
// Only a session's creator updates or deletes it; a session without public
// slots (a private match) is never returned to a search. A statistics write
// touches only the caller's own row, carries the 17 values in their order
// and types, feat counts and counters within 0 to 999, and a match count one
// above the stored one. The rating is the client's own: a modified client
// can still claim any rating.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/system/random_bytes.h"
#include "server.h"

namespace online_service {

using online_wire::Reader;
using online_wire::SessionRecord;
using online_wire::Writer;

namespace {

// Each snprintf writes two digits and a zero that the next one overwrites; the last zero takes the
// 17th char. Byte 1 with the value 0x0a puts "0a" at text[2].
std::string SessionText(const std::array<uint8_t, 8>& id) {
  char text[17];
  for (size_t i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", id[i]);
  return text;
}

// A session record as a client sent it: the nine attributes at most, a
// text only for the name.
bool AttributesValid(const SessionRecord& s) {
  for (const online_wire::Attribute& a : s.attributes)
    if (a.is_text != (a.id == online_wire::kAttrName)) return false;
  return true;
}

// The attributes each query's parameters compare, in order.
constexpr uint32_t kQuickMatchAttributes[4] = {online_wire::kAttrLevel, online_wire::kAttrJoinable,
                                               online_wire::kAttrBuildTag, online_wire::kAttrCampaignFlag};
constexpr uint32_t kCustomMatchAttributes[8] = {
    online_wire::kAttrLevel,        online_wire::kAttrRecycle,  online_wire::kAttrManualSlots,
    online_wire::kAttrSpectators,   online_wire::kAttrCampaignFlag, online_wire::kAttrBuildTag,
    online_wire::kAttrCampaignOptions, online_wire::kAttrJoinable};

// Compares parameter i with the attribute ids[i], so `ids` needs at least as many entries as
// `params`. A session that lacks the attribute still passes a parameter that takes any value.
bool Matches(const SessionRecord& s, const uint32_t* ids, const std::vector<online_wire::SearchParameter>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].kind == online_wire::kAnyValue) continue;
    const online_wire::Attribute* a = s.Find(ids[i]);
    if (a == nullptr || a->is_text || a->value != params[i].value) return false;
  }
  return true;
}

// The two public counts add up to the public slots, as the log lines print them: counts of 0 and 4
// are a public session, and only 0 and 0 make a private one.
bool IsPrivate(const SessionRecord& s) { return s.counts[0] == 0 && s.counts[1] == 0; }

// Counters packed four to a value, 16 bits each.
bool CountersInRange(uint64_t packed) {
  // For 0x03E80005 the first counter is 5 and passes, the second is 0x03E8, or 1000, and fails the
  // whole value.
  for (int j = 0; j < 4; ++j)
    if (((packed >> (16 * j)) & 0xFFFFu) > 999) return false;
  return true;
}

// Writes one value for each entry of kStatIds whether or not there is a row, so the layout is the
// same in both cases. A null `row` gives zeros and no name; the rank is whatever the caller
// passes.
void WriteRow(Writer& w, const StatsRow* row, int32_t rank) {
  for (uint16_t id : online_wire::kStatIds) {
    online_wire::StatValue v;
    v.id = id;
    v.type = online_wire::StatTypeOf(id);
    if (id <= 14)
      v.value = row != nullptr ? row->values[id] : 0;
    else if (id == online_wire::kStatName && row != nullptr)
      v.text = row->name;
    else if (id == online_wire::kStatRating)
      v.value = row != nullptr ? static_cast<uint64_t>(row->rating) : 0;
    else if (id == online_wire::kStatRank)
      v.value = static_cast<uint32_t>(rank);
    online_wire::WriteStatValue(w, v);
  }
}

int32_t RankOf(const std::vector<int64_t>& order, int64_t account) {
  const auto it = std::find(order.begin(), order.end(), account);
  return it == order.end() ? -1 : static_cast<int32_t>(it - order.begin()) + 1;
}

}  // namespace

// Goes by the connection, not the account: when a second logon of an account replaces a
// connection, only the sessions created over the old one end. Run calls this before it closes the
// descriptor, so the number cannot yet belong to a newer connection.
void Server::EndSessionsOf(int fd, const char* name) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.creator_fd == fd) {
      std::fprintf(stderr, "online_service: %s: session %s ended with its host's connection\n", name,
                   SessionText(it->first).c_str());
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

int32_t Server::OnCreateSession(Connection& c, Reader& r, Writer& w) {
  HostedSession hosted;
  if (!online_wire::ReadSessionRecord(r, hosted.record, false) || !r.AtEnd()) return 1;
  if (!AttributesValid(hosted.record)) return Refuse(c, "a session with a malformed attribute", online_wire::kCodeRefused);
  if (sessions_.size() >= 1024) return Refuse(c, "too many sessions", online_wire::kCodeRefused);
  // The id and the key come from the service, whatever the record held. If either cannot be
  // filled, the session is refused before it enters the map.
  if (!platform::RandomBytes(hosted.record.session_id.data(), hosted.record.session_id.size()) ||
      !platform::RandomBytes(hosted.record.key.data(), hosted.record.key.size()))
    return Refuse(c, "no random bytes for a session", online_wire::kCodeRefused);
  // `creator` decides who may update or delete the session, `creator_fd` with which connection it
  // ends.
  hosted.creator = c.account;
  hosted.creator_fd = c.fd;
  hosted.creator_name = c.name;
  const uint32_t* n = hosted.record.counts;
  std::fprintf(stderr, "online_service: %s: session %s created (public %u/%u, private %u/%u%s)\n", c.name.c_str(),
               SessionText(hosted.record.session_id).c_str(), n[0], n[0] + n[1], n[2], n[2] + n[3],
               IsPrivate(hosted.record) ? ", private" : "");
  w.Bytes(hosted.record.session_id.data(), 8);
  w.Bytes(hosted.record.key.data(), 16);
  sessions_[hosted.record.session_id] = std::move(hosted);
  return 0;
}

int32_t Server::OnChangeSession(Connection& c, uint16_t kind, Reader& r) {
  SessionRecord record;
  if (kind == online_wire::kUpdateSession) {
    if (!online_wire::ReadSessionRecord(r, record, true) || !r.AtEnd()) return 1;
  } else if (!r.Bytes(record.session_id.data(), 8) || !r.AtEnd()) {
    return 1;
  }
  const auto it = sessions_.find(record.session_id);
  if (it == sessions_.end()) return Refuse(c, "a change of an unknown session", online_wire::kCodeNotFound);
  // Only the creator changes its session.
  if (it->second.creator != c.account)
    return Refuse(c, kind == online_wire::kUpdateSession ? "an update of a session not its own"
                                                         : "a delete of a session not its own",
                  online_wire::kCodeRefused);
  const std::string id = SessionText(record.session_id);
  if (kind == online_wire::kDeleteSession) {
    sessions_.erase(it);
    std::fprintf(stderr, "online_service: %s: session %s deleted\n", c.name.c_str(), id.c_str());
    return 0;
  }
  if (!AttributesValid(record)) return Refuse(c, "a session with a malformed attribute", online_wire::kCodeRefused);
  // An update cannot change the key: the stored one is put into the new record before that record
  // replaces the old. The creator's account, name and descriptor lie outside the record and stay
  // as they were.
  record.key = it->second.record.key;
  it->second.record = std::move(record);
  const uint32_t* n = it->second.record.counts;
  std::fprintf(stderr, "online_service: %s: session %s updated (public %u/%u, private %u/%u)\n", c.name.c_str(),
               id.c_str(), n[0], n[0] + n[1], n[2], n[2] + n[3]);
  return 0;
}

int32_t Server::OnSearch(Connection& c, Reader& r, Writer& w) {
  const uint32_t query = r.U32();
  const uint32_t capacity = r.U32();
  const uint8_t count = r.U8();
  if (!r.ok() || count > online_wire::kMaxSearchParameters) return 1;
  std::vector<online_wire::SearchParameter> params(count);
  for (online_wire::SearchParameter& p : params) {
    p.kind = r.U32();
    p.value = r.U64();
  }
  if (!r.AtEnd()) return 1;
  // Stays null unless the query and its parameter count agree, so a quick match with 8 parameters
  // is refused like an unknown query. The pairing also keeps Matches within its table.
  const uint32_t* ids = nullptr;
  if (query == online_wire::kQueryQuickMatch && count == 4) ids = kQuickMatchAttributes;
  if (query == online_wire::kQueryCustomMatch && count == 8) ids = kCustomMatchAttributes;
  if (ids == nullptr || capacity == 0 || capacity > online_wire::kMaxSearchResults)
    return Refuse(c, "a search of an unknown query", online_wire::kCodeRefused);
  // Matches treats every kind other than kAnyValue as an exact comparison, so other kinds have to
  // be stopped here.
  for (const online_wire::SearchParameter& p : params)
    if (p.kind != 0 && p.kind != online_wire::kAnyValue)
      return Refuse(c, "a search parameter of an unknown kind", online_wire::kCodeRefused);
  // Collected first because the count goes out ahead of the records. The pointers hold because
  // nothing changes sessions_ before the records are written.
  std::vector<const SessionRecord*> found;
  for (const auto& [id, hosted] : sessions_) {
    if (found.size() == capacity) break;
    if (!IsPrivate(hosted.record) && Matches(hosted.record, ids, params)) found.push_back(&hosted.record);
  }
  w.U16(static_cast<uint16_t>(found.size()));
  for (const SessionRecord* s : found) online_wire::WriteSessionRecord(w, *s, true);
  std::fprintf(stderr, "online_service: %s: searched (query %u): %zu session(s) found\n", c.name.c_str(), query,
               found.size());
  return 0;
}

// The reply answers by position and does not repeat the user, so each request needs an entry.
// Three requests of which the second names an unknown user, the others having rows, give the flags
// 1, 0 and 1, the 0 followed by an empty row of rank -1.
int32_t Server::OnReadStats(Connection& c, Reader& r, Writer& w) {
  const uint8_t count = r.U8();
  if (!r.ok() || count == 0 || count > online_wire::kMaxStatRequests) return 1;
  struct Request {
    uint64_t user_id;
    uint32_t user_flags;
    uint32_t board;
  };
  std::vector<Request> requests(count);
  for (Request& q : requests) {
    q.user_id = r.U64();
    q.user_flags = r.U32();
    q.board = r.U32();
  }
  if (!r.AtEnd()) return 1;
  uint32_t rows = 0;
  for (const Request& q : requests) {
    const std::optional<Account> account = db_.AccountByUser(q.user_id, q.user_flags);
    const std::optional<StatsRow> row = account ? db_.Stats(account->id, q.board) : std::nullopt;
    w.U8(row ? 1 : 0);
    WriteRow(w, row ? &*row : nullptr, row ? RankOf(db_.BoardOrder(q.board), account->id) : -1);
    rows += row ? 1 : 0;
  }
  std::fprintf(stderr, "online_service: %s: statistics read (%u request(s), %u row(s))\n", c.name.c_str(),
               static_cast<unsigned>(count), rows);
  return 0;
}

// Reads the whole request, then tests whose row it is, the number of values, each value and last
// the match count. The write comes after all of these, so a refused request changes nothing.
int32_t Server::OnWriteStats(Connection& c, Reader& r) {
  const uint64_t user_id = r.U64();
  const uint32_t user_flags = r.U32();
  const uint32_t board = r.U32();
  const uint8_t count = r.U8();
  if (!r.ok()) return 1;
  std::vector<online_wire::StatValue> values(count);
  for (online_wire::StatValue& v : values)
    if (!online_wire::ReadStatValue(r, v)) return 1;
  if (!r.AtEnd()) return 1;
  const std::optional<Account> account = db_.AccountByUser(user_id, user_flags);
  if (!account || account->id != c.account) return Refuse(c, "a statistics write of another's row", online_wire::kCodeRefused);
  // Has to come before the loop, which uses `i` as an index into kStatIds.
  if (count != online_wire::kStatWriteValues) return Refuse(c, "a statistics write of the wrong size", online_wire::kCodeRefused);
  StatsRow row;
  for (uint32_t i = 0; i < count; ++i) {
    const online_wire::StatValue& v = values[i];
    if (v.id != online_wire::kStatIds[i] || v.type != online_wire::StatTypeOf(v.id))
      return Refuse(c, "a statistics value out of its place or type", online_wire::kCodeRefused);
    if (v.id >= 1 && v.id <= 5 && v.value > 999) return Refuse(c, "a feat count above 999", online_wire::kCodeRefused);
    if (v.id >= 7 && v.id <= 14 && !CountersInRange(v.value))
      return Refuse(c, "a counter above 999", online_wire::kCodeRefused);
    if (v.id <= 14) row.values[v.id] = v.value;
    if (v.id == online_wire::kStatName) row.name = v.text;
    if (v.id == online_wire::kStatRating) row.rating = static_cast<int64_t>(v.value);
  }
  // No stored row counts as 0 matches, so a first write must carry 1, and after a stored 41 only
  // 42 passes. The same write sent twice is refused the second time.
  const std::optional<StatsRow> stored = db_.Stats(c.account, board);
  if (row.values[0] != (stored ? stored->values[0] : 0) + 1)
    return Refuse(c, "a statistics write whose match count is not one more", online_wire::kCodeRefused);
  db_.WriteStats(c.account, board, row);
  std::fprintf(stderr, "online_service: %s: statistics row written on board %u (matches %llu, rating %lld)\n",
               c.name.c_str(), board, static_cast<unsigned long long>(row.values[0]), static_cast<long long>(row.rating));
  return 0;
}

int32_t Server::OnLeaderboardPage(Connection& c, Reader& r, Writer& w) {
  const uint8_t pivot = r.U8();
  const uint64_t user_id = r.U64();
  const uint32_t user_flags = r.U32();
  int32_t start = static_cast<int32_t>(r.U32());
  const uint32_t page = r.U32();
  const uint32_t board = r.U32();
  if (!r.AtEnd() || pivot > 1) return 1;
  if (page == 0 || page > online_wire::kMaxPageRows) return Refuse(c, "a page of no or too many rows", online_wire::kCodeRefused);
  const std::vector<int64_t> order = db_.BoardOrder(board);
  if (pivot == 1) {
    const std::optional<Account> account = db_.AccountByUser(user_id, user_flags);
    const int32_t rank = account ? RankOf(order, account->id) : -1;
    // Puts the user near the middle: rank 20 with a page of 10 starts at 20 - 9 / 2 = 16 and shows
    // 16 to 25. Rank 3 would give -1 and is raised to 1. A user without a rank gets a start past
    // the end, so the page is empty but still carries the board's size.
    start = rank < 0 ? static_cast<int32_t>(order.size()) + 1 : std::max(1, rank - static_cast<int32_t>(page - 1) / 2);
  }
  // With pivot 0 the start is the client's own and may be 0 or negative, which would turn into a
  // huge index below.
  if (start < 1) start = 1;
  w.U32(static_cast<uint32_t>(order.size()));
  const size_t first = static_cast<size_t>(start - 1);
  // With 40 rows, a start of 36 and a page of 10, `first` is 35 and 5 rows remain. Testing `first`
  // beforehand keeps the unsigned subtraction from wrapping.
  const size_t rows = first < order.size() ? std::min<size_t>(page, order.size() - first) : 0;
  w.U16(static_cast<uint16_t>(rows));
  for (size_t i = 0; i < rows; ++i) {
    const std::optional<StatsRow> row = db_.Stats(order[first + i], board);
    WriteRow(w, row ? &*row : nullptr, static_cast<int32_t>(first + i + 1));
  }
  std::fprintf(stderr, "online_service: %s: leaderboard %u page from rank %d: %zu row(s) of %zu\n", c.name.c_str(),
               board, start, rows, order.size());
  return 0;
}

// Returns false for an unknown kind as well as for a request that did not read whole, and
// OnRequest then drops the connection. True means a reply was queued, be it a success or a
// refusal.
bool Server::OnMatchRequest(Connection& c, const online_wire::Frame& f) {
  Reader r(f.payload.data(), f.payload.size());
  Writer w;
  int32_t status = 1;
  switch (f.kind) {
    case online_wire::kCreateSession: status = OnCreateSession(c, r, w); break;
    case online_wire::kUpdateSession:
    case online_wire::kDeleteSession: status = OnChangeSession(c, f.kind, r); break;
    case online_wire::kSearchSessions: status = OnSearch(c, r, w); break;
    case online_wire::kReadStats: status = OnReadStats(c, r, w); break;
    case online_wire::kWriteStats: status = OnWriteStats(c, r); break;
    case online_wire::kLeaderboardPage: status = OnLeaderboardPage(c, r, w); break;
    default: return false;
  }
  // 1: the request did not read whole.
  if (status == 1) return false;
  // Only a success carries `w`, so nothing half written goes out with a refusal. A refusal code
  // must not be 1, or it would end in the drop above.
  Reply(c, f, status, status == 0 ? &w : nullptr);
  return true;
}

}  // namespace online_service
