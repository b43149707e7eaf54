// The mission source compiler of the data tool and its dump.
#include "content/mission_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/sample_mission_names.h"
#include "core/text/crc_string.h"
#include "script/level_trigger_names.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "game_test_paths.h"

namespace {

// A failed compile is reported but does not stop the caller, because the ASSERT macros cannot be
// used in a function that returns a value. Callers therefore assert the number of chunks before
// they index into them.
std::vector<MissionChunk> Compile(const std::string& text) {
  std::vector<MissionChunk> chunks;
  std::string error;
  EXPECT_TRUE(CompileMissionSource(text, "mission.txt", &chunks, &error)) << error;
  return chunks;
}

// Reads a little-endian word. Each byte is widened before its shift, and nothing checks the
// bounds: offset + 3 must lie within the bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
         uint32_t(bytes[offset + 3]) << 24;
}

// Pins the byte offsets of each kind of record. A change to the compiler's layout that the level
// start does not follow shows up here as a wrong size or a value at the wrong place.
TEST(MissionSourceTest, RecordsAreLaidOutAsTheLevelStartReadsThem) {
  const std::vector<MissionChunk> chunks = Compile(
      "trigger Timer t duration 2 timerflags 1\n"
      "trigger Manual m initial 1\n"
      "trigger Expression e latch 1 difficulty 1 0 1 expr t m | !\n"
      "box Group b target 0xD7E8F4E7 centre 4 0 2 half 3 1 latch 1\n"
      "testkind [CAlarmDescriptor]\n"
      "script [CAlarmDescriptor] s 1\n  Key = a b\n  Trigger = e 2\nend\n");
  // Three triggers, the box and the script make five chunks, and the names record is the sixth.
  // The testkind line makes none: it declares the header, without which the script line would be
  // refused.
  ASSERT_EQ(chunks.size(), 6u);
  EXPECT_EQ(chunks[0].tag, kMissionTriggerTag);
  // A record ends after the last field it needs or was given: timerflags sits at 32, so this one
  // is 36 bytes long, while the Manual below reaches 41 because its initial is the byte at 40.
  EXPECT_EQ(chunks[0].payload.size(), 36u);
  EXPECT_EQ(Word(chunks[0].payload, 0), 0x5AB44811u);
  EXPECT_EQ(Word(chunks[0].payload, 28), 0x40000000u);  // 2.0
  EXPECT_EQ(Word(chunks[0].payload, 32), 1u);
  EXPECT_EQ(chunks[1].payload.size(), 41u);
  EXPECT_EQ(chunks[1].payload[40], 1);
  const std::vector<uint8_t>& e = chunks[2].payload;
  // The list starts at 56 and takes one word for each of t, m, | and !, plus a closing 0 at 72,
  // which makes 76 bytes in all.
  EXPECT_EQ(e.size(), 56u + 5 * 4);
  EXPECT_EQ(e[41], 1);
  // The three difficulty values are single bytes at 42, 43 and 44, right after the latch at 41.
  EXPECT_EQ(e[42], 1);
  EXPECT_EQ(e[44], 1);
  // An operand is stored as the hash of its trigger's name, an operator as its postfix code, in
  // the order of the source.
  EXPECT_EQ(Word(e, 56), CrcStringConst("t"));
  EXPECT_EQ(Word(e, 64), kPostfixOr);
  EXPECT_EQ(Word(e, 68), kPostfixNot);
  EXPECT_EQ(Word(e, 72), 0u);
  const std::vector<uint8_t>& b = chunks[3].payload;
  EXPECT_EQ(chunks[3].tag, kMissionBoxTag);
  ASSERT_EQ(b.size(), CLevelBoxRecord::kLength);
  // The box is read back through the record class, so the compiler is held to the same offsets
  // that the class uses.
  CLevelBoxRecord box(b.data(), uint32_t(b.size()));
  EXPECT_EQ(box.GetName(), CrcStringConst("b"));
  EXPECT_EQ(box.BoxKind(), box_kind::kGroup);
  EXPECT_EQ(box.Target(), 0xD7E8F4E7u);
  EXPECT_TRUE(box.Latch());
  EXPECT_FLOAT_EQ(box.Centre().x, 4.0f);
  // The two values after half are the sizes along axes 0 and 2.
  EXPECT_FLOAT_EQ(box.HalfSize(0), 3.0f);
  EXPECT_FLOAT_EQ(box.HalfSize(2), 1.0f);
  const std::string script(chunks[4].payload.begin(), chunks[4].payload.end());
  // The text holds zero bytes, so its length must be given or the string would stop after the
  // header. With their zeros the parts count 19 + 9 + 12 + 10 + 14 + 5 = 69. Anyone who edits the
  // script above has to count again.
  EXPECT_EQ(script, std::string("[CAlarmDescriptor]\0Name = s\0Enabled = 1\0Key = a b\0Trigger = e 2\0/end\0", 69));
  // The names of the triggers and the box close the records: count, then
  // hash, length and text each.
  EXPECT_EQ(chunks[5].tag, kMissionTriggerNamesTag);
  const std::vector<uint8_t>& names = chunks[5].payload;
  // Each of the four names has a single letter and so takes 4 + 1 + 1 = 6 bytes; the fourth starts
  // at 4 + 3 * 6 = 22. The script's name s is not among them.
  ASSERT_EQ(names.size(), 4u + 4 * 6);
  EXPECT_EQ(Word(names, 0), 4u);
  EXPECT_EQ(Word(names, 4), CrcStringConst("t"));
  EXPECT_EQ(names[8], 1);
  EXPECT_EQ(names[9], 't');
  EXPECT_EQ(Word(names, 22), CrcStringConst("b"));
  EXPECT_EQ(names[27], 'b');
}

