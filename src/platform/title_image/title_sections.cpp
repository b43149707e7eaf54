/*
 * Reads named sections from a folder and hands out pointers to their bytes, counted per name.
 * LoadSection checks the name, reads the file when the section is not held yet and raises the
 * count; FreeSection lowers it and drops the bytes at zero, which ends the pointers given out.
 * Each load clears the previous error text, so fetch that text before loading again. The global
 * slot is built around a backend that has no sections.
 */
#include "platform/title_image/title_sections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/service_slot.h"

namespace platform {
namespace {

// Largest section the backend reads; the pictures are far smaller.
constexpr off_t kMaxSectionBytes = off_t{64} << 20;

// Reads the file whole. False with `error` empty when it does not exist, and
// with `error` set when it exists but cannot be read.
bool ReadSectionFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file leaves the error empty, which is how the caller tells an absent section from
    // an unreadable one.
    if (errno != ENOENT) *error = "'" + path + "' cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    *error = "'" + path + "' cannot be examined: " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = "'" + path + "' is not a plain file";
    ok = false;
  } else if (st.st_size > kMaxSectionBytes) {
    *error = "'" + path + "' is too large";
    ok = false;
  }
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = "'" + path + "' cannot be read: " + std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    // The file may end before the size fstat gave; only the bytes really read are kept.
    bytes->resize(done);
  }
  ::close(fd);
  return ok;
}

}  // namespace

// The name becomes part of a file path; dots and slashes are refused, so it names one file
// directly in the folder.
bool IsValidSectionName(const char* name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  if (n == 0 || n > 64) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

const uint8_t* FolderTitleSections::LoadSection(const char* name, size_t* size) {
  if (size) *size = 0;
  error_.clear();
  if (!IsValidSectionName(name)) return nullptr;
  auto it = loaded_.find(name);
  if (it == loaded_.end()) {
    const std::string path = folder_ + "/" + name + ".sec";
    Loaded entry;
    if (!ReadSectionFile(path, &entry.bytes, &error_)) return nullptr;
    // An empty file counts as no section: null, no error text, and nothing held that needs
    // freeing.
    if (entry.bytes.empty()) return nullptr;
    it = loaded_.emplace(name, std::move(entry)).first;
  }
  // Map nodes do not move, so the pointer returned below holds while other sections come and go.
  ++it->second.count;
  if (size) *size = it->second.bytes.size();
  return it->second.bytes.data();
}

bool FolderTitleSections::FreeSection(const char* name) {
  if (!IsValidSectionName(name)) return false;
  auto it = loaded_.find(name);
  if (it == loaded_.end()) return false;
  // Two loads need two frees: the count goes 2, 1, 0, and the bytes go with the last.
  if (--it->second.count <= 0) loaded_.erase(it);
  return true;
}

namespace {
class NoTitleSections final : public ITitleSections {
 public:
  const uint8_t* LoadSection(const char*, size_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  bool FreeSection(const char*) override { return false; }
};

ServiceSlot<ITitleSections>& Slot() {
  static NoTitleSections none;
  static ServiceSlot<ITitleSections> slot(&none);
  return slot;
}
}  // namespace

ITitleSections& TitleSections() { return Slot().Get(); }
ITitleSections* SetTitleSections(ITitleSections* backend) { return Slot().Set(backend); }

}  // namespace platform
