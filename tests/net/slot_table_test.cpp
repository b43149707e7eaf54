/*
 * Checks the table of eight player slots on its own, without consoles exchanging packets. Many of
 * the tests build a host table whose players fill the slots from 0 upward with ids drawn from a
 * counter, change it, and read back slots, counts or the encoded image. The image tests damage
 * single fields at fixed offsets and pass the bytes both to the validator and to the constructor
 * that decodes them. The last tests work on state shared by the whole process (session keys, the
 * game name, the sign-in), so they clear it beforehand or save it and put it back.
 */
#include "net/slot_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/wire_bytes.h"
#include "online/online_manager.h"
#include "platform/network/session_keys.h"
#include "ui/ui_manager.h"

namespace {

// Players are told apart by address, so a different last byte makes a different player.
NetPlayerSlot Record(uint8_t last_address_byte) {
  NetPlayerSlot record;
  record.address.bytes[0] = 127;
  record.address.bytes[3] = last_address_byte;
  // Clears the flags so that the record describes a present player and not a free slot.
  record.flags = 0;
  return record;
}

// A host table of `players` players: the host (local) first.
CNetSlotTable HostTable(int players) {
  CNetSlotTable table;
  // Equal to the number of slots, so a table from here refuses a player only when it is full.
  table.max_players = 8;
  table.AddHostPlayer(Record(1), true);
  // The player in slot i gets the address ending in i + 1, since the host already holds 1.
  for (int i = 1; i < players; ++i) table.AddPlayer(Record(static_cast<uint8_t>(i + 1)), false);
  return table;
}

// The fields first get values other than those Reset leaves, so that each check shows a real
// change or a real survival.
TEST(SlotTable, ResetSlotKeepsOnlyTheUserIdentity) {
  NetPlayerSlot slot = Record(9);
  slot.player_id = 5;
  slot.user_id[0] = 0xAB;
  slot.user_flags = 2;
  std::strcpy(slot.name, "Rook");
  slot.slot_index = 3;
  slot.online_value = 7;
  slot.flags = kSlotReady;
  slot.voice_flags = 0x0E;
  slot.selections_a[0] = 1;
  slot.Reset();
  EXPECT_EQ(slot.player_id, 0xFFFFFFFFu);
  EXPECT_EQ(slot.flags, kSlotFree);
  EXPECT_EQ(slot.voice_flags, kVoiceOn);
  EXPECT_EQ(slot.slot_index, -1);
  EXPECT_EQ(slot.online_value, -1);
  // The name is wiped although it describes the user too; of the identity only the user id and the
  // user flags outlast a reset.
  EXPECT_EQ(slot.name[0], '\0');
  EXPECT_EQ(slot.address, platform::NetAddress4{});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(slot.selections_a[i], 0xFF);
    EXPECT_EQ(slot.selections_b[i], 0xFF);
  }
  EXPECT_EQ(slot.user_id[0], 0xAB);
  EXPECT_EQ(slot.user_flags, 2u);
}

TEST(SlotTable, PackedCountsOfHostZeroCountTwoMaximumFour) {
  CNetSlotTable table = HostTable(2);
  table.max_players = 4;
  uint8_t image[CNetSlotTable::kBytes];
  table.WriteImage(image);
  // The word packs the host index in bits 0 to 3, the count in bits 4 to 7 and the maximum in bits
  // 8 to 11: 4 * 256 + 2 * 16 + 0 = 0x420.
  EXPECT_EQ(wire::GetU32(image + 872), 0x00000420u);
}

