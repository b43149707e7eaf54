/*
 * Takes one search from the request to a list of hosts that answered, and then measures their
 * round trips on demand. Start sends the query, and Update collects the records, asks each host
 * for its reply and removes the silent ones; Remeasure then begins a timed lookup that Update also
 * drives. The result list and the quality lookup are tied by index, so a change to the order of
 * one makes the other stale.
 */
#include "online/match_search.h"

#include <cstring>

#include "core/debug/log.h"

namespace {
// Indexed by the search kind; place 0 only fills the slot for no kind.
constexpr uint32_t kQuery[3] = {0, online_wire::kQueryQuickMatch, online_wire::kQueryCustomMatch};
}  // namespace

void CMatchSearch::CloseTask() {
  if (task != 0) platform::OnlineLibrary::Get().CloseTask(task);
  task = 0;
}

void CMatchSearch::Cancel() {
  CloseTask();
  lookup.Release();
  lookup_live = false;
  result_count = 0;
  state = kIdle;
  // The idle state keeps result at 1, but Update answers 0 there without looking at it.
  result = 1;
}

int32_t CMatchSearch::Start(const std::vector<uint64_t>& values) {
  // A running search ends whole before the new one starts.
  Cancel();
  cancelled = 0;
  std::vector<online_wire::SearchParameter> params;
  // Parameters carry no name, so the order of the values is kept as given. kAny sets the kind and
  // leaves the value at its default.
  for (uint64_t v : values) {
    online_wire::SearchParameter p;
    if (v == kAny)
      p.kind = static_cast<uint32_t>(online_wire::kAnyValue);
    else
      p.value = v;
    params.push_back(p);
  }
  const int32_t started = platform::OnlineLibrary::Get().SearchSessions(kQuery[kind], capacity, params, task);
  if (started != 0) {
    task = 0;
    Cancel();
    return started;
  }
  result = 0;
  state = kSearching;
  return 0;
}

void CMatchSearch::TakeResults(const std::vector<online_wire::SessionRecord>& records) {
  lookup.Release();
  lookup_live = false;
  // The count is held to the list's capacity before any result is filled.
  result_count = records.size() < capacity ? static_cast<uint32_t>(records.size()) : capacity;
  for (uint32_t i = 0; i < result_count; ++i) {
    const online_wire::SessionRecord& s = records[i];
    MatchResult& m = results[i];
    // The reset gives attributes that the service did not send their defaults, clears the rest of
    // the name and sets quality back to -1.
    m = MatchResult{};
    std::memcpy(m.session_id, s.session_id.data(), sizeof(m.session_id));
    std::memcpy(m.key, s.key.data(), sizeof(m.key));
    std::memcpy(m.host, s.host.data(), sizeof(m.host));
    m.filled_public = s.counts[0];
    m.open_public = s.counts[1];
    m.filled_private = s.counts[2];
    m.open_private = s.counts[3];
    if (const online_wire::Attribute* a = s.Find(online_wire::kAttrLevel)) m.level = a->value;
    if (const online_wire::Attribute* a = s.Find(online_wire::kAttrCampaignFlag)) m.campaign_flag = a->value;
    if (const online_wire::Attribute* a = s.Find(online_wire::kAttrCampaignOptions)) m.campaign_options = a->value;
    if (const online_wire::Attribute* a = s.Find(online_wire::kAttrName))
      for (uint32_t c = 0; c < MatchResult::kNameChars && c < a->text.size(); ++c) m.name[c] = a->text[c];
  }
  state = kDone;
  // If the lookup is refused, the state stays kDone and the results remain unfiltered.
  if (result_count != 0 && StartLookup(0)) state = kReadingReplies;
}

bool CMatchSearch::StartLookup(int probes) {
  platform::NetAddress4 hosts[kMaxResults];
  // Hosts are added in result order, so lookup entry i belongs to result i. The address is the
  // first 4 bytes of the host record.
  for (uint32_t i = 0; i < result_count; ++i) std::memcpy(hosts[i].bytes, results[i].host, 4);
  last_probes = probes;
  lookup_live = lookup.Start(platform::Network(), hosts, static_cast<int>(result_count), probes,
                             platform::kLookupBitsPerSecond);
  return lookup_live;
}

