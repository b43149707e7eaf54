// Builds the game's data root from the sources in data/.
//
//   make_data --source DIR --out DIR [--addon-command TEXT]
//   make_data --compare-dumps FILE FILE
//
// Besides the title pictures it writes the campaigns, the level packages, the
// front end's package and the texture pack (content/level_load_data_root.h),
// and from the online service's fixture list (online/fixtures.txt) the
// service's sample database and the console's account store
// (<out>/online/service.db and accounts.bin, each the owner's alone).
//
// data/title/<name>.picture describes a 640x480 picture (background colours
// and lines of text); each becomes the title-image section <out>/title/<name>.sec,
// a 24-bit TGA, or a one-bit "1BPP" picture with the line "format 1bpp". With --addon-command the add-on command file
// <out>/Addon/command.ini is written with that line.
//
// The dump mode compares two sync dumps of a network game (each console's
// "syncsave.local.bin", the host's "syncsave.bin"): it prints whether each is
// a sealed world snapshot and where the two differ, and exits 0 when they are
// equal, 1 when they differ, 2 when a file cannot be read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/level/disk_error_screen.h"
#include "content/level_load_data_root.h"
#include "content/tga_writer.h"
#include "fixtures.h"
#include "net/sync_dump.h"
#include "render/pixel_font.h"
#include "service_db.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct TextLine {
  std::string text;
  int scale = 2;
  uint32_t colour = 0xFFFFFF;
};

struct Picture {
  uint32_t top = 0x101820;
  uint32_t bottom = 0x304050;
  uint32_t band = 0;  // 0: no band
  bool run_length = false;
  bool one_bit = false;  // a "1BPP" picture (the disk-error screen) instead of a TGA
  std::vector<TextLine> lines;
};

uint32_t ParseColour(std::istringstream& in) {
  int r = 0, g = 0, b = 0;
  in >> r >> g >> b;
  return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  const size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

bool ReadPicture(const fs::path& path, Picture& picture, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path.string();
    return false;
  }
  std::string line;
  int number = 0;
  uint32_t colour = 0xFFFFFF;
  while (std::getline(file, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "top") {
      picture.top = ParseColour(in);
    } else if (key == "bottom") {
      picture.bottom = ParseColour(in);
    } else if (key == "band") {
      picture.band = ParseColour(in);
    } else if (key == "colour") {
      colour = ParseColour(in);
    } else if (key == "encoding") {
      std::string value;
      in >> value;
      picture.run_length = value == "rle";
    } else if (key == "format") {
      std::string value;
      in >> value;
      if (value != "1bpp" && value != "tga") {
        error = path.string() + ":" + std::to_string(number) + ": unknown format '" + value + "'";
        return false;
      }
      picture.one_bit = value == "1bpp";
    } else if (key == "text") {
      TextLine text;
      in >> text.scale;
      text.text = RestOfLine(in);
      text.colour = colour;
      picture.lines.push_back(text);
    } else {
      error = path.string() + ":" + std::to_string(number) + ": unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

uint32_t Mix(uint32_t a, uint32_t b, int t, int n) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= uint32_t(ca + (cb - ca) * t / n) << shift;
  }
  return out;
}

std::vector<uint32_t> Render(const Picture& picture) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const uint32_t c = Mix(picture.top, picture.bottom, y, kHeight - 1);
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = c;
  }
  int total = 0;
  for (const TextLine& l : picture.lines) total += (kPixelFontHeight + 4) * l.scale;
  int y = (kHeight - total) / 2;
  if (picture.band) {
    for (int by = y - 16; by < y + total + 12; ++by)
      if (by >= 0 && by < kHeight)
        for (int x = 0; x < kWidth; ++x) pixels[by * kWidth + x] = picture.band;
  }
  for (const TextLine& l : picture.lines) {
    const int x = (kWidth - PixelTextWidth(l.text, l.scale)) / 2;
    DrawPixelText(pixels.data(), kWidth, kHeight, kWidth, x, y, l.text, l.colour, l.scale);
    y += (kPixelFontHeight + 4) * l.scale;
  }
  return pixels;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// The online service's sample database and account store from the source's
