// The range's truck destroyed from the console (Object.Damage) with a crew:
// its gunner, manning the gun it carries, is thrown out of the wreck (downed
// on the player's side, whose soldiers die slowly; dead on the other), a
// soldier riding it dies with it, and one lying downed under it dies too; a
// second destruction does nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/ai_soldier.h"
#include "app/level/sample_level_log_test.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "platform/physics/kit_math.h"
#include "world/mounted_weapon.h"
#include "world/world_services.h"

namespace {

class VehicleDestructionSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CVehicle* Truck() {
    return dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(CrcStringConst("truck")));
  }
  static CSoldier* Unit(const char* name) {
    for (CHuman* character : CWorldRegistry::Get().characters)
      if (character->NameHash() == CrcString(0, name)) return dynamic_cast<CSoldier*>(character);
    return nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
  }
};

TEST_F(VehicleDestructionSampleLevelTest, TheWreckThrowsOutItsGunnerAndKillsItsRiderAndTheDownedUnderIt) {
  struct Case {
    const char* gunner;
    bool downed;  // the player's side dies slowly
  } cases[] = {{"soldier_a", true}, {"enemy_yard", false}};
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gunner);
    EnterGame("range");
    CVehicle* truck = Truck();
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->HasRig());
    Frames(30);
    CSoldier* gunner = Unit(c.gunner);
    CSoldier* rider = Unit("soldier_c");
    CSoldier* under = Unit("soldier_b");
    ASSERT_TRUE(gunner != nullptr && rider != nullptr && under != nullptr);
    // The gunner boards and mans the gun the truck carries; another rides.
    auto* gun = new CMountedWeapon(0);
    truck->SetMountedWeapon(gun);
    const std::string boarded = Console((std::string("Vehicle.Board truck ") + c.gunner).c_str());
    ASSERT_NE(boarded.find("rides vehicle"), std::string::npos) << boarded;
    gunner->ManMountedWeapon(false);
    ASSERT_NE(gun->Gunner(), nullptr);
    ASSERT_NE(Console("Vehicle.Board truck soldier_c").find("rides vehicle"), std::string::npos);
    // One lies downed where he stood, and the truck is put over him.
    Console("Char.Wound 2 soldier_b");
    Frames(10);
    ASSERT_TRUE(under->AISoldierOfUnit()->IsDown());
    const std::string vehicle = "vehicle " + Hex(CrcStringConst("truck"));
    const std::string thrown_line = vehicle + ": its gunner " + Hex(gunner->NameHash()) + " is thrown out";
    const std::string rider_line = vehicle + ": its rider " + Hex(rider->NameHash()) + " dies in the wreck";
    const std::string under_line = vehicle + ": the downed " + Hex(under->NameHash()) + " under it dies";
    const size_t before[3] = {Logged(thrown_line), Logged(rider_line), Logged(under_line)};
    const Vector3 lying = under->AISoldierOfUnit()->GetPosition();
    kit::Transform over = truck->Rig().GetChassisTransform();
    over.translation = {lying.x, over.translation.y, lying.z};
    truck->Rig().SetChassisTransform(over);
    const Vector3 seat = gunner->GetPosition();

    // The range's truck is immune: here it has 100 hit points and takes
    // damage of every kind.
    truck->SetHitPoints(100, 100, CGameObject::kVulnerabilityBits);
    const size_t destroyed_before = Logged(vehicle + " destroyed at");
    Console("Object.Damage truck 100");
    Frames(3);
    EXPECT_EQ(truck->state_word, CVehicle::kStateDestroyed);
    EXPECT_EQ(Logged(thrown_line), before[0] + 1) << LogText();
    EXPECT_EQ(Logged(rider_line), before[1] + 1);
    EXPECT_EQ(Logged(under_line), before[2] + 1);
    // Thrown out: off the truck, no longer riding, set down where he sat,
    // downed or dead as his side dies.
    EXPECT_FALSE(truck->HasPassenger(gunner));
    EXPECT_FALSE(gunner->IsAttachedToVehicle());
    EXPECT_EQ(gunner->VehicleNameHash(), 0u);
    EXPECT_NEAR(gunner->GetPosition().x, seat.x, 1.0f);
    EXPECT_NEAR(gunner->GetPosition().z, seat.z, 1.0f);
    CAISoldier* thrown = gunner->AISoldierOfUnit();
    EXPECT_EQ(thrown->IsDead(), !c.downed);
    EXPECT_EQ(thrown->health_state, c.downed ? kHealthDown : kHealthDead);
    EXPECT_TRUE(rider->AISoldierOfUnit()->IsDead());
    EXPECT_TRUE(under->AISoldierOfUnit()->IsDead());
    EXPECT_EQ(truck->PassengerCount(), 0);
    // A second destruction does nothing.
    EXPECT_FALSE(truck->ActivateBody());
    EXPECT_EQ(Logged(vehicle + " destroyed at"), destroyed_before + 1);
    truck->SetMountedWeapon(nullptr);
    gun->Release();
    ReturnToShell();
  }
  Quit();
}

}  // namespace
