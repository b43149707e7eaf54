// The sky file: its canonical writers, the reader's tables (bounded names,
// clamped colours, block order, accumulating strikes), defaults and the
// fog setters' renderer values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content/sky_file_builder.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/captured_warnings.h"
#include "effects/sky/particle_storm.h"
#include "effects/sky/sky.h"
#include "physics/physics_manager.h"
#include "render/material.h"
#include "render/water_effect.h"

namespace {

// The sky is one shared object, so defaults are restored on both sides of a test: before, so that
// no earlier test shows through, and after, so that nothing read here reaches the next one. Within
// a test nothing is restored automatically, and successive reads build on each other.
class SkyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  // Every store back to how the program builds it.
  static void Restore() { Sky().RestoreDefaults(); }
  static CSky& Sky() { return CSky::Get(); }
  // Feeds text to the reader as if it were the bytes of "level.sky", the name that reports and
  // warnings then begin with. A true result does not mean the text was free of faults: a malformed
  // entry still returns true and is counted in read_errors.
  static bool Read(const std::string& text) {
    return Sky().ReadSkyText("level.sky", reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<uint32_t>(text.size()));
  }
};

// Compares whole blocks character by character, so entry order, tabs, blank lines and the six
// decimals are all part of the format. In FlatInfo each TextureSpeed has to follow its Texture,
// because the reader gives a speed to the texture named before it.
TEST_F(SkyFileTest, TheWritersGiveTheCanonicalTextOfTheDefaults) {
  CSky& sky = Sky();
  sky.ResetSettings();
  EXPECT_EQ(sky.WriteSkyInfo(),
            "SkyInfo()\n{\n\tFogColor(100, 80, 55);\n\tFogRange(50.000000, 200.000000);\n\tFogDensity(0.030000);\n"
            "\tFogType(1);\n\tVisibilityRange(500.000000);\n\tAmbientColor(30, 30, 30);\n\tAntialias(0);\n"
            "\tAntialiasFactor(0.150000);\n\tHeatShimmer(1);\n\tHeatDistort(5.000000);\n\tHeatSpeed(0.300000);\n"
            "\tHeatUVScale(1.500000,0.500000);\n\tHeatDist(26.000000);\n"
            "\tHeatHeights(0.000000,0.300000,0.500000,2.000000);\n\tEnable(1);\n}\n\n");
  EXPECT_EQ(sky.WriteFlatInfo(),
            "FlatInfo()\n{\n\tHeight(40.000000, 40.000000);\n\tTexture(\"M4_sky_flat\");\n"
            "\tTextureSpeed(0.500000, 0.500000);\n\tTexture(\"M4_sky_flat\");\n\tTextureSpeed(0.500000, 0.500000);\n"
            "\tColor(128, 128, 128, 255);\n\tModulate(1);\n\tTileSize(200.000000);\n\tFadeEnable(1);\n"
            "\tFadeRange(250.000000, 1000.000000);\n}\n\n");
  EXPECT_EQ(sky.WriteScatterInfo(),
            "ScatterInfo()\n{\n\tRayleigh(-20.000000);\n\tMie(10.000000);\n\tHG(0.800000);\n\tExtinction(1.000000);\n"
            "\tInScattering(0.400000);\n\tSunIntensity(0.550000);\n\tSunColor(0.815400, 0.126690, 0.015120);\n}\n\n");
  EXPECT_EQ(sky.WriteDomeInfo(),
            "DomeInfo()\n{\n\tTexture(\"\");\n\tAngle(0.000000);\n\tAmbient(51.000000, 51.000000, 51.000000);\n"
            "\tDomeSize(4);\n\tIntensityScale(1.500000);\n\n}\n\n");
  EXPECT_EQ(sky.WriteSunInfo(),
            "SunInfo()\n{\n\tAngle(180.000000);\n\tColor(128, 128, 128);\n\tTexture(\"\");\n"
            "\tSunAmbient(0, 0, 0);\n\tSunPosition(0, 0);\n}\n\n");
}

