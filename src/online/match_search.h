#pragma once
// A match search on the online service: QuickMatch (any joinable match, up
// to 8 results) or CustomMatch (by the player's criteria, up to 16). Each
// result host is then asked for its quality reply (no probes: only the
// reply), the hosts that do not answer are dropped, and the rest are
// measured with 8 timed probes each while the search screen keeps calling.
//
// States: 0 idle, 1 searching, 2 reading the hosts' replies, 3 measuring,
// 4 done. Results are named by search kind and index, never by address.
// It lives in static storage and holds nothing from the engine heap.
#include <cstdint>
#include <vector>

#include "platform/network/connection_quality.h"
#include "platform/online/online_library.h"

// The game's own record of a search result.
struct MatchResult {
  static constexpr uint32_t kNameChars = 32;
  uint64_t level = 0;
  uint64_t campaign_flag = 0;
  uint64_t campaign_options = 0;
  char16_t name[kNameChars + 1] = {};
  uint8_t session_id[8] = {};
  uint8_t key[16] = {};
  uint8_t host[36] = {};
  uint32_t open_public = 0;
  uint32_t open_private = 0;
  uint32_t filled_public = 0;
  uint32_t filled_private = 0;
  // The result's entry in the quality lookup, -1 until measured.
  int32_t quality = -1;
};

// Names one search result: the search kind and the index in its list.
struct MatchResultRef {
  uint8_t kind = 0;  // CMatchSearch::kQuickMatch or kCustomMatch, 0 none
  uint8_t index = 0;
};

class CMatchSearch {
 public:
  static constexpr uint8_t kQuickMatch = 1;
  static constexpr uint8_t kCustomMatch = 2;
  static constexpr uint32_t kIdle = 0;
  static constexpr uint32_t kSearching = 1;
  static constexpr uint32_t kReadingReplies = 2;
  static constexpr uint32_t kMeasuring = 3;
  static constexpr uint32_t kDone = 4;
  static constexpr uint32_t kMaxResults = 16;
  static constexpr int32_t kWrongState = static_cast<int32_t>(0x8000FFFFu);
  static constexpr int32_t kLookupRefused = static_cast<int32_t>(0x80004005u);
  // A parameter's value that matches anything.
  static constexpr uint64_t kAny = 0x7FFFFFFFFFFFFFFFull;

  explicit CMatchSearch(uint8_t search_kind)
      : kind(search_kind), capacity(search_kind == kQuickMatch ? 8u : 16u) {}

  // Starts the search with its parameters (values; kAny matches anything):
  // a running search is cancelled first; 0 or the library's code.
  int32_t Start(const std::vector<uint64_t>& values);
  // One step (see the .cpp): 0 while working, else the search's result.
  int32_t Update();
  // State 4 only: a new lookup of all results with timed probes.
  int32_t Remeasure();
  // Task closed, lookup released, no results, state 0, result 1.
  void Cancel();
  // The results the service answered, taken into the list (at most the
  // capacity) and asked for their replies; state 2, or 4 when none.
  void TakeResults(const std::vector<online_wire::SessionRecord>& records);
  // The measured round trip of result `i` in ms, -1 when not measured.
  int32_t RoundTripMs(uint32_t i) const;
  // A quality band of result `i`: 0 unknown, 1 poor to 4 excellent.
  uint32_t QualityBand(uint32_t i) const;
  const platform::QualityLookup& Lookup() const { return lookup; }
  // Probes asked of each host by the latest lookup.
  int32_t LastProbes() const { return last_probes; }

  const uint8_t kind;
  const uint32_t capacity;
  MatchResult results[kMaxResults];
  uint32_t result_count = 0;
  uint32_t state = kIdle;
  int32_t result = 0;
  platform::OnlineTask task = 0;
  uint8_t cancelled = 0;

 private:
  bool StartLookup(int probes);
  void CloseTask();
  platform::QualityLookup lookup;
  bool lookup_live = false;
  int32_t last_probes = -1;
};
