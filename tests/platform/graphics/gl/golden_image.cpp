/*
 * Compares what a test rendered or recorded with a stored reference, a PNG or a text log, and
 * returns a gtest result that explains a mismatch. Both comparisons first check one environment
 * switch: when it is on, they overwrite the reference and do not compare. Otherwise they read the
 * reference, compare, and on a mismatch write what they were given under golden_failures in the
 * build tree. PNG reading has two layers, the libpng calls and a wrapper that owns the file and
 * packs the rows into ARGB words. Handle numbering is a separate text pass, which the log
 * comparison does not run itself.
 */
#include "golden_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/graphics/graphics_device.h"
#include "game_test_paths.h"

namespace platform {

namespace {

// Inclusive: a channel that is 2 away still passes, and 3 makes the pixel count as off.
constexpr int kChannelTolerance = 2;
constexpr double kPixelShareTolerance = 0.001;

// Only the first character is looked at, so "1" and "10" both turn updating on, while an unset,
// empty or "0" value leaves it off.
bool UpdatingGoldens() {
  const char* value = std::getenv("GAME_UPDATE_GOLDENS");
  return value != nullptr && *value == '1';
}

}  // namespace

namespace {

// Filled in step by step while decoding, so after a failure rows may be null or hold a partly read
// image. Either way the caller frees it.
struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  unsigned char* rows = nullptr;  // malloc'd, width x channels bytes a row
};

// The reader's error exit is a longjmp back into this function, so nothing
// with a destructor lives here: the rows go into malloc'd memory that the
// caller frees, and every message is a fixed text.
const char* DecodePng(FILE* file, DecodedPng* image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is created only if png was, and the destroy call accepts null for both, so one exit
  // serves either failure.
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "cannot start the PNG reader for";
  }
  // Has to stand before the first read, because a libpng error jumps back here. png and info do
  // not change after this point, so they are still valid after the jump, and the rows are
  // reachable through *image for the caller to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "cannot read";
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  // No libpng conversion is requested, so rows arrive as stored. Palette, grey and 16-bit images
  // would not fit the 3 or 4 bytes a pixel used below.
  if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "not an 8-bit RGB or RGBA image:";
  }
  image->width = png_get_image_width(png, info);
  image->height = png_get_image_height(png, info);
  image->channels = type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  const size_t stride = size_t{image->width} * image->channels;
  // The extra byte keeps the request above zero, so a null result can only mean that memory ran
  // out.
  image->rows = static_cast<unsigned char*>(std::malloc(stride * image->height + 1));
  if (image->rows == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "no memory for the image of";
  }
  for (uint32_t y = 0; y < image->height; ++y) png_read_row(png, image->rows + stride * y, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return nullptr;
}

}  // namespace

bool ReadPngFile(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height,
                 std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  DecodedPng image;
  const char* failure = DecodePng(file, &image);
  std::fclose(file);
  if (failure != nullptr) {
    // rows starts as null, and freeing null does nothing, so this holds for failures before the
    // allocation too.
    std::free(image.rows);
    *error = std::string(failure) + " " + path;
    return false;
  }
  // The outputs are written only from here on; a failed read leaves the caller's pixels, width and
  // height as they were.
  const uint32_t w = image.width, h = image.height, channels = image.channels;
  pixels->assign(size_t{w} * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned char* p = image.rows + (size_t{y} * w + x) * channels;
      const uint32_t a = channels == 4 ? p[3] : 0xFF;
      (*pixels)[size_t{y} * w + x] = a << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  std::free(image.rows);
  *width = w;
  *height = h;
  return true;
}

std::string GoldenPath(const std::string& name) {
  return std::string(GAME_TEST_SOURCE_DIR) + "/tests/platform/graphics/gl/goldens/" + name + ".png";
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint32_t>& pixels,
                                         uint32_t width, uint32_t height) {
  std::string error;
  const std::string golden_path = GoldenPath(name);
  if (UpdatingGoldens()) {
    std::filesystem::create_directories(std::filesystem::path(golden_path).parent_path());
    if (!WritePng(golden_path, pixels.data(), width, height, &error))
      return ::testing::AssertionFailure() << "cannot write the golden: " << error;
    return ::testing::AssertionSuccess() << "golden " << golden_path << " rewritten";
  }
  std::vector<uint32_t> golden;
  uint32_t gw = 0, gh = 0;
  const bool have_golden = ReadPngFile(golden_path, &golden, &gw, &gh, &error);
  size_t off = 0;
  // Opaque black stands for an exact match; only differing pixels are painted over.
  std::vector<uint32_t> difference(pixels.size(), 0xFF000000u);
  // Equal sizes make golden[i] valid for each i, provided that pixels holds width x height
  // entries.
  if (have_golden && gw == width && gh == height) {
    for (size_t i = 0; i < pixels.size(); ++i) {
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((pixels[i] >> shift) & 0xFF),
                  b = static_cast<int>((golden[i] >> shift) & 0xFF);
        worst = std::max(worst, std::abs(a - b));
      }
      if (worst > kChannelTolerance) {
        ++off;
        // Red, with green rising by 4 for each step of the worst channel: 3 off gives 0xFFFF0C00,
        // and 64 or more gives full yellow. Differences within the tolerance become dark grey
        // below.
        difference[i] = 0xFFFF0000u | static_cast<uint32_t>(std::min(255, worst * 4)) << 8;
      } else if (worst > 0) {
        difference[i] = 0xFF202020u;
      }
    }
    // The product is cut to a whole count: of 640 x 480 = 307200 pixels, 307 may be off and 308
    // fail. Below 1000 pixels none may be off.
    if (off <= static_cast<size_t>(kPixelShareTolerance * static_cast<double>(pixels.size())))
      return ::testing::AssertionSuccess();
  }
  const std::string base = std::string(GAME_TEST_BINARY_DIR) + "/golden_failures/" + name;
  std::filesystem::create_directories(std::filesystem::path(base).parent_path());
  // An image that cannot be written here does not change the result, which is a failure already.
  std::string ignored;
  WritePng(base + ".actual.png", pixels.data(), width, height, &ignored);
  if (have_golden) {
    // Written with its own size, which may differ from the frame's; a difference image makes sense
    // only when both sizes agree.
    WritePng(base + ".golden.png", golden.data(), gw, gh, &ignored);
    if (gw == width && gh == height)
      WritePng(base + ".difference.png", difference.data(), width, height, &ignored);
  }
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  if (!have_golden)
    result << "no golden: " << error;
  else if (gw != width || gh != height)
    result << "the golden is " << gw << " x " << gh << ", the frame " << width << " x " << height;
  else
    result << off << " of " << pixels.size() << " pixels differ by more than " << kChannelTolerance;
  return result << "; see " << base << ".actual.png, .golden.png and .difference.png";
}

