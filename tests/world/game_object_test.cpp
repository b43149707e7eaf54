/*
 * Checks CGameObject on small hand-built trees: taking and passing on damage, choosing which child
 * models show, saving and restoring state, and throwing physics pieces. A test makes a root and
 * hangs children on it, gives the tree hit points, strikes it and reads the state back. Hit points
 * set on a root also reach the game objects below it, so the order of building and setting
 * matters. The fixture owns the roots, and the tree owns the children. The thrown-piece fixture
 * wraps this one, so that the physics level outlasts the objects whose bodies live in it.
 */
#include "world/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"

namespace {

// Ids off: these objects stay out of the program's live list.
class GameObjectTest : public ::testing::Test {
 protected:
  // SetIdsOn hands back the earlier setting, which TearDown restores so that the switch does not
  // leak into other tests.
  void SetUp() override { previous_ = CSerializable::SetIdsOn(false); }
  void TearDown() override {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
    // The effects a destruction spawned go as at a level's end.
    CParticleEffectManager::Get().Reset();
    CSerializable::SetIdsOn(previous_);
  }
  // A root node of the test; children hang off it by AttachTo (the link
  // holds a reference, so the creation reference is dropped).
  template <class T>
  T* Root(T* node) {
    // The list takes over the creation reference and TearDown releases it, so a test must not
    // release a root itself.
    owned_.push_back(node);
    return node;
  }
  template <class T>
  static T* Child(VornObject* parent, T* node, const char* name = nullptr, uint32_t attribute = 0) {
    if (name != nullptr) node->SetName(name);
    node->packedWord = attribute;
    node->AttachTo(parent);
    // The attach must come first: this drops the creation reference, and without the parent's link
    // the node would be gone before it is returned.
    node->Release();
    return node;
  }
  static bool Hidden(const VornObject* node) { return (node->flags & VornObject::kFlagHidden) != 0; }

