/*
 * Runs a counting thread through starting, suspending, resuming and stopping. The base class calls
 * Step repeatedly and parks the thread between steps, while the subclass counts steps under a
 * mutex and signals each one, so tests wait for real progress instead of sleeping. The hook
 * counters are atomic because the hooks and the test may run on different threads.
 */
#include "core/debug/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

class CountingThread : public CThread {
 public:
  explicit CountingThread(bool start_suspended, int priority = 3) : CThread(start_suspended, priority) {}
  // Stopping here, and not just in the base destructor, ends the steps while the mutex, the
  // counter and this Step override still exist.
  ~CountingThread() override { Stop(); }

  void Step() override {
    // Reading steps_ without the lock works because Step alone writes it, on the thread that runs
    // it.
    if (suspend_at_step_ != 0 && steps_ + 1 == suspend_at_step_) Suspend();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++steps_;
    }
    changed_.notify_all();
  }
  void OnSuspend() override { ++suspends_; }
  void OnResume() override { ++resumes_; }

  // Blocks until at least `count` steps have run (no time limit: a hang is
  // the failure).
  void WaitForSteps(long count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so steps that finished earlier are not missed.
    changed_.wait(lock, [&] { return steps_ >= count; });
  }
  long Steps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }

  std::atomic<int> suspends_{0};
  std::atomic<int> resumes_{0};
  std::atomic<long> suspend_at_step_{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long steps_ = 0;
};

}  // namespace

TEST(Thread, PriorityTable) {
  // Indexes outside 0 to 6 give 0, the same value as index 3.
  const std::pair<int, int> cases[] = {{-1, 0}, {0, -15}, {1, -2}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 15}, {7, 0}};
  CountingThread thread(true);
  for (const auto& [index, value] : cases) {
    thread.SetPriority(index);
    EXPECT_EQ(thread.GetPriority(), value) << index;
    EXPECT_EQ(CThread::PriorityForIndex(index), value);
  }
  EXPECT_EQ(CountingThread(true, 6).GetPriority(), 15);
}

TEST(Thread, RunOnCallersThreadEndsAtOnceWhenStopped) {
  CountingThread thread(false);
  thread.Stop();
  EXPECT_EQ(thread.Run(), 0);
  EXPECT_EQ(thread.GetState(), CThread::kFinished);
  EXPECT_EQ(thread.Steps(), 0);
}

TEST(Thread, SuspendParksBetweenStepsAndResumeGoesOn) {
  CountingThread thread(false);
  EXPECT_EQ(thread.GetState(), CThread::kRunning);
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  thread.WaitForSteps(3);

  thread.Suspend();
  EXPECT_EQ(thread.GetState(), CThread::kSuspended);
  EXPECT_EQ(thread.suspends_, 1);
  // Read after Suspend has returned, so no step may follow this count until Resume.
  const long parked_at = thread.Steps();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(thread.Steps(), parked_at);  // parked: no step until resumed
  thread.Suspend();                      // already suspended: nothing
  EXPECT_EQ(thread.suspends_, 1);

  thread.Resume();
  EXPECT_EQ(thread.resumes_, 1);
  thread.Resume();  // already running: nothing
  EXPECT_EQ(thread.resumes_, 1);
  thread.WaitForSteps(parked_at + 2);

  thread.Stop();
  EXPECT_EQ(thread.GetState(), CThread::kFinished);
  EXPECT_TRUE(thread.StopRequested());
}

TEST(Thread, StoppingASuspendedThreadResumesItFirst) {
  auto thread = std::make_unique<CountingThread>(true);
  ASSERT_TRUE(thread->Start());
  EXPECT_EQ(thread->Steps(), 0);
  thread->Stop();
  // A parked thread can't notice a stop request, so Stop has to wake it, which calls the resume
  // hook once.
  EXPECT_EQ(thread->resumes_, 1);
  EXPECT_EQ(thread->GetState(), CThread::kFinished);
  thread.reset();  // a second stop in the destructor changes nothing
}

TEST(Thread, StepMaySuspendItsOwnThread) {
  CountingThread thread(false);
  thread.suspend_at_step_ = 2;
  ASSERT_TRUE(thread.Start());
  // Suspending from inside Step doesn't block there: step 2 is still counted, and the thread parks
  // after it.
  thread.WaitForSteps(2);
  EXPECT_EQ(thread.suspends_, 1);
  EXPECT_EQ(thread.GetState(), CThread::kSuspended);
  thread.Resume();
  thread.WaitForSteps(4);
}
