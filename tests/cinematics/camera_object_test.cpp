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

// A game object that is also a plain record: two id parts at two places in
// one object of one type, and a game object found from either.
class DoubleObject : public CGameObject, public PlainRecord {};

class CameraObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ids_were_on_ = CSerializable::SetIdsOn(true); }
  void TearDown() override { CSerializable::SetIdsOn(ids_were_on_); }
  bool ids_were_on_ = false;
};

TEST_F(CameraObjectTest, EachLookUpAnswersAsTheCastOfTheObjectFound) {
  CGameObject object;
  MarkedObject marked;
  DoubleObject double_object;
  PlainRecord record;
  CGameObject second_object;
  DoubleObject second_double;
  CSerializable* const all[] = {&object,
                                &marked,
                                static_cast<CGameObject*>(&double_object),
                                static_cast<PlainRecord*>(&double_object),
                                &record,
                                &second_object,
                                static_cast<PlainRecord*>(&second_double),
                                static_cast<CGameObject*>(&second_double)};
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
  DoubleObject double_object;
  PlainRecord record;
  MarkedObject marked;
  CSerializable* const first = static_cast<PlainRecord*>(&double_object);
  const uint32_t id = CSerializable::GetId(first);
  ASSERT_EQ(CameraObject(id), static_cast<CGameObject*>(&double_object));
  // The id moves on to an object that is no game object, then to a game
  // object of a third type.
  CSerializable::AssignId(first, CSerializable::HighestId() + 1);
  CSerializable::AssignId(&record, id);
  EXPECT_EQ(CameraObject(id), nullptr);
  CSerializable::AssignId(&record, CSerializable::HighestId() + 1);
  CSerializable::AssignId(&marked, id);
  EXPECT_EQ(CameraObject(id), static_cast<CGameObject*>(&marked));
  EXPECT_EQ(CameraObject(CSerializable::GetId(first)), static_cast<CGameObject*>(&double_object));
}

}  // namespace
