// The recorder's per-frame call lines are built without printf; they must
// read exactly as the printf formats they replace.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace {

// The attribute sits on a declaration of its own because GCC does not accept it after the
// declarator of a definition. It has the compiler check the arguments from the second on against
// the format, so a wrong type in an expected line is caught at build time.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the expected text with the C library. vsnprintf keeps at most 255 characters and the
// terminator, so a longer line comes back cut; the cue line with the long name relies on that.
std::string Printf(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// The room is far more than needed: the widest finite float at precision 5 takes a sign, 39
// digits, the point and 5 decimals, 46 characters. The length check shows that the terminator
// stands right after the counted characters.
std::string Fixed(double value, int precision) {
  char out[512];
  const size_t n = platform::FormatFixed(out, sizeof out, value, precision);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

// The same checks for the entry point that takes a float, so both forms can be held against one
// printed text.
std::string FixedFloat(float value, int precision) {
  char out[512];
  const size_t n = platform::FormatFixedFloat(out, sizeof out, value, precision);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

// Widening a float to double is exact, so printf rounds the very value the formatters were given.
// Each table value is tried at precisions 0 to 5 through both forms.
TEST(RecordingCallLinesTest, FixedNumbersReadAsPrintfWritesThem) {
  // Exact ties go to the even digit: 0.125f at precision 2 prints 0.12, but 0.375f prints 0.38.
  // 0.005f lies just under its decimal and prints 0.00, while 99.995f lies just over and carries
  // into a new digit, 100.00. Negative values that round to zero keep their sign, as -0.001f does
  // in -0.00. Subnormals, infinities and NaNs of both signs are held to printf's text too.
  const float table[] = {0.0f,
                         -0.0f,
                         0.005f,
                         0.015f,
                         0.125f,
                         -0.125f,
                         0.375f,
                         2.675f,
                         -0.001f,
                         -0.004999f,
                         0.0005f,
                         1.0f / 3.0f,
                         99.995f,
                         -99.995f,
                         1.0e20f,
                         -3.4e38f,
                         123456.79f,
                         16777216.0f,
                         9.0e11f,
                         1.0e12f,
                         9.0e15f,
                         -9.1e15f,
                         1.0e-40f,
                         -1.0e-45f,
                         0.045f,
                         0.0625f,
                         9.5f,
                         -2.5f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN()};
  for (const float value : table)
    for (int precision = 0; precision <= 5; ++precision) {
      const std::string printed = Printf("%.*f", precision, static_cast<double>(value));
      EXPECT_EQ(Fixed(value, precision), printed) << "value " << value << " precision " << precision;
      EXPECT_EQ(FixedFloat(value, precision), printed) << "value " << value << " precision " << precision;
    }
  // Any float at all, by its bits, and values of the sizes the game logs.
  std::mt19937 random(16);
  // The fixed seed gives the same generator sequence on each run. A mismatch ends the test at
  // once, so one fault does not print thousands of failures.
  for (int i = 0; i < 200000; ++i) {
    // bit_cast needs both types to be of one size, and the generator's result type may be wider
    // than 32 bits, hence the cast first. Random bits also reach subnormals, infinities and NaNs.
    const float any = std::bit_cast<float>(static_cast<uint32_t>(random()));
    const float small = std::uniform_real_distribution<float>(-2000.0f, 2000.0f)(random);
    // Runs through precisions 1 to 4 in turn: i = 3 gives 4 and i = 4 gives 1 again.
    const int precision = 1 + i % 4;
    const std::string any_printed = Printf("%.*f", precision, static_cast<double>(any));
    const std::string small_printed = Printf("%.*f", precision, static_cast<double>(small));
    ASSERT_EQ(Fixed(any, precision), any_printed) << any;
    ASSERT_EQ(Fixed(small, precision), small_printed) << small;
    ASSERT_EQ(FixedFloat(any, precision), any_printed) << any;
    ASSERT_EQ(FixedFloat(small, precision), small_printed) << small;
  }
}

// Six bytes hold five characters and the terminator. The answer is the count that was kept, 5,
// whereas snprintf would return the full length, 8 for 12345.68.
TEST(RecordingCallLinesTest, TooSmallARoomCutsTheTextAsPrintfDoes) {
  char out[6];
  EXPECT_EQ(platform::FormatFixed(out, sizeof out, 12345.678, 2), 5u);
  EXPECT_STREQ(out, "12345");
  EXPECT_EQ(platform::FormatFixed(out, 0, 1.0, 2), 0u);
  // The float form too, on both sides of the length the room holds.
  EXPECT_EQ(platform::FormatFixedFloat(out, sizeof out, 12345.678f, 2), 5u);
  EXPECT_STREQ(out, "12345");
  // This text is exactly five characters long, so it fills the room and loses nothing.
  EXPECT_EQ(platform::FormatFixedFloat(out, sizeof out, -1.5f, 2), 5u);
  EXPECT_STREQ(out, "-1.50");
  // 1.0e20f has 21 digits before the point, so the cut falls inside the whole part.
  EXPECT_EQ(platform::FormatFixedFloat(out, sizeof out, 1.0e20f, 0), 5u);
  EXPECT_STREQ(out, "10000");
  EXPECT_EQ(platform::FormatFixedFloat(out, 0, 1.0f, 2), 0u);
}

// Each round makes ten calls on the device and compares its list of lines with printf's text. The
// same lines are gathered in `written`, and the log file is read back against them once the rounds
// are over.
TEST(RecordingCallLinesTest, PerFrameCallsLogThePrintfText) {
  platform::RecordingAudioDevice device;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  device.SetCallLog(file);
  std::string written;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
  // Long enough to take the cue line past both limits, 191 characters in the list and 255 in the
  // file.
  const std::string long_name(300, 'v');
  for (int i = 0; i < 200; ++i) {
    const Vector3 a{coordinate(random), coordinate(random), coordinate(random)};
    // The negative zero in the middle must come out as -0.00; the outer two stay within -1 and 1.
    const Vector3 b{coordinate(random) / 500.0f, -0.0f, coordinate(random) / 500.0f};
    const uint32_t id = static_cast<uint32_t>(random());
    const bool now = i % 2 == 0;
    // Turns through a null name, a short one and the long one; the null must leave the line ending
    // in the space after the id.
    const char* name = i % 3 == 0 ? nullptr : (i % 3 == 1 ? "Distance" : long_name.c_str());
    // Empties the list so that the round compares only its own ten lines; the total from CallCount
    // runs on.
    device.ClearCalls();
    device.SetListenerPosition(a);
    device.SetListenerVelocity(b);
    device.SetListenerOrientation(a, b);
    device.SetSourcePosition(id, b, now);
    device.SetCueVariable(id, name, a.y);
    const int32_t category = static_cast<int32_t>(random() % 7) - 1;
    // The shift leaves 0 to 2^31 - 1, so the result lies between -2^30 and 2^30 - 1. It fits an
    // int32_t, and negating it for the reverb room cannot overflow.
    const int32_t millibels = static_cast<int32_t>(random() >> 1) - (1 << 30);
    const float step = std::uniform_real_distribution<float>(0.0f, 0.1f)(random);
    device.SetCategoryVolume(category, millibels);
    // The wide number goes first here and the small one second, the reverse of the category call,
    // so both places print long and negative numbers.
    device.SetGlobalVariable(millibels, category);
    device.DoWork(step);
    device.Commit();
    platform::ReverbParameters reverb;
    reverb.room = -millibels;
    reverb.room_hf = category;
    reverb.room_rolloff = a.x / 100.0f;
    reverb.decay_time = b.x * 20.0f;
    reverb.decay_hf_ratio = step;
    reverb.reflections = millibels;
    reverb.reflections_delay = a.y / 1000.0f;
    reverb.reverb = static_cast<int32_t>(id >> 8);
    reverb.reverb_delay = b.z / 10.0f;
    reverb.diffusion = a.z;
    reverb.density = -b.z;
    reverb.hf_reference = a.x * 10.0f;
    device.SetListenerReverb(reverb);
    const auto d = [](float v) { return static_cast<double>(v); };
    // The name comes last, after at most 49 characters, so either cut falls inside the long name
    // and the numbers stay whole.
    const std::string cue_line =
        Printf("SetCueVariable 1 1 255 0 0.0 %.3f %u %s", d(a.y), id, name != nullptr ? name : "");
    // The order must be that of the calls above. The cue line has to stay at index 4, where the
    // loop below puts its longer form into the file's text.
    const std::vector<std::string> expected = {
        Printf("SetListenerPosition (%.2f, %.2f, %.2f)", d(a.x), d(a.y), d(a.z)),
        Printf("SetListenerVelocity (%.2f, %.2f, %.2f)", d(b.x), d(b.y), d(b.z)),
        Printf("SetListenerOrientation (%.2f, %.2f, %.2f) (%.2f, %.2f, %.2f)", d(a.x), d(a.y), d(a.z), d(b.x),
               d(b.y), d(b.z)),
        Printf("SetSourcePosition %u (%.2f, %.2f, %.2f)%s", id, d(b.x), d(b.y), d(b.z), now ? " now" : ""),
        // Lines are kept to 191 characters.
        cue_line.substr(0, 191),
        Printf("SetCategoryVolume %d %d", category, millibels),
        Printf("SetGlobalVariable %d %d", millibels, category),
        Printf("DoWork %.4f", d(step)),
        "Commit",
        Printf("SetListenerReverb %d %d %.2f %.2f %.2f %d %.3f %d %.3f %.1f %.1f %.1f", reverb.room,
               reverb.room_hf, d(reverb.room_rolloff), d(reverb.decay_time), d(reverb.decay_hf_ratio),
               reverb.reflections, d(reverb.reflections_delay), reverb.reverb, d(reverb.reverb_delay),
               d(reverb.diffusion), d(reverb.density), d(reverb.hf_reference)),
    };
    ASSERT_EQ(device.Calls(), expected);
    // The log file has the whole line (up to printf's 255 characters).
    for (size_t k = 0; k < expected.size(); ++k) written += (k == 4 ? cue_line : expected[k]) + "\n";
  }
  // 200 rounds of ten calls: clearing the list did not reset the count.
  EXPECT_EQ(device.CallCount(), 2000u);
  // A stream open for both writing and reading needs a flush or a reposition between the two; the
  // rewind also takes the reading back to the first byte.
  std::fflush(file);
  std::rewind(file);
  std::string read;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) read.append(chunk, n);
  std::fclose(file);
  EXPECT_EQ(read, written);
}

}  // namespace