TEST(SlotTable, NinthPlayerIsRefusedAndChangesNothing) {
  CNetSlotTable table = HostTable(8);
  uint8_t before[CNetSlotTable::kBytes];
  table.Encode(before);
  // Address 50 belongs to nobody in the table, so this is a true ninth player and not a present
  // one added again. Comparing the encoded bytes covers more than the count and would reveal a
  // slot that was partly written.
  EXPECT_EQ(table.AddPlayer(Record(50), false), nullptr);
  uint8_t after[CNetSlotTable::kBytes];
  table.Encode(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(table.PlayerCount(), 8);
}

TEST(SlotTable, PresentPlayerReAddedKeepsItsSlotWithANewId) {
  CNetSlotTable table = HostTable(3);
  // A copy, so the argument does not alias the slot that AddPlayer rewrites.
  const NetPlayerSlot present = table.slots[2];
  NetPlayerSlot* again = table.AddPlayer(present, false);
  ASSERT_EQ(again, &table.slots[2]);
  EXPECT_EQ(table.PlayerCount(), 3);
  // Three players used the counter up to 3, so adding one of them again draws id 4 while the count
  // stays at 3.
  EXPECT_EQ(again->player_id, 4u);
  EXPECT_EQ(table.id_counter, 4u);
}

TEST(SlotTable, PresentPlayerPastAHoleIsNotAddedTwice) {
  CNetSlotTable table = HostTable(4);
  table.RemoveSlot(1);
  ASSERT_EQ(table.PlayerCount(), 3);
  // Slot 3 lies past the hole and past the first player-count positions.
  const NetPlayerSlot present = table.slots[3];
  // Slots 0, 2 and 3 are in use. A search that stopped after three positions would miss slot 3 and
  // put the same player into the hole at slot 1 as well.
  NetPlayerSlot* again = table.AddPlayer(present, false);
  EXPECT_EQ(again, &table.slots[3]);
  EXPECT_EQ(table.PlayerCount(), 3);
  EXPECT_FALSE(table.slots[1].IsUsed());
}

TEST(SlotTable, RemovingTheLocalSlotClearsTheTableAndAnotherLeavesAHole) {
  CNetSlotTable table = HostTable(3);
  table.RemoveSlot(1);
  EXPECT_EQ(table.PlayerCount(), 2);
  EXPECT_TRUE(table.slots[2].IsUsed());
  // GetNthUsed counts used slots and skips holes: with slots 0 and 2 in use, number 1 is slot 2
  // and number 2 does not exist.
  EXPECT_EQ(table.GetNthUsed(1), &table.slots[2]);
  EXPECT_EQ(table.GetNthUsed(2), nullptr);
  table.RemoveSlot(5);  // free: nothing
  EXPECT_EQ(table.PlayerCount(), 2);
  table.RemoveSlot(0);  // the local host
  EXPECT_EQ(table.PlayerCount(), 0);
  EXPECT_EQ(table.GetNthUsed(0), nullptr);
  // Clearing the table also restarts the id counter, so ids handed out afterwards may repeat
  // earlier ones.
  EXPECT_EQ(table.id_counter, 0u);
}

TEST(SlotTable, AllPlayersReadyNeedsMoreThanOnePlayer) {
  struct Case {
    int players;
    bool ready_others;
    bool expected;
  };
  const Case cases[] = {{1, true, false}, {2, false, false}, {2, true, true}, {4, true, true}};
  for (const Case& c : cases) {
    CNetSlotTable table = HostTable(c.players);
    // The host is ready in all the cases, so the one-player case fails for lack of a second player
    // and not for a missing flag.
    table.slots[0].flags |= kSlotReady;
    for (int i = 1; i < c.players; ++i)
      if (c.ready_others) table.slots[i].flags |= kSlotReady;
    EXPECT_EQ(table.AreAllPlayersReady(), c.expected) << c.players << " players";
    // Clearing is meant for the other players: the host's flag stays, so a lobby needs only the
    // others to declare themselves again.
    table.ClearReadyFlags();
    EXPECT_NE(table.slots[0].flags & kSlotReady, 0) << "the host keeps its flag";
    if (c.players > 1) {
      EXPECT_EQ(table.slots[1].flags & kSlotReady, 0);
    }
  }
}

TEST(SlotTable, ImageNeverMarksASlotLocalAndRoundTrips) {
  CNetSlotTable table = HostTable(3);
  std::strcpy(table.slots[1].name, "Second");
  table.session_name[0] = u'S';
  table.level_id = 0x1234;
  uint8_t image[CNetSlotTable::kBytes];
  table.WriteImage(image);
  // Slots take 92 bytes each from offset 64, with the flags at byte 88 of a slot. Which slot is
  // local depends on the console, so the writer's mark must not reach a reader.
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) EXPECT_EQ(image[64 + i * 92 + 88] & kSlotLocal, 0);
  ASSERT_EQ(SlotTableImageFault(image, sizeof image), nullptr);
  const CNetSlotTable copy(image);
  EXPECT_EQ(copy.image_fault, nullptr);
  EXPECT_EQ(copy.PlayerCount(), 3);
  // A table read from an image has no local slot until the reader marks its own.
  EXPECT_EQ(copy.GetLocalSlot(), nullptr);
  EXPECT_STREQ(copy.slots[1].name, "Second");
  EXPECT_EQ(copy.level_id, 0x1234u);
  EXPECT_EQ(copy.GetHostSlot(), &copy.slots[0]);
}

