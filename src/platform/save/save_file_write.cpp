#include "platform/save/save_file_write.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/fs/drives.h"
#include "platform/fs/file_system.h"

namespace platform {
namespace {

// Console path of the temporary file beside `path`: its last component with
// ".tmp-" in front (storage-layer names begin with a dot; stored names never do).
std::string TemporaryPathFor(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t start =
      slash == std::string_view::npos ? (path.size() >= 2 && path[1] == ':' ? 2 : 0) : slash + 1;
  std::string out(path.substr(0, start));
  out += ".tmp-";
  out += path.substr(start);
  return out;
}

}  // namespace

bool WriteSaveFile(std::string_view path, const void* data, uint32_t size) {
  if (path.empty() || (data == nullptr && size != 0)) return false;
  const ResolvedPath target = Drives().Resolve(path);
  if (!target.ok || Drives().IsReadOnly(target.drive)) return false;
  const std::string temporary = TemporaryPathFor(path);
  const ResolvedPath temp = Drives().Resolve(temporary);
  if (!temp.ok) return false;

  FileSystem& files = Files();
  const FileHandle handle = files.CreateFile(temporary, kAccessRead | kAccessWrite, kShareNone,
                                             Disposition::kCreateAlways, kAttributeNormal);
  if (handle == kInvalidFileHandle) return false;
  uint32_t written = 0;
  const bool wrote = size == 0 || (files.WriteFile(handle, data, size, &written) && written == size);
  files.CloseHandle(handle);
  if (!wrote) {
    files.DeleteFile(temporary);
    return false;
  }
  ::chmod(temp.host.c_str(), S_IRUSR | S_IWUSR);
  if (std::rename(temp.host.c_str(), target.host.c_str()) != 0) {
    files.DeleteFile(temporary);
    return false;
  }
  return true;
}

}  // namespace platform
