#pragma once
// A thread that calls a virtual step function over and over until it is told
// to stop, with suspend and resume hooks and a small table of priorities.
//
// Suspension is cooperative: the loop parks between two steps, never inside
// one. Suspend returns once the loop is parked (unless the thread suspends
// itself from inside Step, in which case it parks after that step).
//
// Lifetime: the loop calls the derived Step, so the thread must be started
// only once the derived object is complete (Start) and stopped before the
// derived parts are destroyed: a derived class calls Stop in its own
// destructor. The base destructor stops and joins as a last resort.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CThread {
 public:
  enum State : int32_t { kSuspended = 0, kRunning = 1, kFinished = 2 };

  // A stopped thread in state kSuspended or kRunning; its loop starts with
  // Start. `priority_index` as for SetPriority.
  CThread(bool start_suspended, int priority_index);
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  virtual ~CThread();

  virtual void OnSuspend() {}
  virtual void OnResume() {}
  virtual void Step() {}

  // Runs the loop (Run) on a thread of its own. False when already started.
  bool Start();
  // Priority by index: 0 -> -15, 1 -> -2, 2 -> -1, 3 -> 0, 4 -> 1, 5 -> 2,
  // 6 -> 15, any other -> 0. The value is kept for the owner; host threads
  // all run at the normal priority.
  void SetPriority(int index);
  int GetPriority() const { return priority_; }
  static int PriorityForIndex(int index);

  // When suspended: state kRunning, the loop goes on, then OnResume.
  void Resume();
  // When running: the loop parks, state kSuspended, then OnSuspend.
  void Suspend();
  // The loop: Step and yield until the stop request is set, parking while
  // suspended. Ends in state kFinished and returns 0. Callable on the
  // caller's own thread too.
  int Run();
  // Sets the stop request, resumes a suspended thread (OnResume) so that it
  // sees the request, and waits for the loop's thread to end.
  void Stop();

  State GetState() const { return static_cast<State>(state_.load()); }
  bool StopRequested() const { return stop_.load(); }

 private:
  std::atomic<int32_t> state_;
  std::atomic<bool> stop_{false};
  int priority_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool in_loop_ = false;
  bool parked_ = false;
  std::thread::id loop_thread_;
};
