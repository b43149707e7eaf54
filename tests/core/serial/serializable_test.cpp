#include "core/serial/serializable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "core/containers/list.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"

namespace {

class TestObject : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "TestObject"; }
};

class OtherObject : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "OtherObject"; }
};

template <class T>
void Fill(CList<T>& list, std::initializer_list<T> values) {
  list.Clear();
  for (const T& value : values) list.PushBack(value);
}

template <class T>
std::vector<T> ToVector(const CList<T>& list) {
  std::vector<T> out;
  for (const T& value : list) out.push_back(value);
  return out;
}

std::vector<CSerializable*> LiveList() {
  std::vector<CSerializable*> out;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) out.push_back(o);
  return out;
}

class SerializableTest : public ::testing::Test {
 protected:
  void SetUp() override { Teardown(); }
  void TearDown() override {
    objects_.clear();
    Teardown();
  }
  static void Teardown() {
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    CSerializable::SetClassIndexResolver(nullptr);
  }
  TestObject* Make() {
    objects_.push_back(std::make_unique<TestObject>());
    return objects_.back().get();
  }
  std::vector<std::unique_ptr<TestObject>> objects_;
};

}  // namespace

TEST_F(SerializableTest, IdsStartAtTwoAndRestartAfterTeardown) {
  EXPECT_EQ(CSerializable::HighestId(), 1u);
  TestObject* a = Make();
  TestObject* b = Make();
  EXPECT_EQ(CSerializable::GetId(a), 2u);
  EXPECT_EQ(CSerializable::GetId(b), 3u);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{a, b}));

  CSerializable::ResetIds();
  EXPECT_EQ(LiveList(), std::vector<CSerializable*>{});
  TestObject* c = Make();
  EXPECT_EQ(CSerializable::GetId(c), 2u);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{c}));
}

TEST_F(SerializableTest, DestroyingTheNewestReusesItsIdAndOlderLeavesAGap) {
  auto a = std::make_unique<TestObject>();  // 2
  auto b = std::make_unique<TestObject>();  // 3
  auto c = std::make_unique<TestObject>();  // 4
  c.reset();
  EXPECT_EQ(CSerializable::HighestId(), 3u);
  auto d = std::make_unique<TestObject>();
  EXPECT_EQ(CSerializable::GetId(d.get()), 4u);

  b.reset();  // a gap at 3
  EXPECT_EQ(CSerializable::HighestId(), 4u);
  auto e = std::make_unique<TestObject>();
  EXPECT_EQ(CSerializable::GetId(e.get()), 5u);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{a.get(), d.get(), e.get()}));
  EXPECT_EQ(CSerializable::FindById(3), nullptr);

  // Unlinking the tail moves the tail link back: the next object follows d.
  e.reset();
  auto f = std::make_unique<TestObject>();
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{a.get(), d.get(), f.get()}));
  a.reset();
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{d.get(), f.get()}));
}

TEST_F(SerializableTest, ObjectsBuiltWithIdsOffStayOutside) {
  TestObject* a = Make();
  std::unique_ptr<TestObject> hidden;
  {
    CSerializableIdsOff off;
    EXPECT_FALSE(CSerializable::IdsOn());
    hidden = std::make_unique<TestObject>();
  }
  EXPECT_TRUE(CSerializable::IdsOn());
  EXPECT_EQ(CSerializable::GetIdWord(hidden.get()), CSerializable::kNoIdWord);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{a}));
  EXPECT_EQ(CSerializable::FindById(CSerializable::GetId(hidden.get())), nullptr);
  hidden.reset();
  EXPECT_EQ(CSerializable::HighestId(), 2u);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{a}));
}

TEST_F(SerializableTest, IdWordFlagAndMarking) {
  TestObject* a = Make();
  TestObject* b = Make();
  CSerializable::SetFlag(a, true);
  EXPECT_EQ(CSerializable::GetIdWord(a), 2u * 2u + 1u);
  CSerializable::SetFlag(a, false);  // false leaves the bit
  EXPECT_TRUE(CSerializable::GetFlag(a));
  EXPECT_EQ(CSerializable::GetId(a), 2u);

  CSerializable::MarkAllObjects();
  EXPECT_TRUE(CSerializable::GetFlag(b));
  EXPECT_EQ(CSerializable::MarkedHighestId(), 3u);
  TestObject* later = Make();
  EXPECT_FALSE(CSerializable::GetFlag(later));

  // SetId keeps the flag and touches neither the highest id nor the table.
  CSerializable::SetId(b, 40);
  EXPECT_EQ(CSerializable::GetIdWord(b), 40u * 2u + 1u);
  EXPECT_EQ(CSerializable::HighestId(), 4u);
  EXPECT_EQ(CSerializable::FindById(40), b);
}