TEST_F(SkyFileTest, WhatTheWritersWriteReadsBackToTheSameText) {
  CSky& sky = Sky();
  ASSERT_TRUE(Read("SkyInfo() { FogColor(1, 2, 3); FogRange(5, 70.5); FogType(2); VisibilityRange(321.25); }\n"
                   "DomeInfo() { Texture(\"night.tga\"); Angle(90); Light(3) { Position(45, 30); Color(255, 0, 10);"
                   " Range(0.5); Attenuation(2); SunRelative(1); } }\n"
                   "PlanetInfo() { Texture(\"moon\", \"moon_glow\", \"x\"); Position(45, 30); Size(3); Enable(1); }"));
  // The source is loosely laid out, so it cannot be compared with the output itself. The first
  // write settles the canonical form, and reading that back must then produce identical text.
  const std::string first = sky.WriteAll();
  ASSERT_TRUE(Read(first));
  EXPECT_EQ(sky.WriteAll(), first);
  // The light keeps its own index, 3, instead of being renumbered as the first one written.
  EXPECT_NE(first.find("\tLight(3)\n\t{\n\t\tPosition(45.000000, 30.000000);\n"), std::string::npos) << first;
  // The reader drops the extension from "night.tga", so the written name has none.
  EXPECT_NE(first.find("Texture(\"night\")"), std::string::npos);
}

TEST_F(SkyFileTest, TheLevelDefaultsComeBackAtEveryLevelStartButTheSunsKeptFields) {
  CSky& sky = Sky();
  // Every value differs from its default, so each check after the reset can tell a field that was
  // put back from one that was left alone.
  ASSERT_TRUE(Read("SkyInfo() { FogColor(9, 9, 9); FogType(0); VisibilityRange(90); WindMaxSpeed(7); }\n"
                   "SunInfo() { SunShadowScale(0.5); Texture(\"sun\"); SunAmbient(1, 2, 3); }\n"
                   "EnvTexture(\"env\") {}"));
  EXPECT_STREQ(sky.settings.env_texture, "env");
  // ResetSettings is the narrower reset used at a level's start. The fixture's RestoreDefaults
  // puts back the fields this one keeps as well, which is why the two cannot be swapped here.
  sky.ResetSettings();
  // Packed colours run alpha, red, green, blue from the top byte: 100, 80, 55 is 0x64, 0x50, 0x37
  // under a full alpha of 0xFF.
  EXPECT_EQ(sky.settings.fog_colour.Packed(), 0xFF645037u);
  EXPECT_EQ(sky.settings.fog_type, 1);
  EXPECT_EQ(sky.settings.visibility_range, 500.0f);
  EXPECT_EQ(sky.settings.ambient_colour.Packed(), 0xFF1E1E1Eu);
  EXPECT_EQ(sky.settings.fog_start, 50.0f);
  EXPECT_EQ(sky.settings.fog_end, 200.0f);
  EXPECT_EQ(sky.settings.fog_density, 0.03f);
  // WindMaxSpeed is held in the fourth wind slot; the 7 read above gives way to the default 2.
  EXPECT_EQ(sky.settings.wind[3], 2.0f);
  EXPECT_EQ(sky.settings.env_texture[0], '\0');
  // Not reset: the sun's shadow scale, ambient and texture.
  EXPECT_EQ(sky.settings.sun_shadow_scale, 0.5f);
  EXPECT_STREQ(sky.settings.sun_texture, "sun");
  EXPECT_EQ(sky.settings.sun_ambient.r, 1);
  float fog[4];
  sky.GetFogColor(fog);
  // The renderer takes fog as floats, each byte scaled by about 1/255, so 100 becomes roughly
  // 0.392. The fourth component is 1.
  EXPECT_FLOAT_EQ(fog[0], 100 * 0.003921569f);
  EXPECT_FLOAT_EQ(fog[2], 55 * 0.003921569f);
  EXPECT_EQ(fog[3], 1.0f);
}

