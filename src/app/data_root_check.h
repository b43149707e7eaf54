#pragma once
// Whether the folder given as the game disc is a data root: the files the
// program cannot start without must be there.
#include <string>
#include <vector>

namespace platform {
class DriveMap;
}

struct DataRootFile {
  const char* path;  // on the disc drive, "D:\..."
  const char* what;  // what the file is, for the message
};
// The files a data root holds without fail.
const std::vector<DataRootFile>& RequiredDataRootFiles();
// The required files that the disc drive of `drives` lacks (or holds empty),
// in the table's order.
std::vector<DataRootFile> MissingDataRootFiles(const platform::DriveMap& drives);
// False, with a message naming the folder and every missing file, when the
// disc drive of `drives` (mapped to `dir`) is not a data root.
bool CheckDataRoot(const platform::DriveMap& drives, const std::string& dir, std::string& error);