TEST_F(SerializableTest, ConstructWithIdGivesExactlyThatId) {
  Make();  // 2
  Make();  // 3
  TestObject* low = ConstructWithId(9, [this] { return Make(); });
  EXPECT_EQ(CSerializable::GetId(low), 9u);
  EXPECT_EQ(CSerializable::HighestId(), 9u);
  TestObject* inside = ConstructWithId(5, [this] { return Make(); });
  EXPECT_EQ(CSerializable::GetId(inside), 5u);
  EXPECT_EQ(CSerializable::HighestId(), 9u);  // the larger value stays
}

TEST_F(SerializableTest, FindByIdThroughTableAndList) {
  std::vector<TestObject*> made;
  for (int i = 0; i < 5; ++i) made.push_back(Make());  // ids 2..6
  EXPECT_EQ(CSerializable::FindById(0), nullptr);
  EXPECT_EQ(CSerializable::FindById(4), made[2]);

  ASSERT_TRUE(CSerializable::BuildIdTable(10));  // ids 2..11
  EXPECT_EQ(CSerializable::IdTableSize(), 10u);
  EXPECT_EQ(CSerializable::FindById(6), made[4]);
  EXPECT_EQ(CSerializable::FindByIdUnchecked(6), made[4]);

  // An id inside the table whose entry is empty is null without a list walk:
  // SetId moves made[0] to 9 without telling the table.
  CSerializable::SetId(made[0], 9);
  EXPECT_EQ(CSerializable::FindById(9), nullptr);

  // Outside the table: the highest id and the word change, no entry does,
  // and the list walk finds the object.
  CSerializable::AssignId(made[1], 12);
  EXPECT_EQ(CSerializable::HighestId(), 12u);
  EXPECT_EQ(CSerializable::GetId(made[1]), 12u);
  EXPECT_EQ(CSerializable::FindById(3), nullptr);  // its old entry was cleared
  EXPECT_EQ(CSerializable::FindById(12), made[1]);

  // Moving into the table fills the entry; destruction clears it.
  CSerializable::AssignId(made[1], 11);
  EXPECT_EQ(CSerializable::FindById(11), made[1]);
  objects_.erase(objects_.begin() + 1);
  EXPECT_EQ(CSerializable::FindById(11), nullptr);

  CSerializable::FreeIdTable();
  EXPECT_EQ(CSerializable::IdTableSize(), 0u);
  EXPECT_EQ(CSerializable::FindById(9), made[0]);
}

// Renumbered as a snapshot writer does (a gap closed, the later objects
// moved down), the ids stored before still find their own objects, and
// after the release the current ids answer again.
TEST_F(SerializableTest, KeptStoredIdsFindTheObjectsThatHeldThemBeforeRenumbering) {
  TestObject* a = Make();  // 2
  Make();  // 3
  TestObject* b = Make();  // 4
  TestObject* c = Make();  // 5
  objects_.erase(objects_.begin() + 1);  // a gap at 3
  // A large id is found by the list walk outside the index.
  TestObject* far = Make();
  CSerializable::AssignId(far, 1u << 21);

  CSerializable::KeepStoredIds();
  EXPECT_TRUE(CSerializable::StoredIdsKept());
  CSerializable::SetId(b, 3);
  CSerializable::SetId(c, 4);
  CSerializable::SetId(far, 5);
  EXPECT_EQ(CSerializable::FindById(4), b);  // not c, which holds 4 now
  EXPECT_EQ(CSerializable::FindById(5), c);  // not far
  EXPECT_EQ(CSerializable::FindById(1u << 21), far);
  EXPECT_EQ(CSerializable::FindById(2), a);
  EXPECT_EQ(CSerializable::FindById(3), nullptr);  // nobody held 3
  EXPECT_EQ(CSerializable::FindById(0), nullptr);
  EXPECT_EQ(CSerializable::GetId(c), 4u);  // the stream's id
  // An object that leaves the scheme meanwhile is no longer found.
  objects_.erase(std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == a; }));
  EXPECT_EQ(CSerializable::FindById(2), nullptr);

  CSerializable::SetId(b, 4);
  CSerializable::SetId(c, 5);
  CSerializable::SetId(far, 1u << 21);
  CSerializable::ReleaseStoredIds();
  EXPECT_FALSE(CSerializable::StoredIdsKept());
  EXPECT_EQ(CSerializable::FindById(4), b);
  EXPECT_EQ(CSerializable::FindById(5), c);

  // A teardown drops kept ids too.
  CSerializable::KeepStoredIds();
  CSerializable::ResetIds();
  EXPECT_FALSE(CSerializable::StoredIdsKept());
}