// fixture list, made afresh (new secrets each time); false with `error` set.
bool WriteOnlineFixtures(const fs::path& source, const fs::path& out, std::string& error) {
  const fs::path list_path = source / "online" / "fixtures.txt";
  std::ifstream in(list_path, std::ios::binary);
  if (!in) {
    error = "cannot read " + list_path.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  online_service::FixtureList list;
  if (!online_service::ReadFixtureList(text.str(), list, error)) {
    error = list_path.string() + ": " + error;
    return false;
  }
  const fs::path folder = out / "online";
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const char* name : {"service.db", "service.db-wal", "service.db-shm", "accounts.bin"})
    fs::remove(folder / name, ec);
  online_service::Database db;
  return db.Open((folder / "service.db").string(), error) &&
         online_service::WriteFixtures(db, (folder / "accounts.bin").string(), list, error);
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int CompareDumps(const fs::path& a, const fs::path& b) {
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  for (const auto& [path, bytes] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
    if (!ReadWholeFile(*path, *bytes)) {
      std::fprintf(stderr, "make_data: cannot read %s\n", path->string().c_str());
      return 2;
    }
  }
  const SyncDumpComparison comparison = CompareSyncDumps(first, second);
  std::fputs(DescribeSyncDumpComparison(comparison).c_str(), stdout);
  return comparison.Equal() ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--compare-dumps") {
    if (argc != 4) {
      std::fprintf(stderr, "usage: make_data --compare-dumps FILE FILE\n");
      return 2;
    }
    return CompareDumps(argv[2], argv[3]);
  }
  std::string source, out, addon;
  bool have_addon = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--source" || arg == "--out" || arg == "--addon-command") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--source") source = value;
      else if (arg == "--out") out = value;
      else { addon = value; have_addon = true; }
    } else {
      std::fprintf(stderr, "usage: make_data --source DIR --out DIR [--addon-command TEXT]\n");
      return 2;
    }
  }
  if (source.empty() || out.empty()) {
    std::fprintf(stderr, "usage: make_data --source DIR --out DIR [--addon-command TEXT]\n");
    return 2;
  }
  std::string error;
  std::error_code ec;
  fs::create_directories(out, ec);
  const fs::path title = fs::path(source) / "title";
  int made = 0;
  if (fs::is_directory(title, ec)) {
    for (const auto& entry : fs::directory_iterator(title)) {
      if (entry.path().extension() != ".picture") continue;
      Picture picture;
      if (!ReadPicture(entry.path(), picture, error)) {
        std::fprintf(stderr, "make_data: %s\n", error.c_str());
        return 1;
      }
      const std::vector<uint32_t> pixels = Render(picture);
      const fs::path target = fs::path(out) / "title" / (entry.path().stem().string() + ".sec");
      const std::vector<uint8_t> bytes = picture.one_bit
                                             ? EncodeOneBitPicture(pixels.data(), kWidth, kHeight)
                                             : EncodeTga24(pixels.data(), kWidth, kHeight, picture.run_length);
      if (!WriteFile(target, bytes, error)) {
        std::fprintf(stderr, "make_data: %s\n", error.c_str());
        return 1;
      }
      ++made;
    }
  }
  if (have_addon) {
    const std::vector<uint8_t> line(addon.begin(), addon.end());
    std::vector<uint8_t> bytes = line;
    bytes.push_back('\r');
    bytes.push_back('\n');
    if (!WriteFile(fs::path(out) / "Addon" / "command.ini", bytes, error)) {
      std::fprintf(stderr, "make_data: %s\n", error.c_str());
      return 1;
    }
  }
  DataRootReport report;
  if (!BuildLevelDataRoot(source, out, &report, &error)) {
    std::fprintf(stderr, "make_data: %s\n", error.c_str());
    return 1;
  }
  if (!WriteOnlineFixtures(source, out, error)) {
    std::fprintf(stderr, "make_data: %s\n", error.c_str());
    return 1;
  }
  std::printf("make_data: %d title pictures, %d campaigns and %d packages written to %s\n", made, report.campaigns,
              report.packages, out.c_str());
  return 0;
}
