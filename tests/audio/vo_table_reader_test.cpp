// The voice-over table reader: the three sections of "VOAI.csv", the field
// rules (runs of separators are one, numbers read their leading digits),
// the lines and relations that name nothing, and the bad files, which stop
// the load with an error naming the file and the line and keep what was
// read before.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/actions/medic_carry.h"
#include "audio/vo_names.h"
#include "audio/vo_test_support.h"
#include "game_test_paths.h"

namespace {

// Each test builds a whole table as one string, loads it through the fixture, then reads the
// manager's events, lines and relations back or compares the exact error text. Soldiers have to be
// recruited before the load, because speakers and relations are resolved to live soldiers while
// the text is read. The manager is shared, and a load adds to what it already holds, so a test
// that runs several independent tables calls Reset between them. The last tests read the sample
// levels' tables from disk and look their events up by the hashes the code uses.
constexpr uint32_t kVoTableReaderAlpha = CrcStringConst("Alpha");

// Nine columns are named, but a row of eight is accepted: the follow-up may be left out and then
// reads as 0. The string brings its own line feed, so rows can be appended directly.
const char* const kLinesHeader = "Speaker,Event,Kind,Sound,Priority,Chance,Flags,Delay,Follow-up\n";

std::string VOTable(const std::string& events, const std::string& lines, const std::string& relations) {
  return "Event,Threshold,Decay,Cooldown,Priority,Chance,Flags,Stimuli\n" + events + "\n" + kLinesHeader + lines +
         "\nSoldier,Relations\n" + relations;
}

using VOTableReaderTest = VOTest;

TEST_F(VOTableReaderTest, TheThreeSectionsFillEventsWithStimuliLinesAndRelations) {
  // All three are recruited before the load, since a speaker or relation whose name matches no
  // soldier is dropped and the counts below would fall short.
  CAISoldier& anna = Recruit("anna", kVoTableReaderAlpha);
  CAISoldier& ben = Recruit("ben", kVoTableReaderAlpha);
  CAISoldier& carl = Recruit("carl", kVoTableReaderAlpha);
  // The rows mix cases on purpose ("contact", "ANNA", "quiet"), so the checks below also show that
  // names match whatever their case. Contact has the optional eighth field with its stimuli, while
  // Quiet stops at the seven required ones.
  const std::string text = VOTable(
      "Contact,2.5,0.5,10,1.5,20,17,A:1.0;B:0.5\nQuiet,1,-2,0,0,0,0\n",
      "*rifleman,contact,point,ContactFront*NameTail,4,75,3,1.25,quiet\nANNA,Contact,hold,NONE,2,50,0,0\n",
      "anna,ben:12.5;carl:3\n");
  ASSERT_TRUE(Load(text)) << Manager().LoadError();
  EXPECT_TRUE(Manager().LoadError().empty());
  EXPECT_TRUE(Manager().TablesLoaded());
  ASSERT_EQ(Manager().Events().Count(), 2);

  const CVOEvent* contact = Manager().FindEventByName("CONTACT");
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->name, CrcStringConst("Contact"));
  EXPECT_EQ(contact->id, 0u);
  EXPECT_FLOAT_EQ(contact->threshold, 2.5f);
  EXPECT_FLOAT_EQ(contact->decay, 0.5f);
  EXPECT_FLOAT_EQ(contact->cooldown, 10.0f);
  EXPECT_FLOAT_EQ(contact->priority_bonus, 1.5f);
  EXPECT_FLOAT_EQ(contact->chance_bonus, 20.0f);
  EXPECT_EQ(contact->flags, 17);
  // No column fills the accumulator; it starts at zero whatever the row says.
  EXPECT_FLOAT_EQ(contact->accumulator, 0.0f);
  // The payload starts with the bonuses and the name.
  EXPECT_FLOAT_EQ(contact->payload.priority_bonus, 1.5f);
  EXPECT_FLOAT_EQ(contact->payload.chance_bonus, 20.0f);
  EXPECT_EQ(contact->payload.event, contact->name);
  // Stimuli keep the order of the row: A:1.0 is the head and B:0.5 the tail.
  ASSERT_EQ(contact->stimuli.Count(), 2);
  EXPECT_EQ(contact->stimuli.Head()->value.name, CrcStringConst("A"));
  EXPECT_FLOAT_EQ(contact->stimuli.Head()->value.weight, 1.0f);
  EXPECT_EQ(contact->stimuli.Tail()->value.name, CrcStringConst("B"));
  EXPECT_FLOAT_EQ(contact->stimuli.Tail()->value.weight, 0.5f);

