// Writes a level package (".pak") from files.
//
//   make_package --out FILE [--compress] [--resident DIR] [--loading DIR]
//                [--collision FILE] [--graphics FILE] [--manifest FILE]
//
// --resident and --loading add every regular file of a folder (sorted by
// name) to the resident or the loading directory under its file name. A
// manifest holds one instruction a line (blank lines and lines starting with
// '#' are skipped; paths are relative to the manifest's folder):
//
//   compress
//   resident PATH [NAME]      a file of the resident directory
//   loading PATH [NAME]       a file of the loading directory
//   collision PATH            the level collision data ("level.mopp")
//   graphics PATH             bytes appended to the graphics block
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "content/package_writer.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_package: cannot read %s\n", path.string().c_str());
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

enum class Kind { kResident, kLoading, kCollision, kGraphics };

bool AddFile(LevelPackageWriter& writer, Kind kind, const fs::path& path, const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes)) return false;
  switch (kind) {
    case Kind::kResident: writer.AddResidentFile(name, bytes); break;
    case Kind::kLoading: writer.AddLoadingFile(name, bytes); break;
    case Kind::kCollision: writer.SetCollisionData(bytes); break;
    case Kind::kGraphics: writer.AddGraphics(bytes); break;
  }
  return true;
}

bool AddFolder(LevelPackageWriter& writer, Kind kind, const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (ec) {
    std::fprintf(stderr, "make_package: cannot list %s\n", folder.string().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (!AddFile(writer, kind, file, file.filename().string())) return false;
  }
  return true;
}

bool ReadManifest(LevelPackageWriter& writer, const fs::path& manifest, bool* compress) {
  std::ifstream in(manifest);
  if (!in) {
    std::fprintf(stderr, "make_package: cannot read %s\n", manifest.string().c_str());
    return false;
  }
  const fs::path base = manifest.parent_path();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb, path, name;
    words >> verb >> path >> name;
    if (verb.empty() || verb[0] == '#') continue;
    if (verb == "compress") {
      *compress = true;
      continue;
    }
    Kind kind;
    if (verb == "resident") {
      kind = Kind::kResident;
    } else if (verb == "loading") {
      kind = Kind::kLoading;
    } else if (verb == "collision") {
      kind = Kind::kCollision;
    } else if (verb == "graphics") {
      kind = Kind::kGraphics;
    } else {
      std::fprintf(stderr, "make_package: %s:%d: unknown instruction '%s'\n", manifest.string().c_str(), number,
                   verb.c_str());
      return false;
    }
    if (path.empty()) {
      std::fprintf(stderr, "make_package: %s:%d: a path is missing\n", manifest.string().c_str(), number);
      return false;
    }
    const fs::path file = base / path;
    if (!AddFile(writer, kind, file, name.empty() ? file.filename().string() : name)) return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_package --out FILE [--compress] [--resident DIR] [--loading DIR]\n"
               "                    [--collision FILE] [--graphics FILE] [--manifest FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  LevelPackageWriter writer;
  std::string out;
  bool compress = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--compress") {
      compress = true;
    } else if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--resident" && hasValue) {
      if (!AddFolder(writer, Kind::kResident, argv[++i])) return 1;
    } else if (arg == "--loading" && hasValue) {
      if (!AddFolder(writer, Kind::kLoading, argv[++i])) return 1;
    } else if (arg == "--collision" && hasValue) {
      const fs::path file = argv[++i];
      if (!AddFile(writer, Kind::kCollision, file, file.filename().string())) return 1;
    } else if (arg == "--graphics" && hasValue) {
      const fs::path file = argv[++i];
      if (!AddFile(writer, Kind::kGraphics, file, file.filename().string())) return 1;
    } else if (arg == "--manifest" && hasValue) {
      if (!ReadManifest(writer, argv[++i], &compress)) return 1;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  const std::vector<uint8_t> bytes = writer.Build(compress);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "make_package: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("make_package: %s, %zu bytes (%s)\n", out.c_str(), bytes.size(), compress ? "compressed" : "stored");
  return 0;
}