TEST_F(SkyFileTest, FogTypesMapToTheRendererFogModes) {
  struct Case {
    int32_t type;
    uint32_t mode;
  };
  // Types 0, 1 and 2 map to modes 3, 1 and 2; the others tried, negative or too large, fall to
  // mode 0. The setter still stores the type as given, so 99 stays 99 in the settings and only the
  // mode derived from it is 0.
  for (const Case c : {Case{0, 3}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}, Case{99, 0}}) {
    EXPECT_EQ(CSky::DeviceFogMode(c.type), c.mode) << c.type;
    Sky().SetFogType(c.type);
    EXPECT_EQ(Sky().settings.fog_type, c.type);
  }
  Sky().SetFogColor(1.0f, 0.5f, 0.0f);
  // A half channel rounds up: 0.5 * 255 = 127.5 becomes 128, or 0x80.
  EXPECT_EQ(Sky().settings.fog_colour.Packed(), 0xFFFF8000u);
}

TEST_F(SkyFileTest, EntriesAreBoundedClampedAndReadInBlockOrder) {
  CSky& sky = Sky();
  const std::string name_40(40, 's');
  struct Case {
    const char* what;
    std::string text;
  };
  // The rows are used by index below, each with its own checks, so a new row belongs at the end.
  // The first four are read on top of one another without a restore between them.
  const Case cases[] = {
      {"clamps", "SunInfo() { SunShadowScale(1.7); } SkyInfo() { AmbientColor(300, -5, 30); }"},
      {"order", "SkyInfo() { Enable(0); } PlanetInfo() { Enable(1); }"},
      {"flat", "FlatInfo() { Height(120); Texture(\"clouds.tga\"); TextureSpeed(1, 2); }"},
      {"dome", "DomeInfo() { Texture(\"a.b.c\"); Light(32) { Range(5); } Light(-1) { Range(5); } DomeSize(5000); }"},
      {"names", "FlatInfo() { TextureSpeed(9, 9); Texture(\"one\"); Texture(\"two\"); Texture(\"three\"); }"
                " SunInfo() { Texture(\"" + name_40 + "\"); }"},
      {"types", "SkyInfo() { FogRange(\"near\", 3); FogType(1.5); VisibilityRange(); }"},
  };
  ASSERT_TRUE(Read(cases[0].text));
  EXPECT_EQ(sky.settings.sun_shadow_scale, 1.0f);
  EXPECT_EQ(sky.settings.ambient_colour.r, 255);
  EXPECT_EQ(sky.settings.ambient_colour.g, 0);
  EXPECT_EQ(sky.settings.ambient_colour.b, 30);

  ASSERT_TRUE(Read(cases[1].text));
  // The whole flag word is compared, so the planet's flag must be the only one left after the
  // SkyInfo block has switched its own off and the PlanetInfo block has been read.
  EXPECT_EQ(sky.settings.flags, CSky::kPlanetFlag);

  ASSERT_TRUE(Read(cases[2].text));
  // Height with a single value fills both heights, whereas the writer puts out two.
  EXPECT_EQ(sky.flat.heights[0], 120.0f);
  EXPECT_EQ(sky.flat.heights[1], 120.0f);
  EXPECT_STREQ(sky.flat.layers[0].texture, "clouds");
  EXPECT_EQ(sky.flat.layers[0].speed[1], 2.0f);
  // Only one texture was named, so the second layer keeps its default.
  EXPECT_STREQ(sky.flat.layers[1].texture, "M4_sky_flat");

  ASSERT_TRUE(Read(cases[3].text));
  // The name is cut at its first dot, not its last: "a.b.c" becomes "a".
  EXPECT_STREQ(sky.dome.texture, "a");
  // Neither 32 nor -1 is a valid light index. Every light is checked, so a range of 5 that was
  // wrapped or clamped onto some other light would show up.
  for (const SkyLight& light : sky.lights) EXPECT_EQ(light.range, 0.0f);
  EXPECT_EQ(sky.dome.size, 72) << "the dome's patches stay within 16-bit indices";

  // A speed before any texture and a third texture are ignored; a long sun
  // name keeps 31 characters.
  Restore();
  ASSERT_TRUE(Read(cases[4].text));
  EXPECT_STREQ(sky.flat.layers[0].texture, "one");
  EXPECT_STREQ(sky.flat.layers[1].texture, "two");
  // 0.5 is the default, so the early TextureSpeed(9, 9) reached no layer. The restore above is
  // needed for this check, because the "flat" row had set this layer's speed to 1 and 2.
  EXPECT_EQ(sky.flat.layers[0].speed[0], 0.5f);
  EXPECT_EQ(std::strlen(sky.settings.sun_texture), 31u);

  // Values of the wrong kind or missing change nothing.
  ASSERT_TRUE(Read(cases[5].text));
  // FogRange is refused as a whole when its first value is a string; the start stays at 50.
  EXPECT_EQ(sky.settings.fog_start, 50.0f);
  EXPECT_EQ(sky.settings.fog_type, 1);
  EXPECT_EQ(sky.settings.visibility_range, 500.0f);
}

