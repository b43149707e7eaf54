// Volume curves of the engine's sound definitions: the builder's lines, the
// second block version carrying them, their values between and beyond the
// points, and curve tables refused field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/bank_builder.h"
#include "platform/audio/bank_format.h"
#include "platform/audio/openal/engine_bank.h"

namespace {

// Uses EXPECT because a fatal ASSERT can only stand in a function returning void. A refused line
// fails the test, but the curve is still returned.
SoundCurve Curve(const std::vector<std::string>& words) {
  SoundCurve curve;
  std::string error;
  EXPECT_TRUE(ParseSoundCurve("c", words, &curve, &error)) << error;
  return curve;
}

// A bank of one cue "hum" whose sound has a "distance" curve and a curve on
// global variable 0.
std::vector<uint8_t> BankWithCurves() {
  SoundBankCueSource hum;
  hum.name = "hum";
  hum.entry.length_ms = sound_bank::kLoops;
  std::vector<uint8_t> image = BuildSoundBankImage("curves", {hum}, false);
  SoundDescription sound = DefaultSoundDescription("hum", sound_bank::kLoops);
  // Positions are written from 0 to 1 and stored in ten-thousandths, so 0.5 becomes 5000; levels
  // are millibels. The words after "global" are points at once, with no variable name.
  sound.curves = {Curve({"distance", "0", "0", "0.5", "-1500", "1", "-10000"}), Curve({"global", "0", "-2000", "1", "0"})};
  AddSoundDefinitions(&image, {sound});
  return image;
}

// Puts the block's offset together from four bytes, low byte first, so the result does not depend
// on the host's byte order or on alignment.
uint32_t BlockAt(const std::vector<uint8_t>& image) {
  return static_cast<uint32_t>(image[engine_bank::kBlockOffsetField] | image[engine_bank::kBlockOffsetField + 1] << 8 |
                               image[engine_bank::kBlockOffsetField + 2] << 16 |
                               image[engine_bank::kBlockOffsetField + 3] << 24);
}

TEST(EngineBankCurves, CurvesReadBackInTheSecondVersion) {
  const std::vector<uint8_t> image = BankWithCurves();
  const uint32_t at = BlockAt(image);
  // The version follows the block's four-byte mark; comparing its low byte is enough for small
  // numbers.
  EXPECT_EQ(image[at + 4], engine_bank::kCurveVersion);
  EngineBankBlock block;
  std::string error;
  ASSERT_TRUE(ReadEngineBankBlock(image.data(), static_cast<uint32_t>(image.size()), &block, &error)) << error;
  ASSERT_EQ(block.definitions.size(), 1u);
  const std::vector<SoundCurve>& curves = block.definitions[0].curves;
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].variable, "distance");
  EXPECT_EQ(curves[0].points, 3);
  EXPECT_EQ(curves[0].x[1], 5000);
  EXPECT_EQ(curves[0].millibels[2], -10000);
  // An empty name marks a curve on a global variable, as opposed to one named like "distance".
  EXPECT_EQ(curves[1].variable, "");
  EXPECT_EQ(curves[1].x[1], 10000);
  // The wave bank must still be found now that the block also carries a curve table.
  ASSERT_EQ(block.waves.entries.size(), 1u);

  // A bank without curves stays in the first version.
  SoundBankCueSource beep;
  beep.name = "beep";
  beep.entry.length_ms = 100;
  std::vector<uint8_t> plain = BuildSoundBankImage("plain", {beep}, false);
  AddSoundDefinitions(&plain, {DefaultSoundDescription("beep", 100)});
  EXPECT_EQ(plain[BlockAt(plain) + 4], engine_bank::kVersion);
}

