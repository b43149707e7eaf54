// The bank builder on its own: sound descriptions to bank files.
//
//   make_banks DESCRIPTION... OUT
//
// Each DESCRIPTION is a "sounds.txt" (banks of cues and their sounds, each
// bank written as OUT/NAME.xsb, its waves inside it) or a "wavebanks.txt"
// (wave banks, each written as OUT/NAME.xwb), in the formats of
// src/content/sample_sounds.h; recorded sounds are read beside their
// description. The data tool builds the sample data's banks with the same
// code. Prints each file written; a bad description ends the run with
// status 1 naming the file, line and reason.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/sample_sounds.h"

namespace fs = std::filesystem;

namespace {
bool WriteBanks(const fs::path& out, const std::vector<DescribedBankFile>& banks, const char* extension) {
  for (const DescribedBankFile& bank : banks) {
    const fs::path path = out / (bank.name + extension);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bank.bytes.data()),
               static_cast<std::streamsize>(bank.bytes.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "make_banks: cannot write %s\n", path.string().c_str());
      return false;
    }
    std::printf("%s: %zu bytes\n", path.string().c_str(), bank.bytes.size());
  }
  return true;
}

// A description holding "wavebank" lines describes wave banks.
bool DescribesWaveBanks(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    return line.compare(first, 9, "wavebank ") == 0;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_banks DESCRIPTION... OUT\n");
    return 2;
  }
  const fs::path out = argv[argc - 1];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "make_banks: cannot make %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    const fs::path description = argv[i];
    if (!fs::is_regular_file(description, ec)) {
      std::fprintf(stderr, "make_banks: cannot read %s\n", description.string().c_str());
      return 1;
    }
    std::vector<DescribedBankFile> banks;
    std::string error;
    const bool waves = DescribesWaveBanks(description);
    const bool built = waves ? BuildDescribedWaveBankFiles(description, &banks, &error)
                             : BuildDescribedSoundBankFiles(description, &banks, &error);
    if (!built) {
      std::fprintf(stderr, "make_banks: %s\n", error.c_str());
      return 1;
    }
    if (!WriteBanks(out, banks, waves ? ".xwb" : ".xsb")) return 1;
  }
  return 0;
}