TEST_F(SkyFileTest, StrikesAndFlashesAccumulateUpToThirtyTwoEach) {
  CSky& sky = Sky();
  std::string text = "DomeInfo() { DynLightEnable(1); DynLightDelay(3); RealtimeLight(255, 0, 0, 1, 2, 3, 10, 0.5,"
                     " \"thunder\", 1.5); DynLight(0, 255, 0, 10, 90, 0, 0.2); }\n";
  text += "DomeInfo() {";
  // With the one strike and one flash already given, 40 more of each would make 41. Lists from
  // both DomeInfo blocks add up, and entries past the 32nd are dropped, so the first block's
  // strike and flash stay at index 0 for the checks below.
  for (int i = 0; i < 40; ++i) text += " RealtimeLight(1, 1, 1, 0, 0, 0, 1, 1); DynLight(1, 1, 1, 1, 0, 45, 1);";
  text += " }";
  ASSERT_TRUE(Read(text));
  EXPECT_EQ(sky.lightning_enabled, 1);
  EXPECT_EQ(sky.strike_interval, 3.0f);
  ASSERT_EQ(sky.ground_strikes.size(), 32u);
  ASSERT_EQ(sky.sky_flashes.size(), 32u);
  EXPECT_FLOAT_EQ(sky.ground_strikes[0].colour[0], 1.0f);
  EXPECT_EQ(sky.ground_strikes[0].position[2], 3.0f);
  EXPECT_EQ(sky.ground_strikes[0].thunder_delay, 1.5f);
  EXPECT_NE(sky.ground_strikes[0].thunder, 0u);
  // A strike given without a sound name has the cue 0, so 0 stands for no thunder.
  EXPECT_EQ(sky.ground_strikes[1].thunder, 0u);
  // A flash at azimuth 90: its direction times 1500 along x.
  EXPECT_NEAR(sky.sky_flashes[0].position[0], 1500.0f, 0.01f);
  EXPECT_NEAR(sky.sky_flashes[0].position[2], 0.0f, 0.01f);
  // Release empties both lists and also returns the lightning switch to off and the interval from
  // 3 to its default 2.
  sky.Release();
  EXPECT_TRUE(sky.ground_strikes.empty());
  EXPECT_EQ(sky.lightning_enabled, 0);
  EXPECT_EQ(sky.strike_interval, 2.0f);
}