int32_t CMatchSearch::Update() {
  platform::OnlineLibrary& library = platform::OnlineLibrary::Get();
  switch (state) {
    case kIdle: return 0;
    case kSearching: {
      const int32_t answer = library.ContinueTask(task);
      if (answer == 0) return 0;
      result = answer;
      // Set before TakeResults, which may move the state on to kReadingReplies; setting it
      // afterwards would skip the reading of replies.
      state = kDone;
      if (answer >= 0) {
        std::vector<online_wire::SessionRecord> records;
        const int32_t read = library.SearchResults(task, capacity, records);
        if (read != 0) {
          result = read;
          result_count = 0;
        } else {
          TakeResults(records);
        }
      }
      // The task can be closed only now, because SearchResults reads from it.
      CloseTask();
      return result;
    }
    case kReadingReplies: {
      if (lookup_live) lookup.Pump();
      if (lookup_live && lookup.Pending() != 0) return 0;
      // The hosts that answered with their reply stay, in their order.
      uint32_t kept = 0;
      // The list is packed in place, which works because kept never passes i. If hosts 0 and 2 of
      // three answered, result 2 moves to place 1 and the count becomes 2.
      for (uint32_t i = 0; i < result_count; ++i) {
        const uint8_t flags = lookup_live ? lookup.Entry(static_cast<int>(i)).flags : 0;
        const bool answered = (flags & platform::QualityEntry::kReplyData) != 0 &&
                              (flags & platform::QualityEntry::kNotListening) == 0;
        if (!answered) continue;
        if (kept != i) results[kept] = results[i];
        ++kept;
      }
      LOG_INFO("online", "%u of %u match host(s) answered", kept, result_count);
      result_count = kept;
      // The entries named the old places: the first measurement fills them.
      for (uint32_t i = 0; i < result_count; ++i) results[i].quality = -1;
      // From here until Remeasure starts a new lookup, RoundTripMs answers -1 for all results.
      lookup.Release();
      lookup_live = false;
      state = kDone;
      return result;
    }
    case kMeasuring: {
      if (lookup_live) lookup.Pump();
      for (uint32_t i = 0; i < result_count; ++i) {
        // Each result gets its entry as soon as its host is measured, so the caller can show some
        // times while others are still pending.
        if (results[i].quality >= 0 || !lookup_live) continue;
        if ((lookup.Entry(static_cast<int>(i)).flags & platform::QualityEntry::kMeasured) != 0)
          results[i].quality = static_cast<int32_t>(i);
      }
      if (lookup_live && lookup.Pending() != 0) return 0;
      // Hosts that gave no measurement keep -1. The lookup stays live, since RoundTripMs reads the
      // times from it.
      state = kDone;
      return result;
    }
    case kDone: return result;
    default: return kWrongState;
  }
}

int32_t CMatchSearch::Remeasure() {
  if (state != kDone) return kWrongState;
  lookup.Release();
  lookup_live = false;
  // Old entry numbers are cleared before the new lookup, so no result shows a time from an entry
  // that is not measured yet.
  for (uint32_t i = 0; i < result_count; ++i) results[i].quality = -1;
  if (result_count == 0) return 0;
  // After a refusal the state is still kDone, so the call can be repeated.
  if (!StartLookup(platform::kLookupProbes)) return kLookupRefused;
  state = kMeasuring;
  return 0;
}

int32_t CMatchSearch::RoundTripMs(uint32_t i) const {
  if (i >= result_count || results[i].quality < 0 || !lookup_live) return -1;
  const platform::QualityEntry& e = lookup.Entry(results[i].quality);
  // A measured entry may still have no round trip; that is reported as -1 as well.
  return e.rtt_median_ms == platform::kNoRoundTrip ? -1 : e.rtt_median_ms;
}

// The limits belong to the lower band: 49 ms gives 4, 50 gives 3, 100 gives 2 and 200 gives 1.
uint32_t CMatchSearch::QualityBand(uint32_t i) const {
  const int32_t rtt = RoundTripMs(i);
  if (rtt < 0) return 0;
  if (rtt < 50) return 4;
  if (rtt < 100) return 3;
  if (rtt < 200) return 2;
  return 1;
}
