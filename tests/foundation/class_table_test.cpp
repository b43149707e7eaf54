/*
 * Pins the table that turns a class index into a name hash and a factory, and checks that a
 * created object reports the same index back. The shared table is compared with a written-out
 * order, since a moved index would change what a saved number means. Object ids and the snapshot
 * flag outlive a single test, so the fixture resets both before and after. Filling a table to its
 * capacity is done on a local one, which leaves the shared entries alone.
 */
#include "foundation/class_table.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_prop.h"
#include "ai/ai_soldier.h"
#include "app/foundation_hooks.h"
#include "characters/civilian.h"
#include "characters/soldier.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/civilian_script.h"
#include "script/npc/group_member_ranks.h"
#include "script/npc/member_soldier.h"
#include "script/npc/medic_script.h"
#include "script/npc/unit_script_classes.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"

namespace {

// Does not override GetClassIndex, so the inherited answer is what a test reads from it.
class UnregisteredObject : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "UnregisteredObject"; }
};

// Serves registrations where only the index matters; Create on such an entry gets null back from
// the factory.
CSerializable* NullFactory() { return nullptr; }

class ClassTableTest : public ::testing::Test {
 protected:
  // The creation test expects its first object to get id 2, which needs the ids to start afresh.
  void SetUp() override {
    CSerializable::ResetIds();
    CClassTable::Get().ClearSnapshotUsed();
  }
  // Repeated so that neither leftover ids nor a set flag reaches the next test in the process.
  void TearDown() override {
    CSerializable::ResetIds();
    CClassTable::Get().ClearSnapshotUsed();
  }
};

}  // namespace

TEST_F(ClassTableTest, ProgramTableHoldsThePlayCreatedClassesInTheirFixedOrder) {
  const CClassTable& table = CClassTable::Get();
  // The fifteen classes of the first table, then the three unit scripts that
  // cores create during play, then the AI prop.
  static_assert(kPlayCreatedClassCount == 19, "these indices are part of the saved format");
  // No other class has registered behind them.
  EXPECT_EQ(table.Count(), 19);
  EXPECT_EQ(CAIProp::ClassIndex(), 18);
  ASSERT_NE(table.EntryAt(18), nullptr);
  EXPECT_EQ(table.EntryAt(18)->name_hash, CrcString(0, "CAIProp"));
  const char* const unit_scripts[] = {"CNPCScript", "CGroupMemberScript", "SoldierScript"};
  // The enumerators 0, 1 and 2 follow the fifteen classes, so they land on 15, 16 and 17, just
  // below the prop at 18.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(UnitScriptClassIndex(static_cast<UnitScriptClass>(i)), 15 + i);
    const CClassTable::Entry* entry = table.EntryAt(15 + i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name_hash, CrcString(0, unit_scripts[i]));
    EXPECT_NE(entry->factory, nullptr);
  }

  struct Expected {
    int (*class_index)();
    const char* name;
  };
  // A row's position is its expected index, so the rows must stay in table order.
  const Expected expected[] = {
      {&CAISoldier::ClassIndex, "CAISoldier"},         {&CProjectile::ClassIndex, "CProjectile"},
      {&CMountedWeapon::ClassIndex, "CMountedWeapon"}, {&CCivilian::ClassIndex, "CCivilian"},
      {&CSoldier::ClassIndex, "CSoldier"},             {&CCivilianScript::ClassIndex, "CCivilianScript"},
      {&CMedicScript::ClassIndex, "CMedicScript"},     {&CMemberElite::ClassIndex, "CMemberElite"},
      {&CMemberFodder::ClassIndex, "CMemberFodder"},   {&CMemberMP::ClassIndex, "CMemberMP"},
      {&CMemberOfficer::ClassIndex, "CMemberOfficer"}, {&CMemberPlayer::ClassIndex, "CMemberPlayer"},
      {&CMemberRegular::ClassIndex, "CMemberRegular"}, {&CMemberRookie::ClassIndex, "CMemberRookie"},
      {&CMemberSoldier::ClassIndex, "CMemberSoldier"},
  };
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].class_index(), i);
    const CClassTable::Entry* entry = table.EntryAt(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name_hash, CrcString(0, expected[i].name));
    ASSERT_NE(entry->factory, nullptr);

    // The factory builds an object of that class, which reports the index
    // and receives the next object id.
    CSerializable* object = table.Create(i);
    ASSERT_NE(object, nullptr);
    // The player kind answers the member soldier's name under his own entry.
    EXPECT_EQ(std::string(object->GetClassName()),
              std::string(expected[i].name) == "CMemberPlayer" ? "CMemberSoldier" : expected[i].name);
    EXPECT_EQ(object->GetClassIndex(), i);
    // Each pass sees id 2 again: destroying the object brings the highest id back to 1, and the
    // next one made reuses the number. Without the destroy the second pass would fail.
    EXPECT_EQ(CSerializable::GetId(object), 2u);
    EXPECT_EQ(CSerializable::FirstObject(), object);
    DestroyClassTableObject(object);
    EXPECT_EQ(CSerializable::FirstObject(), nullptr);
    EXPECT_EQ(CSerializable::HighestId(), 1u);
  }
}

TEST_F(ClassTableTest, UnregisteredClassAnswersMinusOne) {
  UnregisteredObject object;
  EXPECT_EQ(object.GetClassIndex(), -1);
}

TEST_F(ClassTableTest, CreationRefusesIndicesOutsideTheTable) {
  const CClassTable& table = CClassTable::Get();
  // Count() is the first index past the entries. 255 lies within the capacity of 256 but has no
  // entry while 19 are registered, so it is refused too.
  for (int64_t index : {int64_t{-1}, int64_t{table.Count()}, int64_t{255}, int64_t{256}, int64_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(table.IsValidIndex(index));
    EXPECT_EQ(table.EntryAt(index), nullptr);
    EXPECT_EQ(table.Create(index), nullptr);
  }
  // A refused creation must leave no object behind in the list.
  EXPECT_EQ(CSerializable::FirstObject(), nullptr);
}

TEST_F(ClassTableTest, RegistrationAppendsUntilTheTableIsFull) {
  CClassTable table;
  EXPECT_EQ(table.Count(), 0);
  // A table of its own reserves nothing: even a class of the fixed order is
  // appended at the count, and a second registration takes a second index.
  EXPECT_EQ(table.Register("CMemberSoldier", &NullFactory), 0);
  EXPECT_EQ(table.Register("CMemberSoldier", &NullFactory), 1);
  // Two slots are taken already, so this adds 254 more, at indices 2 to 255.
  for (int i = 2; i < CClassTable::kCapacity; ++i) {
    const std::string name = "Class" + std::to_string(i);
    ASSERT_EQ(table.Register(name.c_str(), &NullFactory), i);
  }
  EXPECT_EQ(table.Count(), 256);
  EXPECT_EQ(table.EntryAt(255)->name_hash, CrcString(0, "Class255"));

  EXPECT_EQ(table.Register("Class256", &NullFactory), -1);
  EXPECT_EQ(table.Count(), 256);
  // A factory that yields nothing gives no object.
  EXPECT_EQ(table.Create(0), nullptr);
}

TEST_F(ClassTableTest, SnapshotUsedFlagLastsUntilTheTeardownBetweenStates) {
  CClassTable& table = CClassTable::Get();
  EXPECT_FALSE(table.SnapshotUsed());
  table.SetSnapshotUsed();
  EXPECT_TRUE(table.SnapshotUsed());
  // The free function clears the flag on the same shared table that was set above.
  ClearClassTableSnapshotFlag();
  EXPECT_FALSE(table.SnapshotUsed());
}