// Names given as hashes have no text: no names record when none has.
TEST(MissionSourceTest, NamesGivenAsHashesAreNotListed) {
  const std::vector<MissionChunk> chunks = Compile("trigger Timer 0x12345678 duration 2\ntrigger Manual m\n");
  ASSERT_EQ(chunks.size(), 3u);
  // Timer's name came as a hash, so just m is counted and its entry comes first.
  EXPECT_EQ(Word(chunks[2].payload, 0), 1u);
  EXPECT_EQ(Word(chunks[2].payload, 4), CrcStringConst("m"));
  EXPECT_EQ(Compile("trigger Timer 0x12345678 duration 2\n").size(), 1u);
  const std::string dump = DumpMissionChunks(chunks);
  // A trigger whose text is unknown is dumped by its hash, in a form that the compiler takes as a
  // name.
  EXPECT_NE(dump.find("trigger Timer 0x12345678"), std::string::npos) << dump;
  EXPECT_NE(dump.find("trigger Manual m"), std::string::npos) << dump;
}

// A names record is read whole or not at all: a count beyond its bytes, a
// name cut short or running on, a control byte, a name that does not give
// its hash.
TEST(MissionSourceTest, ANamesRecordIsReadWholeOrRefused) {
  const std::vector<MissionChunk> chunks = Compile("trigger Manual garrison_sees\ntrigger Manual b\n");
  ASSERT_EQ(chunks.size(), 3u);
  const std::vector<uint8_t> good = chunks[2].payload;
  std::vector<std::pair<uint32_t, std::string>> read;
  // Collects what the reader hands out, so that the refused records below can be shown to have
  // handed out nothing.
  const auto keep = [&read](uint32_t hash, const std::string& text) { read.emplace_back(hash, text); };
  std::string error;
  ASSERT_TRUE(ReadLevelTriggerNames(good.data(), uint32_t(good.size()), keep, &error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (std::pair<uint32_t, std::string>{CrcStringConst("garrison_sees"), "garrison_sees"}));
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
  };
  std::vector<Case> cases;
  // Changes one byte in a copy, so each case differs from the good record in that byte alone. The
  // good record is 28 bytes: the count at 0, garrison_sees with its hash at 4, length at 8 and
  // text from 9 to 21, then b with its hash at 22, length at 26 and letter at 27.
  auto with = [&good](uint32_t at, uint8_t value) {
    std::vector<uint8_t> p = good;
    p[at] = value;
    return p;
  };
  cases.push_back({"a count beyond the bytes", with(0, 200)});
  // This is offset 26, the length of b: a length of 2 asks for the byte at 28, one past the end.
  cases.push_back({"a length past the end", with(4 + 5 + 13 + 4, 2)});
  cases.push_back({"a control byte", with(9, 0x07)});
  cases.push_back({"a name that does not give its hash", with(10, 'q')});
  cases.push_back({"a name cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"bytes after the last name", longer});
  cases.push_back({"no count", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
  for (const Case& c : cases) {
    read.clear();
    error.clear();
    EXPECT_FALSE(ReadLevelTriggerNames(c.payload.data(), uint32_t(c.payload.size()), keep, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // Names may be handed out only once the whole record has passed. With a bad second name or a
    // byte too many at the end, garrison_sees itself is fine, yet it must not reach the callback.
    EXPECT_TRUE(read.empty()) << c.what;
  }
}

TEST(MissionSourceTest, TheDumpCompilesToTheSameBytes) {
  std::ifstream file(std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/outpost/mission.txt");
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  // The data tool codes the spawn count limits before it compiles.
  const std::string coded = EncodeMissionCountLimits(text.str(), CrcStringConst("outpost"));
  // The added line gives the round trip a Character box with a named target, a yaw and a word.
  const std::vector<MissionChunk> chunks = Compile(coded + "box Character c target x yaw 30 word 7\n");
  ASSERT_GE(chunks.size(), 10u);
  const std::string dump = DumpMissionChunks(chunks);
  const std::vector<MissionChunk> again = Compile(dump);
  // Asserted because the loop below indexes both lists by the same i.
  ASSERT_EQ(again.size(), chunks.size()) << dump;
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(again[i].tag, chunks[i].tag) << i;
    EXPECT_EQ(again[i].payload, chunks[i].payload) << i << "\n" << dump;
  }
  // Dumping the recompiled chunks must give the same text again, so the dump is stable as well as
  // complete.
  EXPECT_EQ(DumpMissionChunks(again), dump);
}

// A field given as 0 past what its kind needs still makes the record longer:
// the dump writes it, so that the text compiles to the same bytes.
TEST(MissionSourceTest, FieldsGivenAsZeroDumpToTheSameLength) {
  for (const char* source : {"trigger Timer t initial 0\n", "trigger Manual m latch 0 difficulty 0 0 0\n",
                             "trigger Timer t levels 0 0\n", "trigger Timer t cover 0 initial 1\n",
                             "trigger Timer t duration 2 radius 0\n"}) {
    SCOPED_TRACE(source);
    const std::vector<MissionChunk> chunks = Compile(source);
    ASSERT_EQ(chunks.size(), 2u);  // the record and its name
    const std::string dump = DumpMissionChunks(chunks);
    const std::vector<MissionChunk> again = Compile(dump);
    ASSERT_EQ(again.size(), 2u) << dump;
    // Comparing the payloads compares their lengths too: a dump that left out a field because it
    // is 0 would compile to a shorter record and fail here.
    EXPECT_EQ(again[0].payload, chunks[0].payload) << dump;
  }
}

TEST(MissionSourceTest, MistakesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A message with a file name also pins the line blamed: a name given twice is reported at its
  // second use, an unknown trigger at the line that refers to it. The keys trigger and TRIGGER
  // both get as far as the search for their trigger, so a key's case does not matter.
  const Case cases[] = {
      {"trigger Timer a duration 1\ntrigger Manual a\n", "mission.txt:2: the name 'a' is given twice"},
      {"trigger Down d\n", "mission.txt:1: a Down trigger needs its subject"},
      {"trigger Sideways s subject x\n", "unknown trigger kind 'Sideways'"},
      {"trigger Manual a\ntrigger Expression e expr a &\n", "operator '&' lacks its operands"},
      {"trigger Manual a\ntrigger Expression e expr a a\n", "leaves 2 results instead of one"},
      {"trigger Expression e expr missing\n", "mission.txt:1: the trigger 'missing' is not in the source"},
      {"trigger Expression e\n", "needs its list"},
      {"trigger Timer t duration x\n", "bad or incomplete field 'duration'"},
      {"box Group g centre 0 0 0\n", "a Group box needs its target"},
      {"testkind [CAlarmDescriptor]\nscript [CAlarmDescriptor] s 1\n  Trigger = nowhere 0\nend\n",
       "mission.txt:3: the trigger 'nowhere'"},
      {"testkind [CAlarmDescriptor]\nscript [CAlarmDescriptor] s 1\n  Key value\nend\n",
       "a parameter line is 'KEY = VALUE'"},
      {"testkind [CAlarmDescriptor]\nscript [CAlarmDescriptor] s 1\n  Key = v\n", "the last script has no 'end'"},
      // Headers against the table of record kinds, keys against the kind.
      {"script [CAlarmDescriptor] s 1\nend\n", "mission.txt:1: the header [CAlarmDescriptor] names no record kind"},
      {"testkind [CWinBehaviorDescriptor]\n", "the test kind [CWinBehaviorDescriptor] is a known header"},
      {"script [CWinBehaviorDescriptor] w 1\n  ShouldWatch = 1\n  Wacth = Alpha\nend\n",
       "mission.txt:3: the kind [CWinBehaviorDescriptor] reads no key 'Wacth'"},
      {"script [CSetDeathDelayDescriptor] d 1\n  Delay = 2\n  Reactivate = 1\n  Dleay = 3\nend\n",
       "mission.txt:4: the kind [CSetDeathDelayDescriptor] reads no key 'Dleay'"},
      {"trigger Manual m\nscript [CActivateObjectiveDescriptor] o 1\n  trigger = m 0\n  tObjectiveState = gone\nend\n",
       "mission.txt:4: the trigger 'gone' is not in the source"},
      {"script [CActivateObjectiveDescriptor] o 1\n  TRIGGER = away 0\nend\n", "mission.txt:2: the trigger 'away'"},
      {"script NoBrackets s 1\nend\n", "a script is 'script [HEADER] NAME ENABLE'"},
      {"launch rockets\n", "unknown keyword 'launch'"},
  };
  for (const Case& c : cases) {
    std::vector<MissionChunk> chunks;
    std::string error;
    EXPECT_FALSE(CompileMissionSource(c.text, "mission.txt", &chunks, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
  // A list 33 operands deep is more than the builder's stack holds.
  std::string deep = "trigger Manual a\ntrigger Expression e expr";
  // All 33 operands are pushed before the first operator. The 32 operators would then reduce them
  // to one result, so the list is well formed and its depth is the one thing left to refuse.
  for (int i = 0; i < 33; ++i) deep += " a";
  for (int i = 0; i < 32; ++i) deep += " &";
  std::vector<MissionChunk> chunks;
  std::string error;
  EXPECT_FALSE(CompileMissionSource(deep + "\n", "mission.txt", &chunks, &error));
  EXPECT_NE(error.find("more than 32 operands"), std::string::npos) << error;
}

}  // namespace