  std::vector<VornObject*> owned_;
  bool previous_ = false;
};

// Records what OnDestroyed was given. The flag is sampled inside the call, which lets a test tell
// whether the body was activated before or after the notice.
class CountingObject : public CGameObject {
 public:
  void OnDestroyed(CGameObject* attacker, int32_t weaponKind) override {
    ++destroyed;
    last_attacker = attacker;
    last_kind = weaponKind;
    activated_before = (FlagWord() & kFlagBodyActivated) != 0;
  }
  int destroyed = 0;
  CGameObject* last_attacker = nullptr;
  int32_t last_kind = -1;
  bool activated_before = false;
};

TEST(DamageLevelTest, FollowsTheFormulaAndNeverDividesByZero) {
  // The positive rows fit the percentage rounded up, less one: 50 of 200 is 25 and gives 24; 3 of
  // 7 is 42.86, rounded up to 43, and gives 42. Hit points of -1 read as 99, and a maximum of zero
  // or less gives 0.
  struct Case {
    int32_t h, m, level;
  } cases[] = {{100, 100, 99}, {1, 100, 0}, {0, 100, 0}, {-1, 100, 99}, {46, 100, 45},
               {50, 200, 24},  {3, 7, 42},  {5, 0, 0},   {5, -3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " m " << c.m);
    EXPECT_EQ(ComputeDamageLevel(c.h, c.m), c.level);
  }
}

TEST_F(GameObjectTest, TheVulnerabilityIsASignedFieldThatMustCoverEveryRequestedType) {
  // The field acts as three signed bits. 4 is -4, whose upper bits are all set, so masks 4, 8 and
  // 16 pass while 1 and 2 do not; 7 is -1 and covers even the top bit. Sharing one bit is not
  // enough: 1 against mask 3 is refused.
  struct Case {
    uint32_t vulnerability, mask;
    bool accepted;
  } cases[] = {{1, 3, false}, {3, 1, true},  {4, 4, true},           {4, 8, true}, {4, 16, true},
               {4, 1, false}, {4, 2, false}, {7, 0x80000000u, true}, {1, 1, true}, {2, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vulnerability " << c.vulnerability << " mask " << c.mask);
    auto* object = Root(new CGameObject);
    object->SetHitPoints(50, 100, c.vulnerability);
    EXPECT_EQ(object->DamageAt(c.mask, 10, Vector3{0, 0, 0}, 0, nullptr), c.accepted);
    EXPECT_EQ(object->HitPoints(), c.accepted ? 40 : 50);
  }
}

TEST_F(GameObjectTest, NewAndCopiedObjectsRefuseDamageUntilGivenHitPoints) {
  auto* object = Root(new CGameObject);
  object->SetModelHash(0x1234);
  object->SetHitPoints(80, 120, 3);
  // 80 of 120 is 66.67 percent, rounded up to 67, less one: level 66, so the parameter is 0.66.
  EXPECT_EQ(object->DamageParameter(), ComputeDamageLevel(80, 120) * 0.01f);
  auto* copy = Root(static_cast<CGameObject*>(object->Clone()));
  EXPECT_EQ(copy->ModelHash(), 0x1234u);
  // The clone takes the model hash but not the damage state: 80, 120 and 3 give way to a new
  // object's -1, 100 and all bits set. The -1 is what makes it refuse the hit below, since its
  // vulnerability covers every mask.
  EXPECT_EQ(copy->HitPoints(), -1);
  EXPECT_EQ(copy->MaxHitPoints(), 100);
  EXPECT_EQ(copy->Vulnerability(), 0xFFFFFFFFu);
  EXPECT_FALSE(copy->Damage(1, 5, 0, nullptr));
  EXPECT_EQ(Root(new CGameObject)->DamageLevel(), 99);
}

TEST_F(GameObjectTest, DamageTakesHitPointsDestroysOnceAndRefusesAfterwards) {
  auto* object = Root(new CountingObject);
  object->SetHitPoints(30, 100, 7);
  CGameObject attacker;
  // The result tells whether the hit was accepted, not whether it cost anything, so an amount of
  // zero still answers true.
  EXPECT_TRUE(object->Damage(1, 0, 0, nullptr));
  EXPECT_EQ(object->HitPoints(), 30);
  // A negative amount never raises the hit points.
  EXPECT_TRUE(object->Damage(1, -500, 0, nullptr));
  EXPECT_EQ(object->HitPoints(), 30);
  EXPECT_TRUE(object->Damage(1, 30, 6, &attacker));
  EXPECT_EQ(object->HitPoints(), 0);
  EXPECT_EQ(object->destroyed, 1);
  EXPECT_EQ(object->last_attacker, &attacker);
  EXPECT_EQ(object->last_kind, 6);
  // Together with the next check this fixes the order: OnDestroyed runs first, and the body is
  // activated after it.
  EXPECT_FALSE(object->activated_before);
  EXPECT_NE(object->FlagWord() & CGameObject::kFlagBodyActivated, 0);
  EXPECT_FALSE(object->Damage(1, 5, 0, nullptr));
  EXPECT_EQ(object->destroyed, 1);
  // Hit points saturate within 16 bits.
  object->SetHitPoints(100000, 100, 0);
  // The maximum given was 100, so the current value is limited by its 16-bit range and not by the
  // maximum.
  EXPECT_EQ(object->HitPoints(), 32767);
}

// There is no body here, so the answer can rest only on the object's own record of having been
// activated.
TEST_F(GameObjectTest, ActivateBodyAnswersTrueOnceEvenWithoutABody) {
  auto* object = Root(new CGameObject);
  EXPECT_TRUE(object->ActivateBody());
  EXPECT_FALSE(object->ActivateBody());
  EXPECT_FALSE(object->ActivateBody());
}

TEST_F(GameObjectTest, HiddenOrUndamageableObjectsShieldTheirChildren) {
  auto* object = Root(new CGameObject);
  auto* child = Child(object, new CGameObject);
  object->SetHitPoints(50, 100, 7);
  child->SetHitPoints(50, 100, 7);
  object->SetHidden(true);
  EXPECT_FALSE(object->Damage(1, 10, 0, nullptr));
  EXPECT_EQ(child->HitPoints(), 50);
  object->SetHidden(false);
  // The child has to read 50 at the end, so neither this -1 nor the refused hit may reach it.
  object->SetHitPointsTree(-1, false);
  EXPECT_FALSE(object->Damage(1, 10, 0, nullptr));
  EXPECT_EQ(child->HitPoints(), 50);
}

TEST_F(GameObjectTest, DamageReachesTheNearestGameObjectsThroughPlainNodes) {
  // The middle node is no CGameObject and has no hit points of its own; calls must pass through it
  // to the next game object down.
  auto* object = Root(new CGameObject);
  auto* plain = Child(object, new VornObject);
  auto* below = Child(plain, new CGameObject);
  object->SetHitPoints(50, 100, 7);
  EXPECT_EQ(below->HitPoints(), 50);  // SetHitPoints is forwarded too
  EXPECT_TRUE(object->Damage(1, 20, 0, nullptr));
  EXPECT_EQ(below->HitPoints(), 30);
  // "p_exploded" takes the loss but passes nothing on.
  auto* exploded = Root(new CGameObject);
  // The name has to be in place before the hit points are set, because it is what stops them from
  // being forwarded: the child stays at -1.
  exploded->SetName("p_exploded");
  auto* inside = Child(exploded, new CGameObject);
  exploded->SetHitPoints(50, 100, 7);
  EXPECT_EQ(inside->HitPoints(), -1);
  EXPECT_TRUE(exploded->Damage(1, 5, 0, nullptr));
  EXPECT_EQ(exploded->HitPoints(), 45);
}

TEST_F(GameObjectTest, TheDamageStateChildIsTheSmallestLevelThatStillCovers) {
  struct Case {
    int32_t hp;
    int shown;  // index of the child shown
  } cases[] = {{46, 1}, {100, 0}, {20, 0}, {29, 0}, {31, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hit points " << c.hp);
    auto* object = Root(new CGameObject);
    object->flags |= CGameObject::kNodeHasDamageStates;
    // The attribute is the upper bound of a state, and the damage level must lie below it. 46 hit
    // points give level 45, so 60 is shown; 31 give level 30, which the bound 30 no longer covers.
    // At level 99 no bound is high enough and the first child is shown. The child with attribute 0
    // stays hidden throughout.
    VornObject* children[3] = {Child(object, new VornObject, "worn", 30),
                               Child(object, new VornObject, "new", 60),
                               Child(object, new VornObject, "plain", 0)};
    object->SetHitPoints(c.hp, 100, 7);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Hidden(children[i]), i != c.shown) << "child " << i;
  }
}

TEST_F(GameObjectTest, DestructionShowsTheExplodedModelAndKeepsMarkedChildren) {
  auto* object = Root(new CGameObject);
  auto* body = Child(object, new VornObject, "body");
  auto* kept = Child(object, new VornObject, "kept");
  kept->flags |= CGameObject::kNodeKeepsShownOnDestroy;
  auto* exploded = Child(object, new VornObject, "p_exploded");
  auto* locators = Child(object, new VornObject);
  locators->SetNameHash(kEffectLocatorGroupName);
  Child(locators, new VornObject, "a");
  object->SetHitPoints(10, 100, 7);
  // Nothing in the test hides this node by hand; an intact object must already keep its exploded
  // model out of sight.
  EXPECT_TRUE(Hidden(exploded));
  EXPECT_FALSE(Hidden(body));
  EXPECT_TRUE(object->Damage(1, 10, 0, nullptr));
  EXPECT_FALSE(Hidden(exploded));
  EXPECT_TRUE(Hidden(body));
  EXPECT_FALSE(Hidden(kept));
}

TEST_F(GameObjectTest, PassFourWritesTwoOrEighteenBitsAndPassFiveRestoresTheTree) {
  auto* object = Root(new CGameObject);
  auto* child = Child(object, new CGameObject);
  object->SetHitPoints(40, 100, 7);
  CBitBuffer undamaged(64);
  object->Serialize(undamaged, 4);
  // 40 of 100 still counts as undamaged, because no hit has been taken since the hit points were
  // set; the short form is enough.
  EXPECT_EQ(undamaged.GetPosition(), 2u);
  object->Damage(1, 15, 0, nullptr);
  object->SetHidden(true);
  CBitBuffer damaged(64);
  object->Serialize(damaged, 4);
  EXPECT_EQ(damaged.GetPosition(), 18u);

  auto* reader = Root(new CGameObject);
  auto* reader_child = Child(reader, new CGameObject);
  // Pass 5 starts from an object set up like the writer was, and the 25 read from the stream
  // replaces the 40.
  reader->SetHitPoints(40, 100, 7);
  ASSERT_TRUE(damaged.SetPosition(0));
  reader->Serialize(damaged, 5);
  EXPECT_EQ(damaged.GetPosition(), 18u);
  EXPECT_EQ(reader->HitPoints(), 25);
  // Only the root was serialized, so its single 18-bit record must also bring the child to 25.
  EXPECT_EQ(reader_child->HitPoints(), 25);
  EXPECT_TRUE(reader->IsHidden());
  EXPECT_EQ(child->HitPoints(), 25);
}

TEST_F(GameObjectTest, ARestoredDestroyedObjectActivatesItsBody) {
  auto* writer = Root(new CGameObject);
  writer->SetHitPoints(20, 100, 7);
  // 50 against 20 hit points stops at 0 instead of going negative, which matters because -1 stands
  // for an object that refuses damage.
  writer->Damage(1, 50, 0, nullptr);
  CBitBuffer stream(64);
  writer->Serialize(stream, 4);
  auto* reader = Root(new CGameObject);
  reader->SetHitPoints(20, 100, 7);
  ASSERT_TRUE(stream.SetPosition(0));
  reader->Serialize(stream, 5);
  EXPECT_EQ(reader->HitPoints(), 0);
  EXPECT_NE(reader->FlagWord() & CGameObject::kFlagBodyActivated, 0);
}

TEST_F(GameObjectTest, TheImageSetUpKeepsTheUpperFlagsAndModelAndRefusesAShortImage) {
  std::vector<uint8_t> image(CGameObject::kImageBytes, 0);
  image[224] = 5;     // hit points, replaced
  image[230] = 0x1E;  // flag word: bits 1-4 set
  image[232] = 0x78;  // model hash
  image[235] = 0x12;
  image[236] = 0xEE;  // stored body pointer, never read
  auto* object = Root(new CGameObject);
  EXPECT_FALSE(object->ReadImage(image.data(), CGameObject::kImageBytes - 1));
  // The refused image changed nothing: 7 is the new object's word, with all three vulnerability
  // bits set.
  EXPECT_EQ(object->FlagWord(), 7);
  ASSERT_TRUE(object->ReadImage(image.data(), CGameObject::kImageBytes));
  EXPECT_EQ(object->HitPoints(), -1);
  EXPECT_EQ(object->MaxHitPoints(), 100);
  // 0x1E is 11110 in binary. Bits 3 and 4 are kept (0x18) and the three vulnerability bits are set
  // to 1, which gives 0x19.
  EXPECT_EQ(object->FlagWord(), 0x19);
  EXPECT_EQ(object->Vulnerability(), 1u);
  EXPECT_EQ(object->ModelHash(), 0x12000078u);
  EXPECT_EQ(object->GetBody(), nullptr);
}

// Thrown pieces draw from generator 2: speed first, then the three spin
// draws, one piece after the other, children first.
class ThrownPieceTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    CPhysicsManager::Get().InitLevel();
    CPhysicsManager::Get().SettleWorld();
  }
  void TearDown() override {
    // The base releases the objects, and their hold on the bodies, while the physics level still
    // exists; the other way round, bodies would be let go after their world.
    GameObjectTest::TearDown();
    CPhysicsManager::Get().ShutdownLevel();
  }
  static CGameObject* Piece(VornObject* parent, float x) {
    auto* piece = Child(parent, new CGameObject, nullptr, 90);
    // The body is built from the world matrix on the next line, so that matrix is written directly
    // along with the local one.
    piece->world.m[12] = piece->Local().m[12] = x;
    CPhysicsBody* body = MakeBoxBody(Vector3{0.5f, 0.5f, 0.5f}, piece->world, 0);
    piece->SetBody(body);
    body->SetOwner(piece);
    // SetBody holds its own reference, so this drops the one from MakeBoxBody and leaves the piece
    // as the holder.
    body->RemoveReference();
    return piece;
  }
};