TEST_F(SkyFileTest, ReportsNameTheFileAndLineAndWhatCameBeforeIsKept) {
  CSky& sky = Sky();
  // The faulty FogType is on the fourth line of this text, after the block's name, its brace and
  // FogRange, and the report must count it so.
  ASSERT_TRUE(Read("SkyInfo()\n{\n\tFogRange(1, 2);\n\tFogType(;\n}\nSunInfo() { SunShadowScale(0.25); }\n"));
  EXPECT_GT(sky.read_errors, 0u);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix; the wording after the line number is free to change. The same idiom is used for the
  // other messages below.
  EXPECT_EQ(sky.first_read_error.rfind("level.sky: line 4: ", 0), 0u) << sky.first_read_error;
  EXPECT_EQ(sky.settings.fog_start, 1.0f) << "what came before the fault is kept";
}

// The whole file as the data tool writes it: the reader-only entries go
// inside their blocks (shadow scale in SunInfo, the wind in SkyInfo, the
// storm in DomeInfo), the strikes keep their thunder cues by name, and the
// file reads back to itself.
TEST_F(SkyFileTest, TheWholeFileCarriesTheReaderOnlyEntriesInTheirBlocks) {
  CSky& sky = Sky();
  // The shadow scale is clamped to 1 when it is read, so the file is expected to carry 1.000000
  // and not 1.7.
  ASSERT_TRUE(Read("SunInfo() { SunShadowScale(1.7); }\n"
                   "SkyInfo() { WindDirection(1.5); WindGustFrequency(9); }\n"
                   "DomeInfo() { DynLightEnable(1); DynLightDelay(4.5);"
                   " RealtimeLight(255, 128, 0, 1, 2, 3, 20, 0.25, \"ambient::thunder\", 0.75);"
                   " DynLight(200, 200, 255, 0.5, 30, 20, 0.3); }\n"));
  const std::string file = sky.WriteSkyFile();
  struct Expected {
    const char* block;
    const char* entry;
  };
  for (const Expected& e : {Expected{"SunInfo()", "\tSunShadowScale(1.000000);\n"},
                            Expected{"SkyInfo()", "\tWindDirection(1.500000);\n"},
                            Expected{"SkyInfo()", "\tWindGustFrequency(9.000000);\n"},
                            Expected{"DomeInfo()", "\tDynLightEnable(1);\n\tDynLightDelay(4.500000);\n"},
                            Expected{"DomeInfo()",
                                     "\tRealtimeLight(255.000000, 128.000000, 0.000000, 1.000000, 2.000000, 3.000000, "
                                     "20.000000, 0.250000, \"ambient::thunder\", 0.750000);\n"},
                            Expected{"DomeInfo()",
                                     "\tDynLight(200.000000, 200.000000, 255.000000, 0.500000, 30.000000, 20.000000, "
                                     "0.300000);\n"}}) {
    const size_t block = file.find(e.block);
    const size_t entry = file.find(e.entry);
    ASSERT_NE(entry, std::string::npos) << e.entry << "\n" << file;
    EXPECT_LT(block, entry) << e.entry;
    // A block ends at the first closing brace followed by a blank line after its name. The entry
    // must lie between the two, since an entry written after that brace would no longer belong to
    // the block.
    EXPECT_LT(entry, file.find("}\n\n", block)) << "inside its block: " << e.entry;
  }
  // The blocks in the writers' order.
  size_t at = 0;
  for (const char* block : {"PlanetInfo()", "SunInfo()", "SkyInfo()", "FlatInfo()", "DomeInfo()", "ScatterInfo()"}) {
    const size_t next = file.find(block);
    ASSERT_NE(next, std::string::npos) << block;
    EXPECT_GE(next, at) << block;
    at = next;
  }
  // The restore empties the strike list and puts the defaults back, so the single strike and the
  // other values checked below can come only from the file just written.
  Restore();
  ASSERT_TRUE(Read(file));
  EXPECT_EQ(sky.WriteSkyFile(), file);
  EXPECT_EQ(sky.settings.sun_shadow_scale, 1.0f);
  ASSERT_EQ(sky.ground_strikes.size(), 1u);
  // In memory the cue is a checksum of its name, while the file carries the name itself, which is
  // what lets the cue survive being written and read.
  EXPECT_EQ(sky.ground_strikes[0].thunder, CrcString(0, "ambient::thunder"));
  EXPECT_EQ(sky.strike_interval, 4.5f);
  EXPECT_EQ(sky.lightning_enabled, 1);
}

