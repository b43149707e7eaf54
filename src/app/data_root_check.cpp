/*
 * Tests a data root by resolving each required drive path to a host path and looking at the file
 * there. The files that fail are collected first, so one message can name them all.
 */
#include "app/data_root_check.h"

#include <filesystem>
#include <system_error>

#include "platform/fs/drives.h"

const std::vector<DataRootFile>& RequiredDataRootFiles() {
  // The front end's package: start-up asks for it before anything is shown.
  static const std::vector<DataRootFile> files = {
      {"D:\\Chapters\\Shell.pak", "the front end's package"},
  };
  return files;
}

std::vector<DataRootFile> MissingDataRootFiles(const platform::DriveMap& drives) {
  std::vector<DataRootFile> missing;
  for (const DataRootFile& file : RequiredDataRootFiles()) {
    const platform::ResolvedPath resolved = drives.Resolve(file.path);
    std::error_code ec;
    // The error_code overloads report failure without throwing. A failed file_size returns the
    // largest value, which passes the > 0 test, so ec has to be tested after it.
    const bool present = resolved.ok && std::filesystem::is_regular_file(resolved.host, ec) &&
                         std::filesystem::file_size(resolved.host, ec) > 0 && !ec;
    if (!present) missing.push_back(file);
  }
  return missing;
}

bool CheckDataRoot(const platform::DriveMap& drives, const std::string& dir, std::string& error) {
  const std::vector<DataRootFile> missing = MissingDataRootFiles(drives);
  if (missing.empty()) return true;
  error = "data root '" + dir + "' is not a game data root: it lacks ";
  for (size_t i = 0; i < missing.size(); ++i) {
    // Three missing files read "a, b and c".
    if (i > 0) error += i + 1 == missing.size() ? " and " : ", ";
    error += std::string(missing[i].path) + " (" + missing[i].what + ")";
  }
  return false;
}
