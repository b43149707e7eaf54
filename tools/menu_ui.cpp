// The screen layout file "menu.ui".
//
//   menu_ui build SOURCE OUT [VARIABLES]
//                              compiles a layout source (menu_layout.txt) to
//                              OUT, checking its keyboards and text entries
//                              against the manifest of published text
//                              variables (text_variables.txt) when given
//   menu_ui dump FILE          prints a compiled "menu.ui" in the source form,
//                              which builds back to the same bytes
//
// make_data compiles the front end's layout the same way.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content/menu_layout_source.h"

namespace {

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr, "usage: menu_ui build SOURCE OUT [VARIABLES] | menu_ui dump FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string verb = argv[1];
  std::vector<uint8_t> input;
  if ((verb == "build" && (argc == 4 || argc == 5)) || (verb == "dump" && argc == 3)) {
    if (!ReadAll(argv[2], &input)) {
      std::fprintf(stderr, "menu_ui: cannot read %s\n", argv[2]);
      return 1;
    }
  } else {
    return Usage();
  }
  std::string error;
  if (verb == "dump") {
    std::string text;
    if (!DumpMenuLayout(input.data(), input.size(), argv[2], &text, &error)) {
      std::fprintf(stderr, "menu_ui: %s\n", error.c_str());
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::map<uint32_t, uint32_t> variables;
  if (argc == 5) {
    std::vector<uint8_t> manifest;
    if (!ReadAll(argv[4], &manifest)) {
      std::fprintf(stderr, "menu_ui: cannot read %s\n", argv[4]);
      return 1;
    }
    if (!ReadTextVariableManifest(std::string(manifest.begin(), manifest.end()), argv[4], &variables,
                                  &error)) {
      std::fprintf(stderr, "menu_ui: %s\n", error.c_str());
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  std::vector<std::string> warnings;
  const bool compiled = CompileMenuLayoutSource(std::string(input.begin(), input.end()), argv[2], &bytes, &error,
                                                argc == 5 ? &variables : nullptr, &warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "menu_ui: warning: %s\n", warning.c_str());
  if (!compiled) {
    std::fprintf(stderr, "menu_ui: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "menu_ui: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
