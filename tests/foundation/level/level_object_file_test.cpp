/*
 * Exercises level object files from both ends: a writer or a text description produces the bytes,
 * and a reader opens them, checks the chunks and hands them out one by one. A file holds a word, a
 * name count, the names, another word, then chunks of tag, length and payload. The text tests
 * mostly build the expected file with the writer and compare whole files, so a shift of one byte
 * shows. Bad input must give false and a reason: an error code and message from the reader, or a
 * message from the text builder that names the line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/level_object_file_source.h"
#include "content/level_object_file_writer.h"
#include "content/sample_vehicles.h"
#include "core/text/crc_string.h"
#include "foundation/level/level_object_file.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) { return std::vector<uint8_t>(list); }

TEST(LevelObjectFileTest, TagsAreStoredWithTheFirstCharacterInTheHighByte) {
  // 0x42 0x45 0x48 0x56 spells "BEHV" from the high byte down. Stored low byte first, the same
  // word reads "VHEB" in the file.
  EXPECT_EQ(level_chunk::kScriptRecord, 0x42454856u);
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kScriptRecord, Bytes({1, 2}));
  const std::vector<uint8_t> file = writer.Build();
  // Header: 0 word, 0 names, 0 word; then 'V' 'H' 'E' 'B', length 2, payload.
  ASSERT_EQ(file.size(), 12u + 8u + 2u);
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VHEB");
}

TEST(LevelObjectFileTest, ReadsNamesAndWalksChunksInOrderSkippingNothing) {
  LevelObjectFileWriter writer;
  writer.AddName("outpost");
  writer.AddName("");
  writer.AddChunk(LevelChunkTag("ZZZZ"), Bytes({9, 9, 9}));
  writer.AddChunk(level_chunk::kOccluderSetting, LevelChunkPayload().U32(7));
  const std::vector<uint8_t> file = writer.Build();
  LevelObjectFileReader reader;
  ASSERT_TRUE(reader.Open(file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(reader.Names(), (std::vector<std::string>{"outpost", ""}));
  // CheckAll goes over the chunks without using up the walk: the first Next after it still returns
  // the first chunk.
  ASSERT_TRUE(reader.CheckAll());
  LevelObjectChunk chunk;
  ASSERT_TRUE(reader.Next(&chunk));
  EXPECT_EQ(chunk.tag, LevelChunkTag("ZZZZ"));
  EXPECT_EQ(chunk.length, 3u);
  ASSERT_TRUE(reader.Next(&chunk));
  EXPECT_EQ(PayloadU32(chunk.payload, 0), 7u);
  // False from Next means either the end or a failure; only the error code tells them apart, so
  // kNone is checked right after.
  EXPECT_FALSE(reader.Next(&chunk));
  EXPECT_EQ(reader.Error(), LevelObjectFileError::kNone);
  EXPECT_FLOAT_EQ(reader.Progress(), 1.0f);
}

struct DamageCase {
  const char* what;
  std::vector<uint8_t> file;
  LevelObjectFileError error;
};

// The stored length goes into the chunk header as given, whatever the payload's real size, which
// lets a case claim 0xFFFFFFF0 bytes and supply one.
std::vector<uint8_t> WithChunk(uint32_t tag, uint32_t stored, const std::vector<uint8_t>& payload) {
  LevelObjectFileWriter writer;
  writer.AddRawChunk(tag, stored, payload);
  return writer.Build();
}

TEST(LevelObjectFileTest, DamagedFilesAreRefusedWithTheirReason) {
  std::vector<uint8_t> huge_names = LevelObjectFileWriter().Build();
  // The count is the second word, bytes 4 to 7 with the low byte first, so these two writes make
  // it 0x7F0000FF names in a 12-byte file.
  huge_names[4] = 0xFF;  // the name count
  huge_names[7] = 0x7F;
  // One name is announced, but the file ends after "abc" with no zero byte to close it.
  std::vector<uint8_t> unterminated = {0, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 'c'};
  std::vector<uint8_t> cut_chunk = WithChunk(level_chunk::kOccluderSetting, 4, Bytes({1, 2, 3, 4}));
  // The whole file is 12 + 8 + 4 = 24 bytes. Dropping 6 leaves 18, so only 6 of the chunk header's
  // 8 bytes remain.
  cut_chunk.resize(cut_chunk.size() - 6);
  // Three words and two members make 20 bytes, while a count of 3 needs 12 + 3 * 4 = 24. The
  // stored length matches the payload, so it is the count that fails.
  std::vector<uint8_t> group = LevelChunkPayload().U32(1).U32(0).U32(3).U32(10).U32(11).Bytes();  // 3 members, 2 given
  std::vector<uint8_t> zones = LevelChunkPayload().Count8(1).U32(5).Count8(2).Count8(1).U32(9).Bytes();  // 2nd point missing
  const std::vector<DamageCase> cases = {
      {"shorter than the header words", Bytes({0, 0, 0}), LevelObjectFileError::kHeaderTruncated},
      {"a name count beyond the file", huge_names, LevelObjectFileError::kNameRunsPastEnd},
      {"a name without its terminator", unterminated, LevelObjectFileError::kNameRunsPastEnd},
      {"a chunk length past the end", WithChunk(LevelChunkTag("ZZZZ"), 0xFFFFFFF0u, Bytes({1})),
       LevelObjectFileError::kChunkRunsPastEnd},
      {"a file cut inside a chunk header", cut_chunk, LevelObjectFileError::kChunkHeaderTruncated},
      {"a soldier shorter than its fields", WithChunk(level_chunk::kSoldier, 0x20, std::vector<uint8_t>(0x20)),
       LevelObjectFileError::kChunkTooShort},
      {"a world chunk of two words", WithChunk(level_chunk::kWorld, 8, std::vector<uint8_t>(8)),
       LevelObjectFileError::kChunkTooShort},
      {"a group with more members than bytes", WithChunk(level_chunk::kGroup, 20, group),
       LevelObjectFileError::kChunkCountTooLarge},
      {"control zones with a missing point", WithChunk(level_chunk::kControlZones, 20, zones),
       LevelObjectFileError::kChunkCountTooLarge},
  };
  for (const DamageCase& c : cases) {
    LevelObjectFileReader reader;
    // Damage may be found by either step; the && keeps CheckAll from running on a file that Open
    // has refused.
    const bool ok = reader.Open(c.file.data(), static_cast<uint32_t>(c.file.size())) && reader.CheckAll();
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(reader.Error(), c.error) << c.what;
    EXPECT_FALSE(reader.ErrorMessage().empty());
  }
}

TEST(LevelObjectFileTest, ErrorMessagesNameTheChunkAndItsOffset) {
  const std::vector<uint8_t> file = WithChunk(level_chunk::kSoldier, 4, Bytes({0, 0, 0, 0}));
  LevelObjectFileReader reader;
  ASSERT_TRUE(reader.Open(file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_FALSE(reader.CheckAll());
  // With no names the first chunk starts right after the 12 header bytes. The offset is that of
  // the chunk's header, and the tag is printed in its readable order, not as stored.
  EXPECT_NE(reader.ErrorMessage().find("\"SLDR\" at byte 12"), std::string::npos) << reader.ErrorMessage();
}

// The count is signed: -3 means no zones, so the chunk fits with nothing behind it. Read as an
// unsigned byte it would be 253 zones and be refused.
TEST(LevelObjectFileTest, NegativeZoneCountsHoldNothing) {
  const std::vector<uint8_t> zones = LevelChunkPayload().Count8(-3).Bytes();
  EXPECT_TRUE(LevelChunkCountsFit(level_chunk::kControlZones, zones.data(), static_cast<uint32_t>(zones.size())));
}

TEST(LevelObjectFileSourceTest, TextDescriptionsBuildTheSameBytesAsTheWriter) {
  std::vector<uint8_t> from_text;
  std::string error;
  // "at" moves to a fixed offset and "pad" fills up to one, so the soldier has its hash at 0, the
  // 7 at 0x68 and a length of 0x70. The comment line adds nothing to the file.
  ASSERT_TRUE(BuildLevelObjectFileFromText(
      "# comment\nname outpost\nchunk OCCC u32 0x10\nchunk SLDR hash a at 0x68 u32 7 pad 0x70\n", &from_text, &error))
      << error;
  LevelObjectFileWriter writer;
  writer.AddName("outpost");
  writer.AddChunk(level_chunk::kOccluderSetting, LevelChunkPayload().U32(0x10));
  writer.AddChunk(level_chunk::kSoldier, LevelChunkPayload().U32(CrcString(0, "a")).PutU32(0x68, 7).PadTo(0x70));
  EXPECT_EQ(from_text, writer.Build());
}

TEST(LevelObjectFileSourceTest, UnitRecordFieldsWriteTextsSignedWordsHalfWordsAndPlacements) {
  std::vector<uint8_t> from_text;
  std::string error;
  ASSERT_TRUE(BuildLevelObjectFileFromText("chunk CIVL place 1,2,-3 u16 0x1234 i32 -1 at 80 text Ann text Bo\n",
                                           &from_text, &error))
      << error;
  LevelChunkPayload expected;
  // Without a heading the matrix is the identity: elements 0, 5 and 10 are the ones divisible by
  // 5. The last row then holds the point and a 1, which makes 64 bytes.
  for (int e = 0; e < 12; ++e) expected.F32(e % 5 == 0 ? 1.0f : 0.0f);
  // The half word is stored low byte first. The fields end at 64 + 2 + 4 = 70, and "at 80" fills
  // the gap with zeros.
  expected.F32(1).F32(2).F32(-3).F32(1).U8(0x34).U8(0x12).U32(0xFFFFFFFFu).PadTo(80);
  // The length of 6 is needed because a string made from the bare literal would stop at the zero
  // after "Ann". That zero ends the first text, and the one added below ends the second.
  for (char c : std::string("Ann\0Bo", 6)) expected.U8(static_cast<uint8_t>(c));
  expected.U8(0);
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kCivilian, expected);
  EXPECT_EQ(from_text, writer.Build());
  std::vector<uint8_t> out;
  // Values must fit their field: a signed word ends at 2147483647 and a half word at 65535. A
  // placement needs at least three numbers.
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk CIVL i32 3000000000\n", &out, &error));
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk CIVL u16 70000\n", &out, &error));
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk CIVL place 1,2\n", &out, &error));
}

// A placement may carry a heading in degrees about the vertical: the matrix
// is the yaw's (its third row the flat forward direction, 0 facing +z, 90
// facing +x) at the point. A fifth number or trailing text refuses the line.
TEST(LevelObjectFileSourceTest, APlacementsHeadingTurnsItsMatrixAboutTheVertical) {
  struct Case {
    const char* place;
    float forward_x;
    float forward_z;
  };
  const Case cases[] = {{"4,0,-2,0", 0.0f, 1.0f}, {"4,0,-2,90", 1.0f, 0.0f}, {"4,0,-2,180", 0.0f, -1.0f},
                        {"4,0,-2,-90", -1.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    std::vector<uint8_t> from_text;
    std::string error;
    ASSERT_TRUE(BuildLevelObjectFileFromText(std::string("chunk CIVL place ") + c.place + "\n", &from_text, &error))
        << error;
    // The same chunk with 64 plain zero bytes: equal sizes show that a placement with a heading
    // still writes one 4x4 matrix and no more.
    std::vector<uint8_t> bare;
    ASSERT_TRUE(BuildLevelObjectFileFromText("chunk CIVL zeros 64\n", &bare, &error)) << error;
    ASSERT_EQ(from_text.size(), bare.size());
    // The payload is the file's last 64 bytes.
    const uint8_t* m = from_text.data() + from_text.size() - 64;
    // Element e is row * 4 + column. The bytes are copied out because a payload inside a byte
    // vector need not be aligned for a float.
    auto at = [&](int e) {
      float f = 0.0f;
      std::memcpy(&f, m + 4 * e, 4);
      return f;
    };
    // At heading 90 the forward row is (1, 0, 0) and the side row (0, 0, -1). The turned entries
    // get a tolerance since the sine and cosine of a right angle do not come out exact in floats.
    EXPECT_NEAR(at(8), c.forward_x, 1e-6f);
    EXPECT_EQ(at(9), 0.0f);
    EXPECT_NEAR(at(10), c.forward_z, 1e-6f);
    // The side row is the forward turned a quarter to the right: (z, 0, -x).
    EXPECT_NEAR(at(0), c.forward_z, 1e-6f);
    EXPECT_NEAR(at(2), -c.forward_x, 1e-6f);
    EXPECT_EQ(at(5), 1.0f);
    // The last row is the point itself, which the heading must leave untouched.
    EXPECT_EQ(at(12), 4.0f);
    EXPECT_EQ(at(13), 0.0f);
    EXPECT_EQ(at(14), -2.0f);
    EXPECT_EQ(at(15), 1.0f);
  }
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk CIVL place 1,2,3,4,5\n", &out, &error));
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk CIVL place 1,2,3,90x\n", &out, &error));
}

// A vehicle record's physics block is the sample vehicle's, written where
// the text puts it; an unknown vehicle's name refuses the line.
TEST(LevelObjectFileSourceTest, AVehiclesPhysicsBlockIsTheSampleVehiclesAtItsOffset) {
  std::vector<uint8_t> from_text;
  std::string error;
  ASSERT_TRUE(BuildLevelObjectFileFromText("chunk VHCL at 64 hash jeep pad 0x88 vehicle_physics jeep\n", &from_text,
                                           &error))
      << error;
  uint8_t block[kVehiclePhysicsBlockBytes];
  WriteVehiclePhysicsBlock(SampleJeepPhysics(), block);
  LevelChunkPayload expected;
  // The hash takes bytes 64 to 67, and zeros follow up to 0x88, where the physics block begins.
  expected.PadTo(64).U32(CrcString(0, "jeep")).PadTo(0x88);
  for (uint8_t byte : block) expected.U8(byte);
  LevelObjectFileWriter writer;
  writer.AddChunk(level_chunk::kVehicle, expected);
  EXPECT_EQ(from_text, writer.Build());
  std::vector<uint8_t> out;
  // The offset is the same as in the good line, so the unknown name is the only thing left to
  // refuse.
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk VHCL pad 0x88 vehicle_physics hover\n", &out, &error));
  EXPECT_NE(error.find("line 1: no sample vehicle physics named 'hover'"), std::string::npos) << error;
}

// Unit records the game would take wrongly or drop are refused with the
// line that wrote the second of them; records that fit one another build.
TEST(LevelObjectFileSourceTest, UnitRecordsThatDoNotFitOneAnotherAreRefusedByLine) {
  // Entity ids sit at 64 in both soldier and civilian records, but the spawn path's hash is at 128
  // in a soldier and at 88 in a civilian. The last case marks the limits of the checks: a path
  // that no record defines ("elsewhere") passes, as does a group with a count of -1.
  const struct {
    const char* what;
    const char* text;
    const char* error;  // null: the text builds
  } cases[] = {
      {"two units of one entity id", "chunk SLDR at 64 hash a\nchunk CIVL at 64 hash a\n",
       "line 2: entity id"},
      {"a vehicle of a soldier's entity id", "chunk SLDR at 64 hash a\nchunk VHCL at 64 hash a\n",
       "already the unit of line 1"},
      {"a group member no unit has",
       "chunk SLDR at 64 hash a\nchunk GRPD hash G u8 0 zeros 3 u32 2 hash a hash b\n",
       "line 2: script group"},
      {"a soldier spawning at a path without points",
       "chunk MPAT hash gate u32 0 u32 0\nchunk SLDR at 64 hash a at 128 hash gate\n", "line 2: unit"},
      {"a civilian spawning at a path without points",
       "chunk MPAT hash gate u32 0 u32 0\nchunk CIVL at 64 hash a at 88 hash gate\n", "which has no point"},
      {"records that fit",
       "chunk MPAT hash gate u32 1 u32 0 pad 0x4C\nchunk SLDR at 64 hash a at 128 hash gate\n"
       "chunk CIVL at 64 hash b at 88 hash elsewhere\nchunk GRPD hash G u8 0 zeros 3 u32 2 hash a hash b\n"
       "chunk GRPD hash Empty u8 0 zeros 3 i32 -1\n",
       nullptr},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_EQ(BuildLevelObjectFileFromText(c.text, &out, &error), c.error == nullptr) << c.what << ": " << error;
    if (c.error != nullptr) {
      // Only a part of the message is compared, so each case pins either the line number or the
      // reason, not the full wording.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(LevelObjectFileSourceTest, MalformedLinesAreReportedByNumber) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(BuildLevelObjectFileFromText("name a\nchunk TOOLONG u32 1\n", &out, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  // These three fail in different ways: a value too big for a byte, an unknown field word, and a
  // field with no value after it.
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk OCCC u8 300\n", &out, &error));
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk OCCC bogus 1\n", &out, &error));
  EXPECT_FALSE(BuildLevelObjectFileFromText("chunk OCCC u32\n", &out, &error));
}

}  // namespace
