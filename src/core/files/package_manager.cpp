/*
 * Runs a queue of file copies one at a time, driven by repeated Update calls. Open filters and
 * queues a file, Update moves the head of the queue into the current slot and starts it, and a
 * later Update retires it once it is no longer busy. Files leave through ReleaseFile, which
 * deletes them or parks those still referenced as orphans for a later sweep. The queued and done
 * byte totals are kept apart from the queue, so progress survives files leaving it.
 */
#include "core/files/package_manager.h"

#include <cstring>
#include <string>

#include "core/debug/log.h"
#include "platform/fs/file_system.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty part matches every non-null text; a null on either side matches nothing.
bool ContainsNoCase(const char* text, const char* part) {
  if (!text || !part) return false;
  const size_t n = std::strlen(part);
  if (n == 0) return true;
  for (const char* start = text; *start; ++start) {
    size_t i = 0;
    while (i < n && start[i] && LowerAscii(start[i]) == LowerAscii(part[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

}  // namespace

CPackageManager& CPackageManager::Get() {
  // The file services are built first, so they outlive the manager's
  // destructor at exit.
  platform::Files();
  static CPackageManager instance;
  return instance;
}

CPackageManager::~CPackageManager() {
  Cancel();
  ReleaseQueue();
  SweepOrphans();
}

// A count above zero after the release means something else still refers to the object, so
// deleting it now would leave that user with a dangling pointer.
void CPackageManager::ReleaseFile(CAsyncFile* file) {
  if (!file) return;
  if (file->Release() == 0) {
    delete file;
  } else {
    orphans_.push_back(file);
  }
}

void CPackageManager::SweepOrphans() {
  for (size_t i = 0; i < orphans_.size();) {
    if (orphans_[i]->ReferenceCount() == 0) {
      delete orphans_[i];
      // The last orphan fills the gap, so the same index is examined again.
      orphans_[i] = orphans_.back();
      orphans_.pop_back();
    } else {
      ++i;
    }
  }
}

void CPackageManager::ReleaseQueue() {
  while (!queue_.empty()) {
    CAsyncFile* file = queue_.front();
    queue_.pop_front();
    ReleaseFile(file);
  }
}

void CPackageManager::Open(const char* path) {
  if (!path || !*path) return;
  // A missing file is simply not copied; opening it would report a disk error.
  if (!platform::Files().FileExists(path)) {
    LOG_DEBUG(logcat::kFiles, "package manager: %s is missing, not copied", path);
    return;
  }
  CAsyncFile* file = new CAsyncFile();
  file->Open(path);
  if (file->AlignedSize() == 0 || file->IsCacheCurrent()) {
    ReleaseFile(file);
    return;
  }
  // Update does not subtract this when the copy starts or ends: the total covers finished files
  // too, as the counterpart of doneBytes_.
  queuedBytes_ += file->AlignedSize();
  queue_.push_back(file);
}

void CPackageManager::Update() {
  SweepOrphans();
  if (queuedBytes_ == 0) {
    for (const CAsyncFile* file : queue_) queuedBytes_ += file->AlignedSize();
  }
  // A pause also puts off retiring a current file that has already ended.
  if (paused_) return;
  // A file that cannot start is dropped and the next is tried in the same call, until one starts
  // or the queue is empty.
  while (!current_) {
    if (queue_.empty()) return;
    current_ = queue_.front();
    queue_.pop_front();
    if (!current_->BeginCacheCopy()) {
      LOG_DEBUG(logcat::kFiles, "package manager: the copy of %s could not start", current_->Path());
      ReleaseFile(current_);
      current_ = nullptr;
    }
  }
  // At most one file is retired per call; its successor starts at the next Update.
  if (!current_->IsBusy()) {
    doneBytes_ += current_->AlignedSize();
    ReleaseFile(current_);
    current_ = nullptr;
  }
}

bool CPackageManager::IsIdle(const char* text) const {
  if (!text) return current_ == nullptr && queue_.empty();
  if (current_ && ContainsNoCase(current_->Path(), text)) return false;
  for (const CAsyncFile* file : queue_) {
    if (ContainsNoCase(file->Path(), text)) return false;
  }
  return true;
}

bool CPackageManager::Remove(const char* text) {
  if (current_ && ContainsNoCase(current_->Path(), text)) return false;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (!ContainsNoCase((*it)->Path(), text)) continue;
    CAsyncFile* file = *it;
    queue_.erase(it);
    // A removed file will never count as done, so its size leaves the total as well.
    queuedBytes_ -= file->AlignedSize();
    ReleaseFile(file);
    return true;
  }
  return true;
}

// Callers check that current_ is not null first.
bool CPackageManager::DropCurrent() {
  // Stop ends a stalled (paused) copy at once and otherwise waits for the
  // requests in flight; an unfinished copy is deleted.
  const bool completed = current_->Stop();
  ReleaseFile(current_);
  current_ = nullptr;
  return completed;
}

bool CPackageManager::Cancel() {
  if (!current_) return true;
  const bool completed = DropCurrent();
  ReleaseQueue();
  return completed;
}

bool CPackageManager::CancelCurrent() {
  if (!current_) return true;
  return DropCurrent();
}

void CPackageManager::RequeueCurrent() {
  if (!current_) return;
  if (!current_->IsBusy()) {
    // Its copy has ended: count it as Update would.
    doneBytes_ += current_->AlignedSize();
    ReleaseFile(current_);
    current_ = nullptr;
    return;
  }
  // The path is copied because DropCurrent may delete the object that holds it.
  const std::string path = current_->Path();
  DropCurrent();
  // A fresh object: the stopped one keeps its ring until it is closed.
  CAsyncFile* file = new CAsyncFile();
  file->Open(path.c_str());
  if (file->AlignedSize() == 0) {
    ReleaseFile(file);
    return;
  }
  // queuedBytes_ stays as it is, since the file's size was added when it was first queued.
  queue_.push_front(file);
}

void CPackageManager::Reset() {
  ReleaseQueue();
  doneBytes_ = 0;
  queuedBytes_ = 0;
}

void CPackageManager::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (current_) current_->SetPaused(paused);
}

uint32_t CPackageManager::GetLoadedBytes() const {
  // With 300 bytes done and 50 read of the current file this gives 350; when that file is retired,
  // its full aligned size replaces the 50.
  return doneBytes_ + (current_ ? current_->ReadPosition() : 0u);
}

bool CPackageManager::IsNearlyDone() const {
  if (!current_) return true;
  return current_->IsCacheNearlyDone();
}

const char* CPackageManager::QueuedPath(size_t index) const {
  return index < queue_.size() ? queue_[index]->Path() : nullptr;
}