TEST(SlotTable, ValidatorRefusesHostileImages) {
  using Mutate = void (*)(uint8_t*);
  struct Case {
    const char* what;
    Mutate mutate;
  };
  // The offsets are those of the image: slot i starts at 64 + i * 92 with its id at 0, name at 64,
  // index at 80 and flags at 88; the session name is at 800 and the packed counts at 872. The
  // valid table uses slots 0 to 2, so host index 5 names a free slot and index 1 a player who is
  // not the host.
  const Case cases[] = {
      {"host index 9", [](uint8_t* i) { wire::PutU32(i + 872, (wire::GetU32(i + 872) & ~0xFu) | 9u); }},
      {"host index names a free slot", [](uint8_t* i) { wire::PutU32(i + 872, (wire::GetU32(i + 872) & ~0xFu) | 5u); }},
      {"host index names a slot without the host flag",
       [](uint8_t* i) { wire::PutU32(i + 872, (wire::GetU32(i + 872) & ~0xFu) | 1u); }},
      {"count above the used slots", [](uint8_t* i) { wire::PutU32(i + 872, wire::GetU32(i + 872) + 0x10u); }},
      {"maximum 9", [](uint8_t* i) { wire::PutU32(i + 872, (wire::GetU32(i + 872) & ~0xF00u) | 0x900u); }},
      {"index differs from position", [](uint8_t* i) { wire::PutI32(i + 64 + 92 + 80, 4); }},
      {"free slot with an index", [](uint8_t* i) { wire::PutI32(i + 64 + 6 * 92 + 80, 6); }},
      {"unterminated player name", [](uint8_t* i) { std::memset(i + 64 + 92 + 64, 'A', 16); }},
      {"unterminated free slot name", [](uint8_t* i) { std::memset(i + 64 + 7 * 92 + 64, 'A', 16); }},
      {"unterminated session name",
       [](uint8_t* i) {
         // Fills all 32 characters of the session name, leaving no room for a terminator.
         for (int k = 0; k < 32; ++k) wire::PutU16(i + 800 + 2 * k, u'A');
       }},
      {"a local slot", [](uint8_t* i) { i[64 + 92 + 88] |= kSlotLocal; }},
      {"id above the counter", [](uint8_t* i) { wire::PutU32(i + 64 + 92, 99); }},
  };
  const CNetSlotTable table = HostTable(3);
  uint8_t valid[CNetSlotTable::kBytes];
  table.WriteImage(valid);
  ASSERT_EQ(SlotTableImageFault(valid, sizeof valid), nullptr);
  EXPECT_NE(SlotTableImageFault(valid, sizeof valid - 1), nullptr);
  for (const Case& c : cases) {
    // Each change is made to a new copy of the valid image, so one case cannot hide behind the
    // fault of another.
    uint8_t image[CNetSlotTable::kBytes];
    std::memcpy(image, valid, sizeof image);
    c.mutate(image);
    EXPECT_NE(SlotTableImageFault(image, sizeof image), nullptr) << c.what;
    // The constructor applies the check as well: a refused image leaves an empty table with the
    // reason in image_fault, not a half-filled one.
    const CNetSlotTable refused(image);
    EXPECT_NE(refused.image_fault, nullptr) << c.what;
    EXPECT_EQ(refused.PlayerCount(), 0) << c.what;
  }
}