  ASSERT_EQ(contact->lines.Count(), 2);
  // A speaker with a leading star is a role: its hash is stored and the list of speakers stays
  // empty. A plain name does the opposite, as the ANNA row shows: role 0 and one speaker, held as
  // the id of the soldier's unit.
  const CVOLine& by_role = contact->lines.Head()->value;
  EXPECT_EQ(by_role.role, kVORoleRifleman.hash);
  EXPECT_TRUE(by_role.speakers.IsEmpty());
  EXPECT_EQ(by_role.kind, kVOKindPoint.hash);
  EXPECT_STREQ(by_role.sound, "ContactFront");
  EXPECT_FLOAT_EQ(by_role.priority, 4.0f);
  EXPECT_FLOAT_EQ(by_role.chance, 75.0f);
  EXPECT_EQ(by_role.flags, 3);
  EXPECT_FLOAT_EQ(by_role.delay, 1.25f);
  // The follow-up is stored as a hash of the name, so "quiet" in the row equals the hash of
  // "Quiet".
  EXPECT_EQ(by_role.follow_up, CrcStringConst("Quiet"));
  const CVOLine& named = contact->lines.Tail()->value;
  EXPECT_EQ(named.role, 0u);
  ASSERT_EQ(named.speakers.Count(), 1);
  EXPECT_EQ(named.speakers.Head()->value, CSerializable::GetId(anna.GetUnit()));
  EXPECT_EQ(named.kind, kVOKindHold.hash);
  EXPECT_STREQ(named.sound, "");
  EXPECT_EQ(named.follow_up, 0u);

  // Newest first: carl's relation was read last.
  ASSERT_EQ(Manager().Relations().Count(), 2);
  const VORelation* to_ben = Manager().FindRelation(&anna, &ben);
  ASSERT_NE(to_ben, nullptr);
  EXPECT_FLOAT_EQ(to_ben->value, 12.5f);
  EXPECT_EQ(Manager().Relations().Head()->value.b, &carl);
  // Relations have a direction: the row gives what anna holds towards ben, and nothing is entered
  // for the way back. A null soldier also finds nothing.
  EXPECT_EQ(Manager().FindRelation(&ben, &anna), nullptr);
  EXPECT_EQ(Manager().FindRelation(nullptr, &ben), nullptr);
}

TEST_F(VOTableReaderTest, AnEmptyColumnMovesTheLaterColumnsLeft) {
  // Two commas in a row: the decay column is gone, so the cooldown (7)
  // is read as the decay and the line is one field short.
  EXPECT_FALSE(Load(VOTable("Gap,1,,7,0,0,0\n", "", "")));
  EXPECT_EQ(Manager().LoadError(), "VOAI.csv: line 2: an event needs 7 fields, it has 6");
  // With 16 added the row has seven fields again: Gap, 1, 7, 0, 0, 0, 16. There is no Reset
  // between the two loads, so an event left by the refused row would be found first by name, with
  // flags 0 instead of 16.
  EXPECT_TRUE(Load(VOTable("Gap,1,,7,0,0,0,16\n", "", "")));
  const CVOEvent* gap = Manager().FindEventByName("gap");
  ASSERT_NE(gap, nullptr);
  EXPECT_FLOAT_EQ(gap->decay, 7.0f);
  EXPECT_EQ(gap->flags, 16);
}

TEST_F(VOTableReaderTest, TwoEventsOfOneNameAttachEveryLineToTheFirst) {
  ASSERT_TRUE(Load(VOTable("Twice,1,0,0,0,0,0\nTwice,9,0,0,0,0,0\n",
                         "*soldier,twice,none,a,1,100,0,0\n*soldier,TWICE,none,b,1,100,0,0\n", "")));
  ASSERT_EQ(Manager().Events().Count(), 2);
  const CVOEvent* found = Manager().FindEventByName("Twice");
  // Both events stay in the list, but a lookup by name stops at the first. The second therefore
  // never receives a line, even when the row spells the name in capitals.
  EXPECT_EQ(found, &Manager().Events().Head()->value);
  EXPECT_EQ(found->lines.Count(), 2);
  EXPECT_TRUE(Manager().Events().Tail()->value.lines.IsEmpty());
}