// The data tool's sky file: a short source becomes the whole file and the
// fixed blocks of owners not built yet; a source that does not read cleanly
// is refused naming its line.
TEST_F(SkyFileTest, TheDataToolWritesTheWholeFileFromAShortSource) {
  std::string text, error;
  ASSERT_TRUE(BuildLevelSkyFile("SkyInfo() { FogType(2); AmbientColor(300, -5, 30); }\n", "sky.txt", &text, &error))
      << error;
  EXPECT_NE(text.find("\tFogType(2);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tAmbientColor(255, 0, 30);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tWindGustFrequency(15.000000);\n"), std::string::npos) << "defaults written out";
  EXPECT_NE(text.find("ParticleStormInfo()\n{\n\tenable(0);\n\tdepthScale(0.000000, 0.600000, 0.800000, 1.000000);\n"),
            std::string::npos)
      << "the storm's block, off without one in the source: " << text;
  EXPECT_NE(text.find("BloomInfo()\n{\n\tEnable(0);\n\tIncludeFlat(0);\n}\n\n"), std::string::npos) << text;
  // The builder works through the same shared sky as the game and must clean up after itself: the
  // FogType(2) of the source may not remain there.
  EXPECT_EQ(Sky().settings.fog_type, 1) << "the stores are left at their defaults";
  struct Bad {
    const char* source;
    const char* error;
  };
  // The first source has a malformed entry and must be reported with its line. The second ends
  // inside an open block, and for it only the file name at the start of the message is required.
  for (const Bad& b : {Bad{"SkyInfo()\n{\n\tFogType(;\n}\n", "sky.txt: line 3: "},
                       Bad{"SkyInfo() { FogRange(1, 2) ", "sky.txt"}}) {
    // Cleared for each row, so a message left by the row before cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(BuildLevelSkyFile(b.source, "sky.txt", &text, &error)) << b.source;
    EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
  }
}