// Without a table, a look-up answers what a walk of the live list (oldest
// first) answers, whatever mix of creation, destruction, moves, shared ids,
// unannounced id changes and list rebuilds came before.
TEST_F(SerializableTest, FindByIdMatchesTheListWalkAfterAnyChanges) {
  const auto walk = [](uint32_t id) -> CSerializable* {
    for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o))
      if (CSerializable::GetId(o) == id) return o;
    return nullptr;
  };
  std::mt19937 random(16);
  const auto pick_id = [&random]() -> uint32_t {
    switch (random() % 8) {
      case 0: return 0;
      case 1: return (1u << 20) + random() % 4;  // beyond the index
      case 2: return CSerializable::kMaxId;
      default: return random() % 64;
    }
  };
  const auto check_all = [&walk](int step) {
    for (uint32_t id = 0; id < 64; ++id)
      ASSERT_EQ(CSerializable::FindByIdUnchecked(id), walk(id)) << "step " << step << " id " << id;
    for (uint32_t id : {(1u << 20), (1u << 20) + 1, CSerializable::kMaxId})
      ASSERT_EQ(CSerializable::FindByIdUnchecked(id), walk(id)) << "step " << step << " id " << id;
  };
  std::vector<std::unique_ptr<TestObject>> outside;  // built with ids off
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = random() % 100;
    if (op < 35 || objects_.size() < 4) {
      Make();
    } else if (op < 60) {
      objects_.erase(objects_.begin() + static_cast<long>(random() % objects_.size()));
    } else if (op < 75) {
      CSerializable::AssignId(objects_[random() % objects_.size()].get(), pick_id());
    } else if (op < 82) {
      CSerializable::SetId(objects_[random() % objects_.size()].get(), pick_id());
    } else if (op < 88) {
      const uint32_t id = 2 + random() % 30;
      ConstructWithId(id, [this] { return Make(); });
    } else if (op < 92) {
      CSerializableIdsOff off;
      outside.push_back(std::make_unique<TestObject>());
      CSerializable::AssignId(outside.back().get(), pick_id());  // still outside the list
    } else if (op < 95) {
      std::vector<CSerializable*> keep;
      for (const auto& object : objects_)
        if (random() % 4 != 0) keep.push_back(object.get());
      std::shuffle(keep.begin(), keep.end(), random);
      CSerializable::RebuildLiveList(keep.data(), static_cast<uint32_t>(keep.size()));
    } else if (op < 97) {
      CSerializable::UnlinkFromLiveList(objects_[random() % objects_.size()].get());
    } else {
      CSerializable::ResetIds();
      objects_.clear();
    }
    check_all(step);
    if (HasFatalFailure()) return;
  }
  CSerializable::ResetIds();
  EXPECT_EQ(CSerializable::FindById(2), nullptr);
  TestObject* fresh = Make();
  EXPECT_EQ(CSerializable::FindById(2), fresh);
}

// Ids outside the table's range get no entry, whatever the count the caller
// passes (the count comes from a saved stream).
TEST_F(SerializableTest, BuildIdTableRangeChecksEveryId) {
  TestObject* a = Make();       // 2
  TestObject* b = Make();       // 3
  CSerializable::SetId(b, 1000);
  CSerializable::SetId(a, 1);   // below the table
  ASSERT_TRUE(CSerializable::BuildIdTable(2));  // ids 2 and 3
  EXPECT_EQ(CSerializable::FindById(1000), b);
  EXPECT_EQ(CSerializable::FindById(1), a);
  EXPECT_EQ(CSerializable::FindById(3), nullptr);

  // A highest id of 0 read from a stream gives a count of 0xFFFFFFFF.
  EXPECT_FALSE(CSerializable::BuildIdTable(0xFFFFFFFFu));
  EXPECT_EQ(CSerializable::IdTableSize(), 0u);
  EXPECT_FALSE(CSerializable::BuildIdTable(0));
  EXPECT_EQ(CSerializable::FindById(1000), b);
}

// After a teardown the old objects' links are stale; destroying one of them
// must leave the new list and counter alone.
TEST_F(SerializableTest, OldObjectDestroyedAfterTeardownLeavesNewListAlone) {
  auto old_first = std::make_unique<TestObject>();
  auto old_second = std::make_unique<TestObject>();
  CSerializable::ResetIds();
  TestObject* fresh = Make();  // 2
  TestObject* next = Make();   // 3
  old_first.reset();
  old_second.reset();
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{fresh, next}));
  EXPECT_EQ(CSerializable::HighestId(), 3u);
  EXPECT_EQ(CSerializable::GetId(Make()), 4u);
}