TEST(EngineBankCurves, ACurveIsStraightBetweenItsPointsAndHeldBeyond) {
  // Positions here are the stored ones. 3500 is halfway from 2000 to 5000, giving half of -1500;
  // 7500 is halfway from 5000 to 10000, giving -5750, the mean of -1500 and -10000.
  const SoundCurve curve = Curve({"distance", "0.2", "0", "0.5", "-1500", "1", "-10000"});
  const struct {
    float x;
    float millibels;
  } cases[] = {{0.0f, 0.0f},        {2000.0f, 0.0f},     {3500.0f, -750.0f},      {5000.0f, -1500.0f},
               {7500.0f, -5750.0f}, {10000.0f, -10000.0f}, {20000.0f, -10000.0f}, {-5.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(EvaluateCurve(curve, c.x), c.millibels) << c.x;
  // Two points at the same x step there.
  const SoundCurve step = Curve({"force", "0.5", "-3000", "0.5", "0"});
  EXPECT_FLOAT_EQ(EvaluateCurve(step, 4999.0f), -3000.0f);
  EXPECT_FLOAT_EQ(EvaluateCurve(step, 5001.0f), 0.0f);
}

TEST(EngineBankCurves, BadCurveLinesAreRefused) {
  // In order: nothing at all, no points, a single point, half a pair, a level above 0, a position
  // above 1, descending positions, five points where four is the most, and a name of 20 characters
  // where 15 and a terminator fit.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"distance"},
      {"distance", "0", "0"},
      {"distance", "0", "0", "1"},
      {"distance", "0", "0", "1", "100"},
      {"distance", "0", "0", "1.5", "-100"},
      {"distance", "0.5", "0", "0.2", "-100"},
      {"distance", "0", "0", "0.2", "-1", "0.4", "-2", "0.6", "-3", "0.8", "-4"},
      {"a_very_long_variable", "0", "0", "1", "-100"},
  };
  for (const auto& words : bad) {
    SoundCurve curve;
    std::string error;
    EXPECT_FALSE(ParseSoundCurve("c", words, &curve, &error)) << words.size();
    // The curve's name must be in the reason even when the line has no words.
    EXPECT_NE(error.find("curve c:"), std::string::npos) << error;
  }
}

TEST(EngineBankCurves, BadCurveTablesAreRefusedNamingTheCurve) {
  const std::vector<uint8_t> good = BankWithCurves();
  // The curve table follows the definitions, and this bank has exactly one; another sound in
  // BankWithCurves would move every offset below.
  const size_t table = BlockAt(good) + engine_bank::kDefinitionHeader + engine_bank::kDefinitionSize;
  // Four bytes starting with the count come before the first curve.
  const size_t c0 = table + 4, c1 = c0 + engine_bank::kCurveSize;
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
    const char* error;
  };
  // Within a curve the definition is at 0, the point count at 2, the name at 4 and the points from
  // 20, four bytes each with position before level. Byte 28 is thus the third position, and 100
  // there falls below the second's 5000.
  const Case cases[] = {
      {"count", table, 0x0400, "curve table runs past"},
      {"definition", c0, 3, "curve 0: its definition"},
      {"points", c0 + 2, 5, "curve 0: point count"},
      {"one point", c1 + 2, 1, "curve 1: point count"},
      {"x past the range", c0 + 20, 10001, "curve 0: point out of range"},
      {"loud point", c0 + 22, 10, "curve 0: point out of range"},
      {"descending", c0 + 28, 100, "curve 0: points not ascending"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // Both bytes are written, low one first, so no part of the old value is left to mix with the
    // new.
    bad[c.offset] = static_cast<uint8_t>(c.value);
    bad[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
    EngineBankBlock block;
    std::string error;
    EXPECT_FALSE(ReadEngineBankBlock(bad.data(), static_cast<uint32_t>(bad.size()), &block, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  // A name that fills its 16 bytes has no end.
  std::vector<uint8_t> bad = good;
  // Overwrites the terminator along with the rest of the name, so a reader that trusted the text
  // to end would run on into the points.
  for (size_t i = 0; i < engine_bank::kCurveNameBytes; ++i) bad[c0 + 4 + i] = 'n';
  EngineBankBlock block;
  std::string error;
  EXPECT_FALSE(ReadEngineBankBlock(bad.data(), static_cast<uint32_t>(bad.size()), &block, &error));
  EXPECT_NE(error.find("without an end"), std::string::npos) << error;
}

}  // namespace
