/*
 * Keeps one list of live watches and passes each written line to them. The constructor and
 * destructor edit the list under its mutex, and ShowLogWatches holds that mutex while it calls
 * Observe. Each watch guards its own texts with a second mutex, taken after the list's when both
 * are held.
 */
#include "core/debug/log_watch.h"

namespace {

// The live watches; the count lets a line skip the lock when there is none.
struct Watches {
  std::mutex mutex;
  std::vector<CLogWatch*> list;
  std::atomic<size_t> count{0};
};

Watches& ActiveWatches() {
  static Watches watches;
  return watches;
}

}  // namespace

void ShowLogWatches(const char* category, const char* text) {
  Watches& watches = ActiveWatches();
  if (watches.count.load() == 0) return;
  std::lock_guard<std::mutex> lock(watches.mutex);
  for (CLogWatch* watch : watches.list) watch->Observe(category, text);
}

CLogWatch::CLogWatch() {
  Watches& watches = ActiveWatches();
  std::lock_guard<std::mutex> lock(watches.mutex);
  watches.list.push_back(this);
  watches.count.store(watches.list.size());
}

CLogWatch::~CLogWatch() {
  Watches& watches = ActiveWatches();
  // Waits until a line being shown is finished, so the list never leads to a destroyed watch.
  std::lock_guard<std::mutex> lock(watches.mutex);
  std::erase(watches.list, this);
  watches.count.store(watches.list.size());
}

void CLogWatch::Watch(std::vector<std::string> texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_ = std::move(texts);
  seen_.store(0);
}

void CLogWatch::SkipTo(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count > texts_.size()) count = texts_.size();
  // Progress never goes back: with 3 seen, skipping to 2 changes nothing.
  if (seen_.load() < count) seen_.store(count);
}

void CLogWatch::Pause(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
}

void CLogWatch::Observe(const char* category, const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t seen = seen_.load();
  if (paused_ || seen >= texts_.size()) return;
  std::string line = category != nullptr ? category : "-";
  line.append(": ").append(text);
  // A line advances by one text at most, even when it also holds the following one.
  if (line.find(texts_[seen]) != std::string::npos) seen_.store(seen + 1);
}
