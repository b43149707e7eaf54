// The online library's hosted sessions, searches, statistics and
// leaderboard pages: requests to the service and their answers, read as
// untrusted bytes.
#include "platform/online/online_library.h"

namespace platform {

using online_wire::Reader;
using online_wire::Writer;

// The one gate to a reply's bytes: an unknown handle, a task of another kind and one whose answer
// is not kTaskFinished all give nullptr, which the result readers report as kOnlineBadHandle. The
// pointer leads into the task itself, so it must not be kept past a change to that task.
const std::vector<uint8_t>* OnlineLibrary::ReplyOf(OnlineTask task) {
  const Task* t = FindTask(task);
  if (t == nullptr || t->kind != TaskKind::kReply || t->answer != kTaskFinished) return nullptr;
  return &t->reply;
}

int32_t OnlineLibrary::CreateSession(const online_wire::SessionRecord& session, OnlineTask& task) {
  Writer w;
  online_wire::WriteSessionRecord(w, session, false);
  return StartReply(online_wire::kCreateSession, w.bytes, task);
}

// A good reply is exactly 24 bytes, the 8-byte id and then the 16-byte key. Ignore both outputs on
// failure: with 10 bytes the id is filled and the key zeroed, with 25 both are filled and the call
// still fails.
int32_t OnlineLibrary::CreatedSession(OnlineTask task, std::array<uint8_t, 8>& session_id,
                                      std::array<uint8_t, 16>& key) {
  const std::vector<uint8_t>* reply = ReplyOf(task);
  if (reply == nullptr) return kOnlineBadHandle;
  Reader r(reply->data(), reply->size());
  if (!r.Bytes(session_id.data(), session_id.size()) || !r.Bytes(key.data(), key.size()) || !r.AtEnd())
    return kOnlineNoService;
  return 0;
}

int32_t OnlineLibrary::UpdateSession(const online_wire::SessionRecord& session, OnlineTask& task) {
  Writer w;
  online_wire::WriteSessionRecord(w, session, true);
  return StartReply(online_wire::kUpdateSession, w.bytes, task);
}

int32_t OnlineLibrary::DeleteSession(const std::array<uint8_t, 8>& session_id, OnlineTask& task) {
  return StartReply(online_wire::kDeleteSession, std::vector<uint8_t>(session_id.begin(), session_id.end()), task);
}

int32_t OnlineLibrary::SearchSessions(uint32_t query, uint32_t capacity,
                                      const std::vector<online_wire::SearchParameter>& params, OnlineTask& task) {
  // The count travels in one byte, so the bound is checked before it is narrowed.
  if (params.size() > online_wire::kMaxSearchParameters) return kOnlineBadMessage;
  Writer w;
  w.U32(query);
  w.U32(capacity);
  w.U8(static_cast<uint8_t>(params.size()));
  for (const online_wire::SearchParameter& p : params) {
    w.U32(p.kind);
    w.U64(p.value);
  }
  return StartReply(online_wire::kSearchSessions, w.bytes, task);
}

int32_t OnlineLibrary::SearchResults(OnlineTask task, uint32_t capacity,
                                     std::vector<online_wire::SessionRecord>& results) {
  results.clear();
  const std::vector<uint8_t>* reply = ReplyOf(task);
  if (reply == nullptr) return kOnlineBadHandle;
  Reader r(reply->data(), reply->size());
  // A reply too short for its count reads as 0; the loop is then skipped and AtEnd fails on the
  // reader's failed state, so it does not pass for an empty result.
  const uint16_t count = r.U16();
  for (uint16_t i = 0; i < count; ++i) {
    online_wire::SessionRecord s;
    if (!online_wire::ReadSessionRecord(r, s, true)) {
      results.clear();
      return kOnlineNoService;
    }
    // Records above the capacity are still parsed, or the end check below would find them left
    // over. With a count of 5 and a capacity of 3, five are read and the first three kept.
    if (results.size() < capacity) results.push_back(std::move(s));
  }
  if (!r.AtEnd()) {
    results.clear();
    return kOnlineNoService;
  }
  return 0;
}

int32_t OnlineLibrary::ReadStats(const std::vector<StatRequest>& requests, OnlineTask& task) {
  // An empty list is refused here, whereas SearchSessions accepts one. Each request takes 16 bytes
  // after the count, so two make a payload of 33.
  if (requests.empty() || requests.size() > online_wire::kMaxStatRequests) return kOnlineBadMessage;
  Writer w;
  w.U8(static_cast<uint8_t>(requests.size()));
  for (const StatRequest& q : requests) {
    w.U64(q.user_id);
    w.U32(q.user_flags);
    w.U32(q.board);
  }
  return StartReply(online_wire::kReadStats, w.bytes, task);
}

// `requests` must be the number of requests given to ReadStats: the loop takes its row count from
// it, not from the reply. Another number runs out of bytes or leaves some over, and both end in
// kOnlineNoService.
int32_t OnlineLibrary::StatsResults(OnlineTask task, size_t requests,
                                    std::vector<std::vector<online_wire::StatValue>>& rows) {
  rows.clear();
  const std::vector<uint8_t>* reply = ReplyOf(task);
  if (reply == nullptr) return kOnlineBadHandle;
  Reader r(reply->data(), reply->size());
  // Rows are gathered aside and moved out at the end, so a reply that fails halfway leaves `rows`
  // empty.
  std::vector<std::vector<online_wire::StatValue>> read(requests);
  for (std::vector<online_wire::StatValue>& row : read) {
    r.U8();  // whether the player has a row: its rank says so as well
    if (!online_wire::ReadStatRow(r, row)) return kOnlineNoService;
  }
  if (!r.AtEnd()) return kOnlineNoService;
  rows = std::move(read);
  return 0;
}

// Carries one player's values for one board; an empty list is allowed and goes out as a count of
// 0.
int32_t OnlineLibrary::WriteStats(const StatRequest& request, const std::vector<online_wire::StatValue>& values,
                                  OnlineTask& task) {
  if (values.size() > online_wire::kStatValues) return kOnlineBadMessage;
  Writer w;
  w.U64(request.user_id);
  w.U32(request.user_flags);
  w.U32(request.board);
  w.U8(static_cast<uint8_t>(values.size()));
  for (const online_wire::StatValue& v : values) online_wire::WriteStatValue(w, v);
  return StartReply(online_wire::kWriteStats, w.bytes, task);
}

// Both kinds of page share one 25-byte layout. Without the pivot the user's fields are still
// written, as zeros, so the fields after them keep their places.
int32_t OnlineLibrary::LeaderboardPage(bool pivot, uint64_t user_id, uint32_t user_flags, int32_t start_rank,
                                       uint32_t page_size, uint32_t board, OnlineTask& task) {
  Writer w;
  w.U8(pivot ? 1 : 0);
  w.U64(pivot ? user_id : 0);
  w.U32(pivot ? user_flags : 0);
  // The cast keeps the bits of a negative rank: -1 goes out as 0xFFFFFFFF.
  w.U32(static_cast<uint32_t>(start_rank));
  w.U32(page_size);
  w.U32(board);
  return StartReply(online_wire::kLeaderboardPage, w.bytes, task);
}

int32_t OnlineLibrary::PageResults(OnlineTask task, uint32_t page_size, uint32_t& board_size,
                                   std::vector<std::vector<online_wire::StatValue>>& rows) {
  rows.clear();
  board_size = 0;
  const std::vector<uint8_t>* reply = ReplyOf(task);
  if (reply == nullptr) return kOnlineBadHandle;
  Reader r(reply->data(), reply->size());
  const uint32_t size = r.U32();
  const uint16_t count = r.U16();
  std::vector<std::vector<online_wire::StatValue>> read;
  for (uint16_t i = 0; i < count; ++i) {
    std::vector<online_wire::StatValue> row;
    if (!online_wire::ReadStatRow(r, row)) return kOnlineNoService;
    // Rows above the page size are read and dropped, so that the end check still covers the whole
    // reply.
    if (read.size() < page_size) read.push_back(std::move(row));
  }
  if (!r.AtEnd()) return kOnlineNoService;
  // The outputs are set only once the whole reply has parsed; until then they hold the 0 and the
  // empty list set at the top.
  board_size = size;
  rows = std::move(read);
  return 0;
}

}  // namespace platform
