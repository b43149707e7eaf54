#pragma once
// The background copier of large data files (wave banks, the texture pack,
// cinematics) from the disc to the utility drive "Z:\", one file at a time,
// so that later loads read the faster copy (CAsyncFile keeps and validates
// the copies). Files wait in a queue in the order they were queued; a pause
// flag keeps new copies from starting and freezes the current one; byte
// totals give a progress ratio (GetLoadedBytes against QueuedBytes).
//
// The copies progress in completion routines that run while the main thread
// sleeps alertably, so the owner pumps the manager from its loop: call
// CPackageManager::Get().Update() once a frame (and while waiting, between
// alertable sleeps such as AsyncYield()).
//
// The manager outlives every change of application state: its queue and its
// file objects live on the system heap, never in the engine heap. The ring of
// a running copy comes from MemAlloc, so a change of state that resets the
// engine heap must call RequeueCurrent() first (the copy then starts again
// from the beginning at the next Update).
#include <cstdint>
#include <deque>
#include <vector>

#include "core/files/async_file.h"

class CPackageManager {
 public:
  // A copy with fewer bytes than this left to write is nearly done.
  static constexpr uint32_t kNearlyDoneBytes = 5242880;

  // The program's instance, built on first use and destroyed at exit.
  static CPackageManager& Get();

  CPackageManager() = default;
  ~CPackageManager();
  CPackageManager(const CPackageManager&) = delete;
  CPackageManager& operator=(const CPackageManager&) = delete;

  // Queues the file for copying when it exists, is not empty and its copy is
  // not current. A missing file is skipped without a disk error.
  void Open(const char* path);
  // One pump step: recomputes the queued total when it is 0; unless paused,
  // starts the head of the queue when nothing is copying (a file whose copy
  // cannot start is dropped), and ends the current file once it is no longer
  // busy (its size then counts as done).
  void Update();
  // With a text: false while the current file's or a queued file's path holds
  // it (without regard to case). Without one: true when nothing is copying
  // and nothing is queued.
  bool IsIdle(const char* text = nullptr) const;
  // Takes the first queued file whose path holds the text out of the queue.
  // False when the file being copied holds it; true otherwise.
  bool Remove(const char* text);
  // Stops and drops the current copy (deleting an unfinished copy) and
  // releases every queued file; the byte totals stay. True when there was no
  // current file, else whether its copy had completed.
  bool Cancel();
  // Stops and drops the current copy only; the queue stays. Same result as
  // Cancel.
  bool CancelCurrent();
  // Stops the current copy and puts its file back at the head of the queue,
  // freshly opened, so that the next Update copies it again. For changes of
  // state that reset the engine heap, where the copy's ring lives.
  void RequeueCurrent();
  // Releases every queued file and zeroes both byte totals.
  void Reset();
  // Stores the flag when it changes and passes it to the current file.
  void SetPaused(bool paused);
  // doneBytes plus the current file's read position.
  uint32_t GetLoadedBytes() const;
  // True when no copy is written or fewer than kNearlyDoneBytes of it remain.
  bool IsNearlyDone() const;

  bool IsPaused() const { return paused_; }
  uint32_t DoneBytes() const { return doneBytes_; }
  uint32_t QueuedBytes() const { return queuedBytes_; }
  size_t QueueCount() const { return queue_.size(); }
  const CAsyncFile* Current() const { return current_; }
  // Path of the queued file at `index` (0 = head), or null.
  const char* QueuedPath(size_t index) const;

 private:
  // Drops the manager's reference; the object is deleted once nothing holds
  // it (a file still holding a request reference waits in the orphan list).
  void ReleaseFile(CAsyncFile* file);
  void ReleaseQueue();
  void SweepOrphans();
  bool DropCurrent();

  CAsyncFile* current_ = nullptr;
  std::deque<CAsyncFile*> queue_;
  bool paused_ = false;
  uint32_t doneBytes_ = 0;
  uint32_t queuedBytes_ = 0;
  std::vector<CAsyncFile*> orphans_;
};