TEST_F(VOTableReaderTest, LinesAndRelationsThatNameNothingAreDroppedQuietly) {
  CAISoldier& anna = Recruit("anna", kVoTableReaderAlpha);
  Recruit("ben", kVoTableReaderAlpha);
  // The unknown speaker's line is dropped before its missing fields count;
  // the relation stops at the unknown name and keeps the pair before it.
  ASSERT_TRUE(Load(VOTable("Known,1,0,0,0,0,0\n",
                         "nobody,Known\n*soldier,Unknown,none,a,1,100,0,0\n*soldier,Known,none,a,1,100,0,0\n",
                         "ghost,anna:1\nanna,ben:1;ghost:2;ben:3\n")))
      << Manager().LoadError();
  EXPECT_EQ(Manager().FindEventByName("Known")->lines.Count(), 1);
  ASSERT_EQ(Manager().Relations().Count(), 1);
  EXPECT_EQ(Manager().Relations().Head()->value.a, &anna);
  // The value 1 shows that reading of the row ended at ghost: had ben:3 been read as well, the
  // later value would have won.
  EXPECT_FLOAT_EQ(Manager().Relations().Head()->value.value, 1.0f);
}

TEST_F(VOTableReaderTest, TheLaterOfTwoRelationsForOnePairWins) {
  CAISoldier& anna = Recruit("anna", kVoTableReaderAlpha);
  CAISoldier& ben = Recruit("ben", kVoTableReaderAlpha);
  ASSERT_TRUE(Load(VOTable("E,1,0,0,0,0,0\n", "", "anna,ben:1\nanna,ben:5\n")));
  // Only the lookup is checked, not the number of relations held. The list keeps the newest first,
  // so a search from its head meets 5 before 1.
  ASSERT_NE(Manager().FindRelation(&anna, &ben), nullptr);
  EXPECT_FLOAT_EQ(Manager().FindRelation(&anna, &ben)->value, 5.0f);
}

TEST_F(VOTableReaderTest, NumbersReadTheirLeadingDigitsAndAnythingElseAsZero) {
  // In column order: abc gives 0, 1.5x gives 1.5, nan and inf give 0, -2e3 gives -2000 with its
  // exponent read, and the flags, too big for 32 bits, stop at INT32_MAX. The C function strtof
  // would accept nan and inf, so a change to it would break two of these checks.
  ASSERT_TRUE(Load(VOTable("Odd,abc,1.5x,nan,inf,-2e3,99999999999\n", "", "")));
  const CVOEvent* odd = Manager().FindEventByName("Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_FLOAT_EQ(odd->threshold, 0.0f);
  EXPECT_FLOAT_EQ(odd->decay, 1.5f);
  EXPECT_FLOAT_EQ(odd->cooldown, 0.0f);
  EXPECT_FLOAT_EQ(odd->priority_bonus, 0.0f);
  EXPECT_FLOAT_EQ(odd->chance_bonus, -2000.0f);
  EXPECT_EQ(odd->flags, INT32_MAX);
}

TEST_F(VOTableReaderTest, ABlankFirstEventLineLeavesNoEventsAndTheNextLineIsTheLinesHeader) {
  const std::string text = "Events\n\n\n*soldier,x,none,a,1,100,0,0\n\nRelations\n";
  // The line after the blank ones is the header of the lines section: the
  // line that looks like a line is skipped as that header.
  EXPECT_TRUE(Load(text)) << Manager().LoadError();
  EXPECT_TRUE(Manager().Events().IsEmpty());
}

TEST_F(VOTableReaderTest, TheSoundColumnIsCutAtStarNameAndNoneIsEmpty) {
  struct Case {
    const char* column;
    const char* stored;
  };
  // The cut needs a star directly followed by "name" in any case, so "*SoldierName" stays whole.
  // "none" counts only as the entire column, which is why "nonesuch" is kept.
  const Case cases[] = {
      {"Hello*name", "Hello"},     {"hello*NAME_rest", "hello"}, {"*name", ""},
      {"none", ""},                {"NoNe", ""},                 {"nonesuch", "nonesuch"},
      {"*SoldierName", "*SoldierName"},
  };
  std::string lines;
  for (const Case& c : cases) lines += std::string("*soldier,E,none,") + c.column + ",1,100,0,0\n";
  ASSERT_TRUE(Load(VOTable("E,1,0,0,0,0,0\n", lines, "")));
  // An event keeps its lines in file order, so the list and the cases can be walked side by side.
  const CListNode<CVOLine>* node = Manager().FindEventByName("E")->lines.Head();
  for (const Case& c : cases) {
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->value.sound, c.stored) << c.column;
    node = node->next;
  }
}

