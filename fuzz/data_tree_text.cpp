// Feeds arbitrary bytes to the data-tree loader as a packaged file (text, or
// binary when the bytes begin with the binary header) that may include
// itself and a second copy, walks the tree, writes both file forms and reads
// them back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "fuzz_support.h"
#include "core/files/data_tree.h"
#include "data_tree_walk.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"

namespace {

const std::string& DataTreeTextDiscRoot() { return FuzzScratchFolder("ptree"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entries[] = {
      {CrcString(0, "fuzz.txt"), static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())},
      {CrcString(0, "inc.txt"), static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())}};
  PackageDirectory directory{2, entries};
  MountPackage(&directory);
  platform::Drives().SetRoot('D', DataTreeTextDiscRoot());
  platform::Drives().SetReadOnly('D', false);
  {
    CPTree tree;
    tree.Load("fuzz.txt");
    WalkDataTree(tree, tree.Root());
    if (tree.SaveText("fuzz_out.txt")) {
      CPTree text;
      text.Load("D:\\fuzz_out.txt");
      WalkDataTree(text, text.Root());
    }
    if (tree.SaveBinary("fuzz_out.bin")) {
      CPTree binary;
      binary.Load("D:\\fuzz_out.bin");
      WalkDataTree(binary, binary.Root());
    }
  }
  UnmountPackage(&directory);
  return 0;
}
