#include "core/debug/thread.h"

namespace {
constexpr int kPriorities[7] = {-15, -2, -1, 0, 1, 2, 15};
}  // namespace

CThread::CThread(bool start_suspended, int priority_index)
    : state_(start_suspended ? kSuspended : kRunning) {
  SetPriority(priority_index);
}

CThread::~CThread() {
  Stop();
  // Only left joinable when destroyed from its own step; never wait on itself.
  if (thread_.joinable()) thread_.detach();
}

int CThread::PriorityForIndex(int index) { return index >= 0 && index < 7 ? kPriorities[index] : 0; }

void CThread::SetPriority(int index) { priority_ = PriorityForIndex(index); }

bool CThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable() || in_loop_) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != kSuspended) return;
    state_ = kRunning;
  }
  changed_.notify_all();
  OnResume();
}

void CThread::Suspend() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ != kRunning) return;
    state_ = kSuspended;
    // Wait for the loop to park, unless the loop itself asks.
    if (in_loop_ && std::this_thread::get_id() != loop_thread_) {
      changed_.wait(lock, [this] { return parked_ || !in_loop_ || state_ != kSuspended; });
    }
  }
  OnSuspend();
}

int CThread::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    in_loop_ = true;
    loop_thread_ = std::this_thread::get_id();
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (state_ == kSuspended && !stop_) {
        parked_ = true;
        changed_.notify_all();
        changed_.wait(lock);
      }
      parked_ = false;
      if (stop_) break;
    }
    Step();
    std::this_thread::yield();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = kFinished;
    in_loop_ = false;
  }
  changed_.notify_all();
  return 0;
}

void CThread::Stop() {
  bool resumed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    if (state_ == kSuspended) {
      state_ = kRunning;
      resumed = true;
    }
  }
  changed_.notify_all();
  if (resumed) OnResume();
  // Asked from its own step, the loop ends after that step; a later Stop from
  // another thread joins it.
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return;
  thread_.join();
}
