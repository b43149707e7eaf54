// Replays every file of the corpus folders given on the command line through
// the fuzz target named first ("fuzz_replay <target> <folder>..."). Used where
// the fuzzer runtime is not linked in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_targets.h"

int main(int argc, char** argv) {
  size_t target_count = 0;
  const FuzzReplayTarget* targets = FuzzTargets(&target_count);
  const FuzzReplayTarget* target = nullptr;
  for (size_t i = 0; argc > 1 && i < target_count; ++i) {
    if (std::strcmp(targets[i].name, argv[1]) == 0) target = &targets[i];
  }
  if (target == nullptr) {
    std::fprintf(stderr, "usage: %s TARGET [CORPUS-FOLDER...]; %s is no fuzz target of this program\n",
                 argv[0], argc > 1 ? argv[1] : "(none given)");
    return 2;
  }
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path root(argv[i]);
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      target->entry(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("%s: replayed %d inputs\n", target->name, count);
  return 0;
}
