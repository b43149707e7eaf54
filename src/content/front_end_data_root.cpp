/*
 * Fills the top of a data root by copying the regular files of the source's "root" folder and then
 * writing three generated wave banks; the first failure stops it and leaves the files already
 * written in place.
 */
#include "content/front_end_data_root.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& path, const std::vector<char>& bytes, std::string* error) {
  std::error_code ec;
  // The code is not looked at: without the folder the stream does not open and the test below
  // fails.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    if (error != nullptr) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// A wave bank image of the sample data: its signature, its name and zeros.
std::vector<char> SampleWaveBank(const std::string& name) {
  std::vector<char> bytes(kSampleWaveBankBytes, 0);
  const char signature[4] = {'W', 'B', 'N', 'D'};
  std::copy(signature, signature + 4, bytes.begin());
  // Bytes 4 to 7 stay zero; "ui-mem" fills bytes 8 to 13.
  for (size_t i = 0; i < name.size() && 8 + i < bytes.size(); ++i) bytes[8 + i] = name[i];
  return bytes;
}

}  // namespace

bool BuildFrontEndDataRoot(const fs::path& source, const fs::path& out, std::string* error) {
  std::error_code ec;
  const fs::path root = source / "root";
  if (fs::is_directory(root, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The iterators set no state on the stream, so this catches a file that did not open; an
      // empty file is copied.
      if (!in.eof() && in.fail()) {
        if (error != nullptr) *error = "cannot read " + entry.path().string();
        return false;
      }
      if (!Write(out / entry.path().filename(), bytes, error)) return false;
    }
  }
  // Written last, so they replace copied files of the same names.
  for (const char* bank : {"ui-mem", "shell-mem", "ingame-mem"})
    if (!Write(out / (std::string(bank) + ".xwb"), SampleWaveBank(bank), error)) return false;
  return true;
}
