// Feeds arbitrary bytes to the data-tree loader as a packaged file (text, or
// binary when the bytes begin with the binary header) that may include
// itself and a second copy, walks the tree, writes both file forms and reads
// them back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "core/files/data_tree.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"

namespace {

void WalkDataTree(CPTree& tree, CPTreeScope* scope) {
  tree.FindScope(scope, "Sky", true);
  tree.GetIntegerVariable(scope, "a", 0);
  tree.GetFloatVariable(scope, "b", 0.0f);
  tree.GetStringVariable(scope, "c", nullptr);
  scope->ResetCursors();
  while (CPTreeAtom* member = scope->NextMember()) {
    member->ToString();
    member->GetInteger();
    CPTreeAtom::Destroy(CPTreeAtom::Clone(member));
  }
  scope->ResetCursors();
  while (CPTreeScope* child = tree.NextScope(scope)) {
    tree.GetFloatAtom(child);
    tree.GetIntegerAtom(child);
    tree.GetStringAtom(child);
    WalkDataTree(tree, child);
  }
}

struct DiscFolder {
  DiscFolder() {
    path = (std::filesystem::temp_directory_path() / ("fuzz_ptree_" + std::to_string(std::random_device{}()))).string();
    std::filesystem::create_directories(path);
  }
  ~DiscFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const std::string& DiscRoot() {
  static const DiscFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entries[] = {
      {CrcString(0, "fuzz.txt"), static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())},
      {CrcString(0, "inc.txt"), static_cast<uint32_t>(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())}};
  PackageDirectory directory{2, entries};
  MountPackage(&directory);
  platform::Drives().SetRoot('D', DiscRoot());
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
