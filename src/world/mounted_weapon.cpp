/*
 * Ties a mounted weapon to the core that mans it and moves the two together. The gunner is kept as
 * an id and resolved on each use, and SetGunner hands a soldier's orientation over to the weapon
 * and back. On each Update with a gunner in the world, the character is first placed on the
 * weapon's locator node, then the gun is turned after a joint of that character. The steps that
 * need a model node do nothing when it is null.
 */
#include "world/mounted_weapon.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "foundation/class_table.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "world/core.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/shared_rotations.h"
#include "world/weapon_record.h"

namespace {
int g_mounted_weapon_index = -1;
const CClassRegistrar g_mounted_weapon_registrar("CMountedWeapon", &CMountedWeapon::CreateFromTable,
                                                 g_mounted_weapon_index);
}  // namespace

CSerializable* CMountedWeapon::CreateFromTable() {
  // The table's objects are made with ids on; the reader gives them theirs.
  CMountedWeapon* weapon = new CMountedWeapon();
  return weapon;
}

int CMountedWeapon::ClassIndex() { return g_mounted_weapon_index; }

CMountedWeapon* CMountedWeapon::Create(uint32_t nameHash) {
  const int id = FindWeaponIdByName(nameHash);
  if (id == 0) return nullptr;
  auto* weapon = new CMountedWeapon(id);
  // The model must be loaded before the searches below, which look for its nodes by name.
  weapon->LoadModel();
  weapon->gunnerPositionNode = FindNodeInTree(weapon, CrcStringConst("gunner_position"));
  weapon->gunNode = FindNodeInTree(weapon, CrcStringConst("gun"));
  // Kept before TurnGun first overwrites the node's matrix, as each turn starts from this rest
  // pose.
  if (weapon->gunNode != nullptr) weapon->gunRest = weapon->gunNode->Local();
  return weapon;
}

namespace {

// The soldier character of a gunner's core, or null.
CHuman* GunnerSoldier(CSerializable* gunner) {
  auto* core = dynamic_cast<CCore*>(gunner);
  CHuman* character = core != nullptr ? core->GetHuman() : nullptr;
  return character != nullptr && character->IsType(kTypeCSoldier) ? character : nullptr;
}

}  // namespace

// At least 1: no record, or a salvo of 0 or 1, gives 1, and a salvo of 4 gives 4.
int32_t CMountedWeapon::TubeCount() const {
  return record != nullptr && record->launchesPerSalvo > 1 ? record->launchesPerSalvo : 1;
}

void CMountedWeapon::SetGunner(CSerializable* core) {
  // 1. The soldier who leaves orients himself again.
  if (CHuman* leaving = GunnerSoldier(Gunner())) {
    leaving->SetOrientation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    leaving->SetOrientsSelf(true);
  }
  // 2. The weapon turns the soldier who mans it.
  gunnerCoreId = core != nullptr && IsCoreObject(core) ? CSerializable::GetId(core) : 0;
  if (CHuman* manning = GunnerSoldier(Gunner())) manning->SetOrientsSelf(false);
}

CSerializable* CMountedWeapon::Gunner() const {
  CSerializable* core = gunnerCoreId != 0 ? CSerializable::FindById(gunnerCoreId) : nullptr;
  // The kind is checked on each lookup, so callers get a core or null.
  return core != nullptr && IsCoreObject(core) ? core : nullptr;
}

void CMountedWeapon::Serialize(CBitStream& stream, int pass) {
  CWeapon::Serialize(stream, pass);
  if (pass == 2) {
    // Writes the resolved gunner instead of the stored id, so an id that no longer leads to a core
    // is saved as none.
    WriteObjectRef(stream, Gunner());
  } else if (pass == 3) {
    // Only a core may man the weapon: a reference to anything else is
    // dropped.
    SetGunner(ReadObjectRef(stream));
  }
}

const Matrix44& CMountedWeapon::GetGunnerPositionMatrix() const {
  // Static, so the returned reference stays valid after the call.
  static const Matrix44 kNone{};
  return gunnerPositionNode != nullptr ? gunnerPositionNode->world : kNone;
}