TEST_F(SerializableTest, RebuildLiveListKeepsOnlyTheGivenObjects) {
  TestObject* a = Make();  // 2
  TestObject* b = Make();  // 3
  TestObject* c = Make();  // 4
  TestObject* d = Make();  // 5
  CSerializable* order[] = {c, nullptr, a, d, a};
  CSerializable::RebuildLiveList(order, 5);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{c, a, d}));
  EXPECT_EQ(CSerializable::HighestId(), 5u);
  EXPECT_EQ(CSerializable::GetIdWord(b), CSerializable::kNoIdWord);
  EXPECT_EQ(CSerializable::FindById(3), nullptr);
  objects_.erase(objects_.begin() + 1);  // b's destruction changes nothing
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{c, a, d}));
  TestObject* e = Make();
  EXPECT_EQ(CSerializable::GetId(e), 6u);
  EXPECT_EQ(LiveList(), (std::vector<CSerializable*>{c, a, d, e}));
}

TEST_F(SerializableTest, ClassIndexHook) {
  TestObject* a = Make();
  EXPECT_EQ(a->GetClassIndex(), -1);
  EXPECT_EQ(a->GetVersion(), 5u);
  CSerializable::SetClassIndexResolver(
      [](const CSerializable& object) { return std::strcmp(object.GetClassName(), "TestObject") == 0 ? 7 : -1; });
  EXPECT_EQ(a->GetClassIndex(), 7);
}

TEST_F(SerializableTest, ObjectReferenceBits) {
  TestObject* objects[4];
  for (auto*& o : objects) o = Make();  // ids 2..5
  ASSERT_TRUE(CSerializable::SetIdWidth(3));
  CBitBuffer buffer(4);
  WriteObjectRef(buffer, objects[3]);  // id 5 at width 3: 1 101
  WriteObjectRef(buffer, nullptr);     // 0
  EXPECT_EQ(buffer.GetPosition(), 5u);
  EXPECT_EQ(buffer.Data()[0], 0xD0);

  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(ReadObjectRef(buffer), objects[3]);
  EXPECT_EQ(ReadObjectRef(buffer), nullptr);
  EXPECT_EQ(buffer.GetPosition(), 5u);

  EXPECT_FALSE(CSerializable::SetIdWidth(0));
  EXPECT_FALSE(CSerializable::SetIdWidth(33));
  EXPECT_EQ(CSerializable::IdWidth(), 3u);
  CSerializable::ResetIds();
  EXPECT_EQ(CSerializable::IdWidth(), 32u);
}

TEST_F(SerializableTest, ReferenceToAMissingIdReadsAsNull) {
  Make();
  CBitBuffer buffer(8);
  buffer.WriteBits(1, 1);
  buffer.WriteBits(77, 32);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(ReadObjectRef(buffer), nullptr);
  EXPECT_EQ(buffer.GetPosition(), 33u);
}

TEST_F(SerializableTest, ObjectRefListsRoundTrip) {
  TestObject* a = Make();
  TestObject* b = Make();
  CList<CSerializable*> refs;
  Fill<CSerializable*>(refs, {a, nullptr, b});
  CBitBuffer buffer(64);
  EXPECT_TRUE(SerializeObjectRefList(4, refs, buffer));  // not its pass
  EXPECT_EQ(buffer.GetPosition(), 0u);
  ASSERT_TRUE(SerializeObjectRefList(2, refs, buffer));
  EXPECT_EQ(buffer.GetPosition(), 16u + 33u + 1u + 33u);
  ASSERT_TRUE(SerializeObjectRefs(2, refs, buffer));

  ASSERT_TRUE(buffer.SetPosition(0));
  CList<CSerializable*> cleared;
  Fill<CSerializable*>(cleared, {b, b});
  ASSERT_TRUE(SerializeObjectRefList(3, cleared, buffer));
  EXPECT_EQ(ToVector(cleared), ToVector(refs));
  CList<CSerializable*> appended;
  Fill<CSerializable*>(appended, {b});
  ASSERT_TRUE(SerializeObjectRefs(3, appended, buffer));
  EXPECT_EQ(ToVector(appended), (std::vector<CSerializable*>{b, a, nullptr, b}));
}

