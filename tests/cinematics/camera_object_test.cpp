// The cameras find the objects they follow by id: a look-up answers as the
// cast of the object found does, whatever type the look-up before it met.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cinematics/soldier_camera.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

namespace {

// An object with an id that is no game object.
class PlainRecord : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "PlainRecord"; }
};

// A game object of a type of its own.
class MarkedObject : public CGameObject {};

// A game object behind another base, so that its id part lies elsewhere in
// the whole object than in the other types.
struct LeadingBase {
  virtual ~LeadingBase() = default;
  double filler[3] = {};
};
class OffsetObject : public LeadingBase, public CGameObject {};

class CameraObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ids_were_on_ = CSerializable::SetIdsOn(true); }
  void TearDown() override { CSerializable::SetIdsOn(ids_were_on_); }
  bool ids_were_on_ = false;
};

TEST_F(CameraObjectTest, EachLookUpAnswersAsTheCastOfTheObjectFound) {
  CGameObject object;
  MarkedObject marked;
  OffsetObject offset;
  PlainRecord record;
  CGameObject second_object;
  OffsetObject second_offset;
  CSerializable* const all[] = {&object, &marked, &offset, &record, &second_object, &second_offset};
  // Every type after every other type and after itself, both ways round.
  for (CSerializable* a : all) {
    for (CSerializable* b : all) {
      for (CSerializable* found : {a, b, b, a, a}) {
        const uint32_t id = CSerializable::GetId(found);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(CameraObject(id), dynamic_cast<CGameObject*>(found)) << found->GetClassName();
      }
    }
  }
  EXPECT_EQ(CameraObject(0), nullptr);
  EXPECT_EQ(CameraObject(CSerializable::HighestId() + 100), nullptr);
}

TEST_F(CameraObjectTest, AnIdThatPassesToAnObjectOfAnotherTypeFindsThatObject) {
  OffsetObject offset;
  PlainRecord record;
  MarkedObject marked;
  const uint32_t id = CSerializable::GetId(&offset);
  ASSERT_EQ(CameraObject(id), &offset);
  // The id moves on to an object that is no game object, then to a game
  // object of a third type.
  CSerializable::AssignId(&offset, CSerializable::HighestId() + 1);
  CSerializable::AssignId(&record, id);
  EXPECT_EQ(CameraObject(id), nullptr);
  CSerializable::AssignId(&record, CSerializable::HighestId() + 1);
  CSerializable::AssignId(&marked, id);
  EXPECT_EQ(CameraObject(id), static_cast<CGameObject*>(&marked));
  EXPECT_EQ(CameraObject(CSerializable::GetId(&offset)), static_cast<CGameObject*>(&offset));
}

}  // namespace