TEST(SlotTable, AnImageCountsItsPlayersOnlyWhenTheValidatorTakesIt) {
  uint8_t three[CNetSlotTable::kBytes];
  HostTable(3).WriteImage(three);
  uint8_t one[CNetSlotTable::kBytes];
  HostTable(1).WriteImage(one);
  uint8_t refused[CNetSlotTable::kBytes];
  std::memcpy(refused, three, sizeof refused);
  wire::PutU32(refused + 872, wire::GetU32(refused + 872) + 0x10u);  // one player more than the used slots
  const uint8_t zero[CNetSlotTable::kBytes] = {};
  struct Case {
    const char* what;
    const uint8_t* image;
    size_t size;
    int players;
  };
  // The null image comes with the correct size, so the pointer itself has to be checked.
  const Case cases[] = {{"three players", three, sizeof three, 3},
                        {"the host alone", one, sizeof one, 1},
                        {"a game without a session", zero, sizeof zero, 0},
                        {"a count the slots do not bear", refused, sizeof refused, 0},
                        {"a short image", three, sizeof three - 1, 0},
                        {"no image", nullptr, CNetSlotTable::kBytes, 0}};
  // A result of 0 means either a valid image without players or a refused one; the count alone
  // does not tell them apart.
  for (const Case& c : cases) EXPECT_EQ(SlotTableImagePlayers(c.image, c.size), c.players) << c.what;
}

// Zero flags do not carry the free mark, yet such an image has to be accepted and none of its
// slots may count as a player.
TEST(SlotTable, AllZeroImageIsAnEmptyTable) {
  const uint8_t zero[CNetSlotTable::kBytes] = {};
  const CNetSlotTable table(zero);
  EXPECT_EQ(table.image_fault, nullptr);
  EXPECT_EQ(table.PlayerCount(), 0);
}

TEST(SlotTable, ConnectToHostRegistersTheKeyAndClearUnregistersIt) {
  // The registry of keys is shared by the process, so keys left by earlier tests are removed
  // first.
  platform::ClearSessionKeys();
  CNetSlotTable table;
  platform::SessionKey key;
  ASSERT_EQ(platform::CreateSessionKey(&key), 0);
  std::memcpy(table.key_id, key.id, sizeof key.id);
  std::memcpy(table.key, key.key, sizeof key.key);
  const platform::NetAddress4 host = platform::MakeAddress(127, 0, 0, 7);
  // The host's address is stored only in this record. Slot 0 gets the flag but no address, so the
  // address found in it after connecting was taken from here.
  platform::MakeAddressRecord(host, 40000, table.host_platform_address);
  table.slots[0].flags = kSlotHost;
  table.host_index = 0;
  ASSERT_TRUE(table.ConnectToHost());
  EXPECT_EQ(table.key_registered, 1);
  EXPECT_TRUE(platform::IsSessionKeyRegistered(key.id));
  EXPECT_EQ(table.slots[0].address, host);
  EXPECT_TRUE(table.slots[0].IsUsed());
  // Clear gives back the key that ConnectToHost registered, as the registry would otherwise keep
  // it after the session.
  table.Clear();
  EXPECT_FALSE(platform::IsSessionKeyRegistered(key.id));
  EXPECT_EQ(table.key_registered, 0);
}

