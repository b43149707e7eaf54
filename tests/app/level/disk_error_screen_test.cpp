/*
 * Tests the picture shown when a disc read fails, from its one-bit format up to the handler that
 * displays it and stops the program. The first tests encode pictures and draw them on an in-memory
 * Surface. The fixture then runs the real handler against a headless graphics device and sections
 * held in memory, with a halt hook that throws, so control comes back to the test where the
 * program would have ended. The last test lets the real halt end a child process and checks its
 * exit code and output.
 */
#include "app/level/disk_error_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/files/raw_file.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"

namespace {

constexpr uint32_t kW = platform::kDisplayWidth;
constexpr uint32_t kH = platform::kDisplayHeight;
// Differs from both colours a picture can leave behind, 0 and 0xFFFFFFFF, so an unwritten pixel is
// recognisable.
constexpr uint32_t kBackdrop = 0xFF123456u;

struct Surface {
  explicit Surface(uint32_t width = kW, uint32_t height = kH)
      : w(width), h(height), pixels(size_t{width} * height, kBackdrop) {}
  platform::LockedSurface Locked() { return {pixels.data(), w, h, w}; }
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * w + x]; }
  bool Untouched() const {
    for (uint32_t p : pixels)
      if (p != kBackdrop) return false;
    return true;
  }
  uint32_t w, h;
  std::vector<uint32_t> pixels;
};

// Picture pixel (x, y) is white when this holds; rows differ so that a row
// drawn at the wrong place shows.
bool PatternWhite(uint32_t x, uint32_t y) { return (x * 7 + y * 3) % 5 == 0; }

std::vector<uint8_t> PatternPicture(uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) pixels[size_t{y} * width + x] = PatternWhite(x, y) ? 0xFFFFFF : 0x202020;
  // The dark pixels are 0x202020, not pure black, yet ExpectRow wants them drawn as 0, so the
  // encoder has to turn dark grey into a black bit.
  return EncodeOneBitPicture(pixels.data(), width, height);
}

// Checks surface row `row` against picture row `pictureRow`, or all black.
void ExpectRow(const Surface& s, uint32_t row, int64_t pictureRow) {
  SCOPED_TRACE(testing::Message() << "surface row " << row << ", picture row " << pictureRow);
  for (uint32_t x = 0; x < s.w; ++x) {
    const bool white = pictureRow >= 0 && PatternWhite(x, static_cast<uint32_t>(pictureRow));
    // A failed ASSERT leaves this helper but not the calling test, so a misplaced row gives one
    // failure instead of hundreds and the later rows are still checked.
    ASSERT_EQ(s.At(x, row), white ? 0xFFFFFFFFu : 0u) << "x " << x;
  }
}

TEST(OneBitPicture, EncodingIsMostSignificantBitFirstBehindABigEndianHeader) {
  std::vector<uint32_t> row(kW, 0);
  row[0] = 0xFFFFFF;
  row[9] = 0xFFFFFF;
  const std::vector<uint8_t> bytes = EncodeOneBitPicture(row.data(), kW, 1);
  ASSERT_GE(bytes.size(), 12u + kW / 8);
  // After the four magic characters come width and height as 32-bit values, high byte first: 640
  // is 0x0280, hence 0, 0, 2, 0x80.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{'1', 'B', 'P', 'P', 0, 0, 2, 0x80, 0, 0, 0, 1}));
  // Pixel 0 is the top bit of the first data byte, 0x80. Pixel 9 is the second bit of the next
  // byte, 0x40.
  EXPECT_EQ(bytes[12], 0x80);
  EXPECT_EQ(bytes[13], 0x40);
}

TEST(OneBitPicture, ShortPictureIsCentredWithTheExtraBlackRowAtTheBottom) {
  const std::vector<uint8_t> picture = PatternPicture(kW, 101);
  Surface s;
  ASSERT_EQ(DrawOneBitPicture(picture.data(), picture.size(), s.Locked()), OneBitPictureResult::kDrawn);
  // 379 spare rows: 189 above, 190 below.
  ExpectRow(s, 0, -1);
  ExpectRow(s, 188, -1);
  ExpectRow(s, 189, 0);
  ExpectRow(s, 240, 51);
  // The last of the 101 rows lands at 189 + 100 = 289, so the lower border begins at 290.
  ExpectRow(s, 289, 100);
  ExpectRow(s, 290, -1);
  ExpectRow(s, 479, -1);
}

