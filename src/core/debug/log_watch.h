#pragma once
// Watches over the log's lines (see log.h).
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// Watches the lines the log writes for texts in turn (an input script's
// waits): from `Watch` on, each line "category: text" holding the next text
// not yet seen counts it as seen, so the texts are seen in their order.
// Lines below the log's level are not written, so not seen. A watch
// registers itself while it lives; lines may come from any thread.
class CLogWatch {
 public:
  CLogWatch();
  ~CLogWatch();
  CLogWatch(const CLogWatch&) = delete;
  CLogWatch& operator=(const CLogWatch&) = delete;

  // Starts watching for `texts` in turn, none seen yet.
  void Watch(std::vector<std::string> texts);
  // How many of the texts were seen (in order).
  size_t SeenCount() const { return seen_.load(); }
  // Counts the first `count` texts as seen (a wait given up).
  void SkipTo(size_t count);
  // While paused, lines are not looked at (the watcher's own lines).
  void Pause(bool paused);
  // Called by the log for each line it writes.
  void Observe(const char* category, const char* text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
  bool paused_ = false;
  std::atomic<size_t> seen_{0};
};

// Shows a line the log writes to every live watch.
void ShowLogWatches(const char* category, const char* text);