TEST(SlotTable, TheHostPlayerTakesItsIdentityAndTheSessionTheGameName) {
  CUIManager& ui = CUIManager::Get();
  char16_t saved[CUIManager::kNameTextChars];
  std::memcpy(saved, ui.name_text, sizeof saved);
  // Zeroing the whole buffer also provides the terminator for the 31-character name written at the
  // end of this test.
  std::memset(ui.name_text, 0, sizeof ui.name_text);
  const char16_t game_name[] = u"Outpost night game";
  std::memcpy(ui.name_text, game_name, sizeof game_name);
  struct Case {
    const char* name;
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"a given name", "Rook", "Rook"},
      {"a given name cut to 15 characters", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO"},
  };
  for (const Case& c : cases) {
    CNetSlotTable table;
    table.max_players = 8;
    NetPlayerSlot record = Record(1);
    // At most 15 characters are copied and the last byte of the new record stays zero, so the 19
    // letters of the second case are already cut here, before the table sees them.
    std::strncpy(record.name, c.given, NetPlayerSlot::kNameBytes - 1);
    record.user_id[0] = 0x42;
    record.user_flags = 3;
    record.voice_flags = kVoiceOn | kVoiceSpeakers;
    record.online_value = 12;
    const NetPlayerSlot* slot = table.AddHostPlayer(record, true);
    ASSERT_NE(slot, nullptr) << c.name;
    EXPECT_STREQ(slot->name, c.expected) << c.name;
    EXPECT_EQ(slot->user_id[0], 0x42) << c.name;
    EXPECT_EQ(slot->user_flags, 3u) << c.name;
    EXPECT_EQ(slot->voice_flags & kVoiceOn, 0) << c.name;  // voice chat is not active
    EXPECT_EQ(slot->online_value, -1) << c.name;            // nobody is signed in
    EXPECT_EQ(slot->flags, kSlotHost | kSlotInGame | kSlotLocal) << c.name;
    EXPECT_EQ(std::u16string(table.session_name), std::u16string(game_name)) << c.name;
    EXPECT_EQ(table.host_index, slot->slot_index) << c.name;
  }
  // A game name filling the front end's 31 characters is kept whole.
  for (int i = 0; i < static_cast<int>(CUIManager::kNameTextChars) - 1; ++i) ui.name_text[i] = u'x';
  CNetSlotTable table;
  table.max_players = 8;
  table.AddHostPlayer(Record(1), true);
  // With its terminator the name fills all 32 characters of the field, the longest the table can
  // hold.
  EXPECT_EQ(std::u16string(table.session_name).size(), 31u);
  std::memcpy(ui.name_text, saved, sizeof saved);
}

// A signed-in console describes its player by the service's account: the
// account's name unless one is given, and its user id and flags, which the
// mute list and the kicked ring look players up by. Signed out, the
// record's user stays.
TEST(SlotTable, ASignedInPlayerIsDescribedByItsAccount) {
  COnlineManager& online = COnlineManager::Get();
  // The whole sign-in is saved, because the cases overwrite its state as well as its account.
  const COnlineSignIn saved = online.sign_in;
  struct Case {
    const char* name;
    bool signed_in;
    const char* account_name;
    const char* given;
    const char* expected_name;
    uint64_t expected_id;
    uint32_t expected_flags;
  };
  const uint64_t account_id = 0x0009000000000A11ull;
  const Case cases[] = {
      {"signed in", true, "alice", "", "alice", account_id, 0x10001u},
      {"signed in with a given name", true, "alice", "Rook", "Rook", account_id, 0x10001u},
      {"an account name filling its field", true, "ABCDEFGHIJKLMNOP", "", "ABCDEFGHIJKLMNO", account_id, 0x10001u},
      {"signed out", false, "alice", "Rook", "Rook", 0x42, 3u},
  };
  for (const Case& c : cases) {
    online.sign_in.state = c.signed_in ? COnlineSignIn::kSignedIn : 0;
    // Emptied for each case, so that a short name does not keep the tail of a longer one before
    // it.
    online.sign_in.account = {};
    // Copies no terminator: the 16 letters of the third case fill the field completely, so
    // FillIdentity has to stop by length, and its own terminator leaves 15 of them.
    std::memcpy(online.sign_in.account.name, c.account_name,
                std::min(std::strlen(c.account_name), sizeof online.sign_in.account.name));
    // The account is filled in for the signed-out case too, so a FillIdentity that ignored the
    // state would show up with the wrong id.
    online.sign_in.account.user_id = account_id;
    online.sign_in.account.user_flags = 0x10001u;
    NetPlayerSlot record = Record(2);
    record.user_id[0] = 0x42;
    record.user_flags = 3;
    // Marked free on purpose: taking over an account clears the mark, while the signed-out path
    // leaves it as it was.
    record.flags = kSlotFree;
    record.FillIdentity(c.given);
    uint64_t id = 0;
    std::memcpy(&id, record.user_id, sizeof id);
    EXPECT_STREQ(record.name, c.expected_name) << c.name;
    EXPECT_EQ(id, c.expected_id) << c.name;
    EXPECT_EQ(record.user_flags, c.expected_flags) << c.name;
    EXPECT_EQ((record.flags & kSlotFree) == 0, c.signed_in) << c.name;
  }
  online.sign_in = saved;
}

}  // namespace