namespace {

// The character of the gunner's core while its unit is in the world.
CHuman* GunnerCharacter(CSerializable* gunner) {
  auto* core = dynamic_cast<CCore*>(gunner);
  // Unlike GunnerSoldier, this takes any kind of character but needs an AI actor, so a gunner can
  // be set before his unit is in the world.
  return core != nullptr && core->GetAIActor() != nullptr ? core->GetHuman() : nullptr;
}

}  // namespace

void CMountedWeapon::Update(float seconds) {
  CWeapon::Update(seconds);
  if (GunnerCharacter(Gunner()) == nullptr) return;
  // Comes before TurnGun, which reads a joint of the character placed here.
  UpdateGunner();
  TurnGun();
}

void CMountedWeapon::UpdateGunner() {
  CHuman* character = GunnerCharacter(Gunner());
  if (character == nullptr || gunnerPositionNode == nullptr) return;
  const Matrix44& locator = gunnerPositionNode->world;
  // Uses the x and z of the locator's third row: a row along +z gives 0, one along +x gives about
  // 1.57.
  const float heading = std::atan2(locator.At(2, 0), locator.At(2, 2));
  // 2.-3. The locator relative to its own heading gives the soldier's
  // orientation (the gun's tilt); the heading turns him.
  if (character->IsType(kTypeCSoldier)) {
    Matrix44 yaw;
    Mat4FromYaw(&yaw, heading);
    Matrix44 inverse;
    yaw.Inverse(&inverse);
    Matrix44 relative;
    MatrixMultiply(&relative, &locator, &inverse);
    // Only the rotation is wanted; the position is set separately below. A locator that is turned
    // but not tilted leaves no rotation here.
    relative.m[12] = relative.m[13] = relative.m[14] = 0.0f;
    Quaternion orientation;
    QuaternionFromMatrix(&orientation, &relative);
    character->SetOrientation(orientation);
  }
  // Heading and target are set alike, so the character has no turn left to make.
  character->SetHeading(heading);
  character->SetTargetHeading(heading);
  character->SetPositionAndHeading(Vector3{locator.At(3, 0), locator.At(3, 1), locator.At(3, 2)});
}

void CMountedWeapon::TurnGun() {
  CHuman* character = GunnerCharacter(Gunner());
  // The parent's type is tested because the cast to VornObject below is unchecked.
  if (character == nullptr || gunNode == nullptr || gunNode->Parent() == nullptr ||
      !gunNode->Parent()->IsType(kTypeVornObject))
    return;
  const VornObject* joint = FindNodeInTree(character, CrcStringConst("sld1_ac_gun_joint"));
  if (joint == nullptr) return;
  Matrix44 inverse;
  world.Inverse(&inverse);
  Matrix44 relative;
  MatrixMultiply(&relative, &joint->world, &inverse);
  // The joint is taken relative to the weapon's own matrix, so the weapon's placement on the map
  // does not enter the angle.
  const float yaw = MatrixToEuler(relative).a;
  auto* parent = static_cast<VornObject*>(gunNode->Parent());
  Matrix44 turn;
  Mat4FromYaw(&turn, yaw);
  // Copies the first three rows only; elements 12 to 15 hold the position and stay as they are.
  for (int i = 0; i < 12; ++i) parent->Local().m[i] = turn.m[i];
  Mat4FromYaw(&turn, -yaw);
  // Starting from the rest pose keeps turns from adding up: a yaw of 0.5 in two successive frames
  // gives the same matrix both times. Its position is cleared so that only rotation is multiplied.
  Matrix44 gun = gunRest;
  for (int i = 12; i < 16; ++i) gun.m[i] = (i == 15) ? 1.0f : 0.0f;
  Matrix44 turned;
  MatrixMultiply(&turned, &turn, &gun);
  for (int i = 0; i < 12; ++i) gunNode->Local().m[i] = turned.m[i];
  // Runs after both local matrices are written, so the world matrices are built from the finished
  // pair.
  parent->UpdateWorldMatrix(true);
}
