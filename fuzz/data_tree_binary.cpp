// Feeds arbitrary bytes to the binary data-tree reader behind a valid header,
// walks the tree and writes it back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/data_tree.h"
#include "data_tree_walk.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes("LALA\x01\x00\x00\x00", 8);
  bytes.append(32, '\0');
  bytes.append(reinterpret_cast<const char*>(data), size);
  CPTree tree;
  tree.LoadFromMemory("fuzz.bin", reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  WalkDataTree(tree, tree.Root());
  CPTree copy;
  copy.CloneScope(tree.Root(), copy.Root());
  WalkDataTree(copy, copy.Root());
  return 0;
}