// A list of a derived class reads a reference to an object of another class
// as null.
TEST_F(SerializableTest, TypedReferenceToAnotherClassReadsAsNull) {
  TestObject* a = Make();
  OtherObject other;
  CList<CSerializable*> refs;
  Fill<CSerializable*>(refs, {a, &other});
  CBitBuffer buffer(16);
  ASSERT_TRUE(SerializeObjectRefList(2, refs, buffer));
  ASSERT_TRUE(buffer.SetPosition(0));
  CList<TestObject*> typed;
  ASSERT_TRUE(SerializeObjectRefList(3, typed, buffer));
  EXPECT_EQ(ToVector(typed), (std::vector<TestObject*>{a, nullptr}));
}

TEST_F(SerializableTest, ValueAndTripleListsRoundTrip) {
  struct Triple {
    float x, y, z;
  };
  CList<uint32_t> values;
  Fill<uint32_t>(values, {0, 1, 0xFFFFFFFFu});
  CList<Triple> triples;
  Fill<Triple>(triples, {{1.0f, -2.0f, 0.5f}, {0.0f, 3.25f, -1e-3f}});
  CBitBuffer buffer(64);
  ASSERT_TRUE(SerializeValueList(4, values, buffer));
  ASSERT_TRUE(SerializeTripleList(4, triples, buffer));
  EXPECT_EQ(buffer.GetPosition(), 16u + 96u + 16u + 192u);

  ASSERT_TRUE(buffer.SetPosition(0));
  CList<uint32_t> values_read;
  Fill<uint32_t>(values_read, {42});
  CList<Triple> triples_read;
  Fill<Triple>(triples_read, {{9, 9, 9}});
  ASSERT_TRUE(SerializeValueList(5, values_read, buffer));
  ASSERT_TRUE(SerializeTripleList(5, triples_read, buffer));
  EXPECT_EQ(ToVector(values_read), ToVector(values));
  const std::vector<Triple> got = ToVector(triples_read);
  const std::vector<Triple> want = ToVector(triples);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(Triple) * 2), 0);
}

TEST_F(SerializableTest, NavCellListSkipsUnknownCells) {
  struct Cell {
    uint32_t id;
  };
  Cell first{100}, second{200}, third{300};
  CList<Cell*> cells;
  Fill<Cell*>(cells, {&first, &second, &third});
  const auto cell_id = [](const Cell* cell) { return cell->id; };
  CBitBuffer buffer(32);
  ASSERT_TRUE(SerializeNavCellList(4, cells, buffer, cell_id, [](uint32_t) { return static_cast<Cell*>(nullptr); }));
  ASSERT_TRUE(buffer.SetPosition(0));
  // The navigation world knows only the first and the third cell.
  CList<Cell*> read;
  ASSERT_TRUE(SerializeNavCellList(5, read, buffer, cell_id, [&](uint32_t id) -> Cell* {
    if (id == 100) return &first;
    if (id == 300) return &third;
    return nullptr;
  }));
  EXPECT_EQ(ToVector(read), (std::vector<Cell*>{&first, &third}));
  EXPECT_EQ(buffer.GetPosition(), 16u + 96u);
}

// A count larger than what the rest of the stream can hold refuses the list
// instead of appending without bound.
TEST_F(SerializableTest, ImpossibleCountsAreRefused) {
  CBitBuffer buffer(8);
  buffer.WriteBits(0xFFFFFFFFu, 32);
  buffer.WriteBits(0xFFFFFFFFu, 32);

  ASSERT_TRUE(buffer.SetPosition(0));
  CList<CSerializable*> refs;
  refs.PushBack(nullptr);
  EXPECT_FALSE(SerializeObjectRefs(3, refs, buffer));
  EXPECT_EQ(refs.Count(), 1);  // nothing appended

  ASSERT_TRUE(buffer.SetPosition(0));
  CList<uint32_t> values;
  values.PushBack(1);
  EXPECT_FALSE(SerializeValueList(5, values, buffer));
  EXPECT_TRUE(values.IsEmpty());
}

TEST_F(SerializableTest, OverlongListWritesOnlyWhatItsCountHolds) {
  CList<uint32_t> values;
  for (int i = 0; i < 70000; ++i) values.PushBack(7u);
  CBitBuffer buffer(16 + 70000 * 4 + 8);
  ASSERT_TRUE(SerializeValueList(4, values, buffer));
  buffer.WriteBits(0x5A, 8);
  ASSERT_TRUE(buffer.SetPosition(0));
  CList<uint32_t> read;
  ASSERT_TRUE(SerializeValueList(5, read, buffer));
  EXPECT_EQ(read.Count(), 65535);
  EXPECT_EQ(buffer.ReadBits(8), 0x5Au);
}