// WaterInfo: the renderer's water takes the reflection flag, its height
// and the transparency (clamped), the physics layer the height as its water
// level; a named body of the level's water is filled and marked configured,
// one the water lacks is ignored, and every other body is left not
// configured. The block's own values write back.
TEST_F(SkyFileTest, WaterInfoFillsTheRenderersWaterAndGivesThePhysicsItsLevel) {
  CWater& water = CWater::Get();
  water.Reset();
  CMaterial pond, other;
  pond.SetName("pond_mtl");
  other.SetName("other_mtl");
  // Registration order gives the entry index: the pond is entry 0 and the other material entry 1.
  water.RegisterMaterial(&pond);
  water.RegisterMaterial(&other);
  // Marked as configured beforehand, so that finding 0 after the read proves the mark was taken
  // away and not merely never set.
  water.Entry(1).configured = 1;
  ASSERT_TRUE(Read("WaterInfo() { Reflection(0); ReflectionHeight(-0.25); Transparency(1.7);\n"
                   " WaterBody(\"pond_mtl\") { UVScroll0(0.1, 0.2); UVScroll1(0.3, 0.4); SpecularColor(255, 0, 300);"
                   " WaterColorNear(51, 102, 153); WaterColor1(0, 255, 0); WaveSpeed(1, 2, 3, 4);"
                   " WaveHeight(0.5, 0.25, 0.125, 0); DistortionAmount(12); Bloom(0); AlphaBlend(1); Refract(1);"
                   " BaseTexture(1); WaveVectorA(5, 6, 7, 8); WaveVectorB(-1, -2, -3, -4); }\n"
                   " WaterBody(\"missing_mtl\") { Bloom(1); } }\n"));
  EXPECT_EQ(Sky().read_errors, 0u) << Sky().first_read_error;
  EXPECT_EQ(water.enabled, 0);
  EXPECT_FLOAT_EQ(water.waterHeight, -0.25f);
  EXPECT_FLOAT_EQ(water.reflectionLevel, 1.0f);
  const WaterEntry& body = water.Entry(0);
  EXPECT_EQ(body.configured, 1);
  EXPECT_STREQ(body.name, "pond_mtl");
  const float scroll[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(body.scroll[i], scroll[i]) << i;
  // The source gives the three colours only red, green and blue, so their fourth values, 0.5, 0.75
  // and 0.25, are ones the read has to leave alone. Channels are divided by 255 and clamped: 51
  // becomes 0.2, and 300 becomes 1.
  struct Vector {
    const char* what;
    const float* got;
    float want[4];
  } vectors[] = {
      {"specular", body.colourA, {1.0f, 0.0f, 1.0f, 0.5f}},
      {"near", body.colourB, {0.2f, 0.4f, 0.6f, 0.75f}},
      {"far", body.colourC, {0.0f, 1.0f, 0.0f, 0.25f}},
      {"vector A", body.waveA, {5, 6, 7, 8}},
      {"vector B", body.waveB, {-1, -2, -3, -4}},
      {"speeds", body.waveC, {1, 2, 3, 4}},
      {"heights", body.waveD, {0.5f, 0.25f, 0.125f, 0.0f}},
  };
  for (const Vector& v : vectors)
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v.got[i], v.want[i]) << v.what << " " << i;
  EXPECT_FLOAT_EQ(body.scale, 12.0f);
  // Bloom off, reflect kept from the default 3, alpha blend, base texture and refraction on.
  EXPECT_EQ(body.mode, 0x2u | 0x4u | 0x8u | 0x10u);
  EXPECT_EQ(water.Entry(1).configured, 0) << "cleared before the block";
  // Both bodies count as named, but only the one whose material is registered counts as
  // configured.
  EXPECT_EQ(Sky().water.bodies_named, 2u);
  EXPECT_EQ(Sky().water.bodies_configured, 1u);
  // Without a world the physics layer keeps the level for the plane.
  EXPECT_TRUE(CPhysicsManager::Get().HasWater());
  EXPECT_FLOAT_EQ(CPhysicsManager::Get().WaterLevel(), -0.25f);
  // The writer gives the block's own three values and no WaterBody entries, with the transparency
  // as clamped from 1.7 to 1.
  EXPECT_EQ(Sky().WriteWaterInfo(),
            "WaterInfo()\n{\n\tReflection(0);\n\tReflectionHeight(-0.250000);\n\tTransparency(1.000000);\n}\n\n");
  EXPECT_NE(Sky().WriteSkyFile().find("WaterInfo()"), std::string::npos);
  Sky().ResetSettings();
  EXPECT_TRUE(Sky().WriteWaterInfo().empty()) << "a level without the block writes none";
  // The water and the physics level live outside the sky, so they are cleared here by hand. The
  // water must also let go of the two materials, which are local to this test.
  CPhysicsManager::Get().RemoveWater();
  water.Reset();
}