TEST_F(ThrownPieceTest, EachPieceDrawsItsSpeedThenItsSpinFromGeneratorTwo) {
  auto* object = Root(new CGameObject);
  auto* pieces = Child(object, new VornObject, "p_physics_inactive");
  CGameObject* first = Piece(pieces, 2.0f);
  CGameObject* second = Piece(first, 4.0f);  // a child: thrown before its parent
  object->SetHitPoints(50, 100, 7);
  CGameRandom::Get().Generator(CGameRandom::kAI).SetState(12345);
  // Kept to show that throwing leaves the world generator alone and draws from the other one only.
  const uint32_t world_state = CGameRandom::Get().Generator(CGameRandom::kWorld).GetState();
  CRandom replica;
  replica.SetState(12345);

  ASSERT_TRUE(object->Damage(1, 10, 0, nullptr));
  for (CGameObject* piece : {second, first}) {
    const float speed = 2.0f + replica.NextFloat();
    // The values are not compared, but they must be drawn: each piece uses four numbers, and the
    // second piece's speed is the fifth.
    for (int i = 0; i < 3; ++i) replica.NextSignedFloat();
    ASSERT_TRUE(piece->GetBody()->IsInWorld());
    const Vector4 v = piece->GetBody()->GetLinearVelocityVector();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), speed, 1e-4f);
    EXPECT_GT(v.x, 0.0f);  // away from the object's position
  }
  // Equal states mean that the two pieces took exactly eight draws, no more and no fewer.
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kAI).GetState(), replica.GetState());
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kWorld).GetState(), world_state);
  // A second hit throws nothing more: both are in the world.
  ASSERT_TRUE(object->Damage(1, 1, 0, nullptr));
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kAI).GetState(), replica.GetState());
}