TEST(OneBitPicture, TallPictureIsClippedToTheSurface) {
  struct Case {
    uint32_t height;
    int64_t firstShownRow;  // picture row on surface row 0
  };
  // Rows are lost at both ends: 700 is 220 too many, so 110 go from each and rows 110 to 589 show.
  // The single extra row of 481 goes from the top, which leaves rows 1 to 480.
  for (const Case c : {Case{481, 1}, Case{700, 110}, Case{480, 0}}) {
    SCOPED_TRACE(c.height);
    const std::vector<uint8_t> picture = PatternPicture(kW, c.height);
    Surface s;
    ASSERT_EQ(DrawOneBitPicture(picture.data(), picture.size(), s.Locked()), OneBitPictureResult::kDrawn);
    ExpectRow(s, 0, c.firstShownRow);
    ExpectRow(s, 479, c.firstShownRow + 479);
  }
}

TEST(OneBitPicture, InvalidPicturesDrawNothing) {
  std::vector<uint8_t> badMagic = PatternPicture(kW, 10);
  badMagic[0] = '2';
  const std::vector<uint8_t> narrow = PatternPicture(320, 10);
  std::vector<uint8_t> truncated = PatternPicture(kW, 10);
  // Ten rows of 80 bytes behind a 12-byte header need 812 bytes, and this keeps 811.
  truncated.resize(12 + kW * 10 / 8 - 1);
  // 72,012 bytes: only the first 65,536 are read, too few for 900 rows.
  const std::vector<uint8_t> oversized = PatternPicture(kW, 900);
  const std::vector<uint8_t> headerOnly(badMagic.begin(), badMagic.begin() + 6);
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    OneBitPictureResult result;
  };
  const Case cases[] = {{"bad magic", &badMagic, OneBitPictureResult::kBadMagic},
                        {"short header", &headerOnly, OneBitPictureResult::kBadMagic},
                        {"width", &narrow, OneBitPictureResult::kWidthMismatch},
                        {"truncated", &truncated, OneBitPictureResult::kTruncated},
                        {"oversized", &oversized, OneBitPictureResult::kTruncated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    EXPECT_EQ(DrawOneBitPicture(c.bytes->data(), c.bytes->size(), s.Locked()), c.result);
    EXPECT_TRUE(s.Untouched());
  }
  Surface s;
  EXPECT_EQ(DrawOneBitPicture(nullptr, 0, s.Locked()), OneBitPictureResult::kMissing);
  EXPECT_TRUE(s.Untouched());
}

// Serves sections from a map and keeps a balance in loads: up on a load, down on a free. Zero
// after a test means that what was loaded was given back. The returned pointer refers to the
// stored vector, so the entry must not change while it is in use.
class MemorySections final : public platform::ITitleSections {
 public:
  const uint8_t* LoadSection(const char* name, size_t* size) override {
    auto it = sections.find(name);
    if (it == sections.end()) return nullptr;
    ++loads;
    *size = it->second.size();
    return it->second.data();
  }
  bool FreeSection(const char* name) override {
    if (sections.count(name) == 0) return false;
    --loads;
    return true;
  }
  std::map<std::string, std::vector<uint8_t>> sections;
  int loads = 0;
};

struct Halted {};

class DiskErrorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSections_ = platform::SetTitleSections(&sections_);
    previousDevice_ = platform::SetGraphicsDevice(&device_);
    previousRenderer_ = GetRenderer();
    SetRenderer(nullptr);
    // Presenting twice puts the backdrop in both buffers, so a captured frame is known whichever
    // one is on display. It also starts the present count at two.
    for (int i = 0; i < 2; ++i) {
      device_.ClearColor(kBackdrop);
      device_.Present();
    }
    // The lambda captures nothing and so counts through a static member. That member outlives a
    // single test, which is why it is set back to zero below.
    previousHook_ = SetDiskErrorHaltHook([] {
      ++haltCount;
      throw Halted{};
    });
    haltCount = 0;
  }
  // The globals point at members of this fixture, so they must be put back before those members
  // are destroyed.
  void TearDown() override {
    SetDiskErrorHaltHook(previousHook_);
    SetRenderer(previousRenderer_);
    platform::SetGraphicsDevice(previousDevice_);
    platform::SetTitleSections(previousSections_);
  }

  static inline int haltCount = 0;
  MemorySections sections_;
  platform::HeadlessGraphicsDevice device_;
  platform::ITitleSections* previousSections_ = nullptr;
  platform::IGraphicsDevice* previousDevice_ = nullptr;
  CRenderer* previousRenderer_ = nullptr;
  DiskErrorHaltHook previousHook_ = nullptr;
};

TEST_F(DiskErrorScreenTest, HandlerShowsThePictureAndHalts) {
  sections_.sections[kDiskErrorSectionName] = PatternPicture(kW, 101);
  DiskErrorHandler previous = SetDiskErrorHandler(ShowDiskErrorAndHalt);
  EXPECT_THROW(CallDiskErrorHandler("D:\\main.tex"), Halted);
  SetDiskErrorHandler(previous);
  EXPECT_EQ(haltCount, 1);
  EXPECT_EQ(sections_.loads, 0);  // loaded and given back
  EXPECT_STREQ(DiskErrorFile(), "D:\\main.tex");

  // Both buffers carry the picture: it is the displayed frame now and after
  // one more present.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    Surface shown;
    shown.pixels = device_.CaptureFrame();
    ExpectRow(shown, 0, -1);
    ExpectRow(shown, 189, 0);
    ExpectRow(shown, 289, 100);
    ExpectRow(shown, 290, -1);
    device_.Present();
  }
}

TEST_F(DiskErrorScreenTest, MissingOrWrongPictureLeavesTheScreenAndStillHalts) {
  EXPECT_THROW(ShowDiskErrorAndHalt(), Halted);
  sections_.sections[kDiskErrorSectionName] = PatternPicture(320, 20);
  EXPECT_THROW(ShowDiskErrorAndHalt(), Halted);
  EXPECT_EQ(haltCount, 2);
  Surface shown;
  shown.pixels = device_.CaptureFrame();
  EXPECT_TRUE(shown.Untouched());
  EXPECT_EQ(device_.PresentCount(), 2u);  // only the fixture's
}

TEST_F(DiskErrorScreenTest, APictureThatCannotBeReadIsNamedAndTheStopStillHalts) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("disk_error_sections_" + std::to_string(::getpid()));
  // A directory takes the place of the section's file, so the section exists but reading it fails.
  // The process id in the folder name keeps parallel runs apart.
  std::filesystem::create_directories(folder / (std::string(kDiskErrorSectionName) + ".sec"));
  platform::FolderTitleSections unreadable(folder.string());
  platform::SetTitleSections(&unreadable);
  std::vector<std::string> lines;
  SetLogSink([&lines](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  EXPECT_THROW(ShowDiskErrorAndHalt(), Halted);
  // The sink refers to the local lines, so it has to be removed before the test returns. The local
  // section store is likewise replaced before it goes out of scope.
  SetLogSink(nullptr);
  platform::SetTitleSections(&sections_);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(haltCount, 1);
  bool named = false;
  for (const std::string& line : lines) named = named || line.find("cannot be read") != std::string::npos;
  EXPECT_TRUE(named);
}

// As start-up installs them: a file on the disc that does not open stops
// the program, and the log names the file.
TEST(DiskErrorScreenDeathTest, AFailedOpenOfADiscFileHaltsNamingTheFile) {
  // This style runs the test program again for the child process. The handler and hook are
  // installed only there, so the other tests do not see them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetDiskErrorHandler(&ShowDiskErrorAndHalt);
        SetDiskErrorHaltHook(&EndProgramAfterDiskError);
        CRawFile file;
        file.Open("D:\\missing.pak", true, false);
      },
      ::testing::ExitedWithCode(kExitInputUnreadable), "missing.pak");
}

}  // namespace