std::string NumberHandlesByFirstUse(const std::vector<std::string>& lines) {
  // Handles ("#N") and fences ("fence=N") each numbered apart; offsets
  // ("offset=N" after a handle) numbered apart for each handle.
  std::map<unsigned long, unsigned long> numbers[2];
  // Keyed by the recorded handle, then by the recorded offset, so the same offset in two buffers
  // gets two independent numbers.
  std::map<unsigned long, std::map<unsigned long, unsigned long>> offsets;
  std::string out;
  for (const std::string& line : lines) {
    // Starts at 0 on each line, so an offset is renumbered only after a nonzero handle on its own
    // line; otherwise its digits are copied unchanged.
    unsigned long handle = 0;  // the last one on the line, as first recorded
    for (size_t i = 0; i < line.size(); ++i) {
      out += line[i];
      int kind = -1;
      if (line[i] == '#') kind = 0;
      if (line[i] == '=' && i >= 5 && line.compare(i - 5, 5, "fence") == 0) kind = 1;
      if (line[i] == '=' && i >= 6 && line.compare(i - 6, 6, "offset") == 0 && handle != 0) kind = 2;
      // Without a digit right after the mark there is nothing to renumber, and the text passes
      // through as it is.
      if (kind < 0 || i + 1 >= line.size() || line[i + 1] < '0' || line[i + 1] > '9') continue;
      size_t end = i + 1;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      const unsigned long value = std::stoul(line.substr(i + 1, end - i - 1));
      if (kind == 2) {
        // A place in the handle's memory: "@1", "@2", ... by first use.
        std::map<unsigned long, unsigned long>& places = offsets[handle];
        // emplace keeps an existing entry, and its size argument is taken before the insertion: a
        // new offset gets the next number, a known one its old number. Offset 0 is numbered like
        // the others.
        out += '@' + std::to_string(places.emplace(value, places.size() + 1).first->second);
        i = end - 1;
        continue;
      }
      if (kind == 0) handle = value;
      // Handle 0 is "none" and keeps its number.
      const unsigned long number =
          value == 0 ? 0 : numbers[kind].emplace(value, numbers[kind].size() + 1).first->second;
      out += std::to_string(number);
      // Stops on the last digit, as the loop's own increment then moves past the number.
      i = end - 1;
    }
    out += '\n';
  }
  return out;
}

::testing::AssertionResult MatchesGoldenLog(const std::string& name, const std::string& text) {
  const std::string path = std::string(GAME_TEST_SOURCE_DIR) + "/tests/render/goldens/" + name + ".log";
  if (UpdatingGoldens()) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) return ::testing::AssertionFailure() << "cannot write the golden " << path;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream's buffer without touching its state, so a false stream here
  // means that the file could not be opened. An empty golden still counts as present.
  if (in && golden == text) return ::testing::AssertionSuccess();
  const std::string actual_path = std::string(GAME_TEST_BINARY_DIR) + "/golden_failures/" + name + ".actual.log";
  std::filesystem::create_directories(std::filesystem::path(actual_path).parent_path());
  std::ofstream(actual_path, std::ios::binary) << text;
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  if (!in) return result << "no golden " << path << "; the log is in " << actual_path;
  std::istringstream a(text), g(golden);
  std::string la, lg;
  for (size_t line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la)), more_g = static_cast<bool>(std::getline(g, lg));
    // Reached without a named line when the texts differ only in a final newline, which getline
    // does not report.
    if (!more_a && !more_g) break;
    if (!more_a || !more_g || la != lg) {
      result << "line " << line << " differs: golden \"" << (more_g ? lg : "(end)") << "\", now \""
             << (more_a ? la : "(end)") << "\"";
      break;
    }
  }
  return result << "; the whole log is in " << actual_path;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
  // Alpha is not compared, and the first channel outside the tolerance ends the check.
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF),
              e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel 0x%08X is not within %d of 0x%08X", actual, tolerance,
                    expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace platform