// A body handed over by SetBody no longer names the object as its owner, so
// a body that outlives the object never points back at it.
TEST_F(ThrownPieceTest, ABodyReplacedOrDroppedBySetBodyLosesItsOwner) {
  auto* object = Root(new CGameObject);
  // The test keeps the creation references of both bodies until its end, so their owners can still
  // be read after the object has let them go.
  CPhysicsBody* first = MakeBoxBody(Vector3{0.5f, 0.5f, 0.5f}, object->world, 0);
  CPhysicsBody* second = MakeBoxBody(Vector3{0.5f, 0.5f, 0.5f}, object->world, 0);
  object->SetBody(first);
  first->SetOwner(object);
  object->SetBody(second);
  second->SetOwner(object);
  EXPECT_EQ(first->GetOwner(), nullptr);
  EXPECT_EQ(object->GetBody(), second);
  EXPECT_EQ(second->GetOwner(), object);
  // A body owned by another object keeps that owner.
  auto* other = Root(new CGameObject);
  // Only the owner is changed here; the other object never receives the body. SetBody must
  // therefore clear an owner only when it is the object itself.
  first->SetOwner(other);
  object->SetBody(first);
  object->SetBody(nullptr);
  EXPECT_EQ(first->GetOwner(), other);
  EXPECT_EQ(second->GetOwner(), nullptr);
  // Cleared by hand, since the other object does not hold this body and would not clear it when
  // released.
  first->SetOwner(nullptr);
  first->RemoveReference();
  second->RemoveReference();
}

}  // namespace