TEST_F(VOTableReaderTest, BadFilesStopWithTheFileAndLineNamedAndKeepWhatWasRead) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
    // The two counts are what must remain after the failure: the rows read before the bad one.
    int events;
    int lines;
  };
  const std::string events = "Head\nFirst,1,0,0,0,0,0\n";
  const std::vector<Case> cases = {
      {"empty", "", "VOAI.csv: line 0: no header line", 0, 0},
      {"header without line feed", "Head", "VOAI.csv: line 0: no header line", 0, 0},
      {"short event", events + "Second,1,0,0,0,0\n", "VOAI.csv: line 3: an event needs 7 fields, it has 6", 1, 0},
      {"separators only", events + ",,,,\n", "VOAI.csv: line 3: an event needs 7 fields, it has 0", 1, 0},
      {"ends inside the events", events, "VOAI.csv: line 2: the file ends inside the section of events", 1, 0},
      {"last event without line feed", events + "Second,1,0,0,0,0,0",
       "VOAI.csv: line 2: the file ends inside the section of events", 1, 0},
      {"ends before the lines", events + "\n\n", "VOAI.csv: line 4: the file ends before the section of lines", 1, 0},
      {"short line", events + "\n" + kLinesHeader + "*soldier,First,none,a,1,100,0,0\n*soldier,First,none,a,1,100,0\n",
       "VOAI.csv: line 6: a line needs 8 fields, it has 7", 1, 1},
      {"line without its kind", events + "\n" + kLinesHeader + "*soldier,First\n",
       "VOAI.csv: line 5: a line needs 8 fields, it has 2", 1, 0},
      {"ends inside the lines", events + "\n" + kLinesHeader,
       "VOAI.csv: line 4: the file ends inside the section of lines", 1, 0},
      {"relation of separators", events + "\n" + kLinesHeader + "\nRel\n,,,\n",
       "VOAI.csv: line 7: a relation needs its soldier's name", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loads append, so without this the events of earlier cases would be counted again.
    Manager().Reset();
    EXPECT_FALSE(Load(c.text));
    EXPECT_EQ(Manager().LoadError(), c.error);
    // The tables count as loaded even when the load returned an error.
    EXPECT_TRUE(Manager().TablesLoaded());
    EXPECT_EQ(Manager().Events().Count(), c.events);
    int lines = 0;
    for (const CVOEvent& event : Manager().Events()) lines += event.lines.Count();
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(VOTableReaderTest, TheRelationsEndAtABlankLineTheEndOfTheFileOrALastLineWithoutLineFeed) {
  const std::string base = "Head\nFirst,1,0,0,0,0,0\n\n" + std::string(kLinesHeader) + "\nRel\n";
  // The three tails are the end of the file right after the header, a blank line followed by text
  // that is no longer read, and a row without its line feed. In the sections of events and lines,
  // running out of file is an error; here it is a normal end.
  for (const std::string& tail : {std::string(), std::string("\nlater,rubbish"), std::string("unknown,a:1")}) {
    Manager().Reset();
    EXPECT_TRUE(Load(base + tail)) << tail << Manager().LoadError();
  }
}

TEST_F(VOTableReaderTest, ALineLongerThanTheBufferGoesOnAsTheNextLine) {
  // 1023 characters are one line; the rest is the next line.
  const std::string long_name(1500, 'x');
  EXPECT_FALSE(Load("Head\n" + long_name + ",1,0,0,0,0,0\n"));
  EXPECT_EQ(Manager().LoadError(), "VOAI.csv: line 2: an event needs 7 fields, it has 1");
  Manager().Reset();
  // These lengths keep both rows inside one buffer: the event row has 612 characters and the line
  // row 925, both below 1023. Longer names would split the row and turn this into the error case
  // above.
  const std::string name(600, 'n');
  const std::string sound(300, 's');
  ASSERT_TRUE(Load(VOTable(name + ",1,0,0,0,0,0\n", "*soldier," + name + ",none," + sound + ",1,100,0,0\n", "")))
      << Manager().LoadError();
  const CVOEvent* event = Manager().FindEventByName(name.c_str());
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(event->lines.Count(), 1);
  // The stored sound name keeps 127 characters.
  EXPECT_EQ(std::string(event->lines.Head()->value.sound), sound.substr(0, 127));
}

TEST_F(VOTableReaderTest, ASecondLoadAppendsAndTheResetEmptiesButTheTablesStayLoaded) {
  const std::string text = VOTable("E,1,0,0,0,0,0\n", "*soldier,E,none,a,1,100,0,0\n", "");
  ASSERT_TRUE(Load(text));
  ASSERT_TRUE(Load(text));
  // The second load finds the first one's event and still adds its own, so the same text gives
  // two.
  EXPECT_EQ(Manager().Events().Count(), 2);
  Manager().Reset();
  EXPECT_TRUE(Manager().Events().IsEmpty());
  EXPECT_TRUE(Manager().TablesLoaded());
  EXPECT_EQ(Manager().FindEventByName("E"), nullptr);
  EXPECT_EQ(Manager().FindEventByName(nullptr), nullptr);
}

TEST_F(VOTableReaderTest, CarriageReturnsEndLinesAsLineFeedsDo) {
  // If a carriage return and line feed counted as two line ends, an empty line would follow Head
  // and close the events before E was read. The lines that hold only this pair must still count as
  // blank, or the sections would not end.
  ASSERT_TRUE(Load("Head\r\nE,1,0,0,0,0,0\r\n\r\nLines\r\n*soldier,E,none,abc,1,100,0,0\r\n\r\nRel\r\n"))
      << Manager().LoadError();
  const CVOEvent* event = Manager().FindEventByName("E");
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(event->lines.Count(), 1);
  EXPECT_STREQ(event->lines.Head()->value.sound, "abc");
}

// The sample levels' tables name every event the code posts with the names
// of our own, and the lines of the orders speak the sample bank's cues.
TEST_F(VOTableReaderTest, TheSampleTablesHoldTheEventsTheCodePostsByTheirHashes) {
  for (const char* level : {"outpost", "range"}) {
    SCOPED_TRACE(level);
    // Without the reset, events of the first level would still be there and could hide a row
    // absent from the second.
    Manager().Reset();
    // Binary mode hands the reader the bytes as they are in the file, with no translation of line
    // ends.
    std::ifstream in(std::string(GAME_TEST_SOURCE_DIR "/data/levels/") + level + "/loading/VOAI.csv",
                     std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Load(text)) << Manager().LoadError();
    for (const VOName& name : {kVONameTakeCover, kVONameOrderTaken, kVONameGrenadeOut, kVONameSmokeOut,
                               kVONameUnderFire, kVONameCoverOverlooked}) {
      const CVOEvent* event = Manager().FindEvent(name.hash);
      ASSERT_NE(event, nullptr) << name.text;
      ASSERT_EQ(event->lines.Count(), 1) << name.text;
      char sound[16];
      // The expected sound is the event's hash as eight lowercase hex digits with leading zeros;
      // with the closing zero that takes 9 of the 16 characters.
      std::snprintf(sound, sizeof sound, "%08x", name.hash);
      EXPECT_STREQ(event->lines.Head()->value.sound, sound);
    }
    for (const VOName& name : kVONameThreats) EXPECT_NE(Manager().FindEvent(name.hash), nullptr) << name.text;
    EXPECT_NE(Manager().FindEvent(kVONameMusicIntensity.hash), nullptr);
  }
  // After the loop the manager still holds the last level, so this event is looked up in the table
  // of "range" only.
  EXPECT_NE(Manager().FindEvent(kVONameFireAck.hash), nullptr);
}

// The outpost's table names the medic's four events (lifting, lifted,
// carrying, home again), each row found by the hash the medic posts.
TEST_F(VOTableReaderTest, TheOutpostsTableHoldsTheMedicsEvents) {
  Manager().Reset();
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/levels/outpost/loading/VOAI.csv", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(Load(text)) << Manager().LoadError();
  const uint32_t hashes[4] = {kVOMedicLift, kVOMedicLifted, kVOMedicCarrying, kVOMedicHome};
  // The hashes and kVOMedicEventNames are matched by index, so both must keep the same order.
  for (int i = 0; i < 4; ++i) {
    const CVOEvent* by_hash = Manager().FindEvent(hashes[i]);
    ASSERT_NE(by_hash, nullptr) << kVOMedicEventNames[i];
    // Getting the same event by name and by hash ties the constant to the spelling of the name; a
    // renamed row would fail here.
    EXPECT_EQ(Manager().FindEventByName(kVOMedicEventNames[i]), by_hash);
  }
  // A hash that no row carries gives null, so the finds above really depend on the rows.
  EXPECT_EQ(Manager().FindEvent(0x8CFE71A5u), nullptr);
}

}  // namespace