// A value that cannot stand is clamped or refused, and the warning names the
// file, the line, the block, the key and the value read.
TEST_F(SkyFileTest, BadValuesAreClampedOrRefusedWithAWarningNamingTheFile) {
  // The warning is compared as a prefix, so a row may stop before the end of the message, as the
  // one for TileSize(0) does.
  struct Case {
    const char* text;
    const char* warning;
    int32_t dome_size;  // the dome's size after the read (0: not checked)
  };
  const Case cases[] = {
      {"DomeInfo() { DomeSize(100); }", "level.sky: line 1: DomeInfo DomeSize(100): clamped to 72", 72},
      {"DomeInfo() { DomeSize(0); }", "level.sky: line 1: DomeInfo DomeSize(0): clamped to 1", 1},
      {"SkyInfo() { FogType(1); }\nDomeInfo()\n{\n\tDomeSize(-7);\n}\n",
       "level.sky: line 4: DomeInfo DomeSize(-7): clamped to 1", 1},
      {"FlatInfo() { TileSize(-5); }",
       "level.sky: line 1: FlatInfo TileSize(-5): not above 0, the cloud layer is not drawn", 0},
      {"FlatInfo() { TileSize(0); }", "level.sky: line 1: FlatInfo TileSize(0): not above 0", 0},
      {"ParticleStormInfo()\n{\n\tenable(0);\n\tdepthBounds(0.6, 0.2);\n}\n",
       "level.sky: line 4: ParticleStormInfo depthBounds(0.6, 0.2): an upper bound below the lower is refused", 0},
      {"ParticleStormInfo() { densityBounds(0.5, 0.1); }",
       "level.sky: line 1: ParticleStormInfo densityBounds(0.5, 0.1): an upper bound below the lower is refused", 0},
  };
  CParticleStorm& storm = CParticleStorm::Get();
  storm.RestoreDefaults();
  CapturedWarnings captured;
  std::vector<std::string>& warnings = captured.lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The list is emptied per row, because exactly one warning is demanded; a second one for the
    // same value would fail as surely as none.
    warnings.clear();
    Restore();
    ASSERT_TRUE(Read(c.text));
    // This check has to stop the test, since the next line reads the first element and an empty
    // list has none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
    if (c.dome_size != 0) {
      EXPECT_EQ(Sky().dome.size, c.dome_size);
    }
  }
  // The refused bounds left the storm's own.
  EXPECT_EQ(storm.depth_bounds[0], 0.1f);
  // A refused pair is dropped whole: neither 0.6 nor 0.2 was taken, and the bounds are still 0.1
  // and 0.65.
  EXPECT_EQ(storm.depth_bounds[1], 0.65f);
  EXPECT_EQ(storm.density_bounds[0], 0.2f);
  EXPECT_EQ(storm.density_bounds[1], 0.4f);
  // Good values give no warning.
  warnings.clear();
  // 72 is the largest dome size that stands, so the limit itself must pass without a warning.
  ASSERT_TRUE(Read("DomeInfo() { DomeSize(72); } FlatInfo() { TileSize(200); }"
                   " ParticleStormInfo() { depthBounds(0.2, 0.6); }"));
  // The message is evaluated only if the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(storm.depth_bounds[1], 0.6f);
  storm.RestoreDefaults();
}

// A level's sky that gives the storm no key (here: a file that is not there)
// does not keep the storm of the level before.
TEST_F(SkyFileTest, ASkyWithoutAStormBlockStopsTheStormOfTheLevelBefore) {
  CParticleStorm& storm = CParticleStorm::Get();
  storm.RestoreDefaults();
  // Switched on directly to play the part of the level before; a storm that was already off would
  // make the later check meaningless.
  storm.SetEnabled(true);
  ASSERT_TRUE(storm.Enabled());
  std::vector<std::string> lines;
  const LogLevel kept_level = GetLogLevel();
  // The notice about the storm is gathered with the log at Info, and the level found here is put
  // back afterwards.
  SetLogLevel(LogLevel::Info);
  SetLogSink([&lines](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  Sky().LoadSkyFile("no_such_level.sky");
  // The sink holds a reference to the local list, so it is removed before the list goes out of
  // scope, and ahead of any check that could end the test.
  SetLogSink(nullptr);
  SetLogLevel(kept_level);
  EXPECT_FALSE(storm.Enabled());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "no_such_level.sky: no ParticleStormInfo block: the storm stops"),
            lines.end());
  storm.RestoreDefaults();
}

}  // namespace
