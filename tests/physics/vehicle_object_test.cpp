// The vehicle object without a level: its driven wheels found by either
// style of node name (the "ltwheel"/"rtwheel" names winning, each wheel on
// its own axle and side), the hatch turning four times as fast as a turret,
// the trigger margin, the checksum the consoles compare and the seats and
// turret in its saved share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"

namespace {

// Each test gets a bare vehicle at the origin, with no level and no rig, and hangs beneath it just
// the nodes it needs. The load fault is shared between vehicles, so it is taken before and after
// each test to keep one test's fault out of the next one's checks.
class VehicleObject : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicle_ = new CVehicle;
    Mat4Copy(&vehicle_->Local(), Mat4Identity());
    vehicle_->UpdateWorldMatrix(true);
    TakeVehicleLoadFault();
  }
  void TearDown() override {
    vehicle_->Release();
    TakeVehicleLoadFault();
  }
  // The returned pointer is borrowed: the creating reference is given up here, so the node is good
  // only as long as its parent keeps it.
  VornObject* Add(const char* name, VornObject* parent = nullptr) {
    auto* node = new VornObject(CrcString(0, name));
    node->AttachTo(parent != nullptr ? parent : vehicle_);
    node->Release();  // the vehicle holds it
    Mat4Copy(&node->Local(), Mat4Identity());
    return node;
  }
  // The name of wheel node (axle, side), "" for none.
  std::string WheelName(int axle, int side) const {
    const VornObject* node = vehicle_->WheelNode(axle, side);
    if (node == nullptr) return "";
    // A node keeps only the hash of its name, so the name is found by hashing the candidates. A
    // node that matches none gives "?", which keeps a wrong find apart from no find.
    for (const char* name : {"ltwheel0", "rtwheel0", "ltwheel1", "rtwheel1", "wheel_fl", "wheel_fr", "wheel_rl",
                             "wheel_rr"})
      if (node->NameHash() == CrcString(0, name)) return name;
    return "?";
  }

  CVehicle* vehicle_ = nullptr;
};

TEST_F(VehicleObject, DrivenWheelsAreFoundByEitherStyleOfNameEachOnItsOwnAxleAndSide) {
  struct Case {
    const char* what;
    std::vector<const char*> nodes;
    // Wheel i sits on axle i / 2 and side i % 2, so i = 2 is axle 1, side 0: the rear left.
    const char* wheels[4];  // front left, front right, rear left, rear right
  } cases[] = {
      {"the axle-and-side names",
       {"ltwheel0", "rtwheel0", "ltwheel1", "rtwheel1"},
       {"ltwheel0", "rtwheel0", "ltwheel1", "rtwheel1"}},
      {"the corner names", {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}, {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}},
      {"both: the axle-and-side names win",
       {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr", "ltwheel0", "rtwheel0", "ltwheel1", "rtwheel1"},
       {"ltwheel0", "rtwheel0", "ltwheel1", "rtwheel1"}},
      {"a missing front right leaves the others on their own wheels",
       {"ltwheel0", "ltwheel1", "rtwheel1"},
       {"ltwheel0", "", "ltwheel1", "rtwheel1"}},
      {"a missing name of one style falls back to the other for that wheel",
       {"ltwheel0", "rtwheel0", "wheel_rl", "rtwheel1"},
       {"ltwheel0", "rtwheel0", "wheel_rl", "rtwheel1"}},
      {"no wheels", {}, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh vehicle for each case, or the nodes of the case before would still be found. The
    // pair stays balanced with the framework's own calls: the first TearDown here releases its
    // vehicle, and its last TearDown releases ours.
    TearDown();
    SetUp();
    for (const char* name : c.nodes) Add(name);
    vehicle_->FindWheelNodes();
    int expected = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(WheelName(i / 2, i % 2), c.wheels[i]) << "wheel " << i;
      // An empty name stands for a wheel that must not be found, so it is left out of the expected
      // count.
      expected += c.wheels[i][0] != '\0' ? 1 : 0;
    }
    EXPECT_EQ(vehicle_->WheelNodeCount(), expected);
  }
}

// Both cases pass a rate of 1.5. The hatch yaws at 1.5 * 4 = 6, and elevation is a third of the
// yaw rate in either case: 6 / 3 = 2 and 1.5 / 3 = 0.5.
TEST_F(VehicleObject, AHatchTurnsFourTimesAsFastAsTheRecordsRate) {
  struct Case {
    const char* node;
    float yaw_rate, elevation_rate;
    bool turret;
  } cases[] = {
      {"Humvee_Hatch", 6.0f, 2.0f, true},
      {"hatch_cover", 1.5f, 0.5f, false},  // no turret, no hatch: the record's rates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    TearDown();
    SetUp();
    Add(c.node);
    vehicle_->SetUpTurret(1.5f);
    EXPECT_EQ(vehicle_->yaw_rate, c.yaw_rate);
    EXPECT_EQ(vehicle_->elevation_rate, c.elevation_rate);
    EXPECT_EQ(vehicle_->HasTurretNode(), c.turret);
    EXPECT_EQ(vehicle_->TurretWeapon(0), nullptr) << "a hatch carries no turret weapons";
    EXPECT_EQ(vehicle_->TurretWeapon(1), nullptr);
  }
}

TEST_F(VehicleObject, AVehicleWithoutARigHasNoTriggerMargin) {
  EXPECT_FALSE(vehicle_->HasRig());
  // Without a rig the margin is 0, not the constant checked below.
  EXPECT_EQ(vehicle_->GetTriggerMargin(), 0.0f);
  EXPECT_EQ(CVehicle::kTriggerMargin, 2.0f);
}

// Each change is made alone on a new vehicle, so a field the checksum leaves out fails under its
// own name and cannot hide behind another.
TEST_F(VehicleObject, TheChecksumTakesEachTurretValueTheStateAndTheFlagBits) {
  const uint32_t base = vehicle_->GetChecksum();
  EXPECT_EQ(base, 0u) << "a fresh vehicle: everything 0, no turret, no weapons";
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(CVehicle&);
  } cases[] = {
      {"turret yaw", [](CVehicle& v) { v.turret_yaw = 0.5f; }},
      {"target yaw", [](CVehicle& v) { v.target_yaw = -0.25f; }},
      {"gun elevation", [](CVehicle& v) { v.gun_elevation = 0.1f; }},
      {"target elevation", [](CVehicle& v) { v.target_elevation = 0.2f; }},
      {"fire cooldown", [](CVehicle& v) { v.fire_cooldown = 1.0f; }},
      {"yaw rate", [](CVehicle& v) { v.yaw_rate = 1.5f; }},
      {"elevation rate", [](CVehicle& v) { v.elevation_rate = 0.5f; }},
      {"state", [](CVehicle& v) { v.state_word = CVehicle::kStateAbandoned; }},
      {"firing", [](CVehicle& v) { v.vehicle_flags |= CVehicle::kFlagFiring; }},
      {"detected", [](CVehicle& v) { v.vehicle_flags |= CVehicle::kFlagDetected; }},
      {"invulnerable", [](CVehicle& v) { v.vehicle_flags |= CVehicle::kFlagInvulnerable; }},
      {"a turret node", [](CVehicle& v) { v.turret_node = &v; }},
  };
  for (const Case& c : cases) {
    auto* other = new CVehicle;
    c.change(*other);
    EXPECT_NE(other->GetChecksum(), base) << c.what;
    // One case makes the vehicle its own turret node. The pointer is cleared before the release so
    // that nothing can follow it into the object being destroyed.
    other->turret_node = nullptr;
    other->Release();
  }
  // The raw bits: a yaw of 0.5 is its bit pattern.
  vehicle_->turret_yaw = 0.5f;
  // 0.5 has sign 0, exponent field 126 and mantissa 0, which gives 0x3F000000. Every other input
  // is 0 here, so those bits come through unchanged.
  EXPECT_EQ(vehicle_->GetChecksum(), 0x3F000000u);
  // Back to 0, since the checks below compare with the base checksum again.
  vehicle_->turret_yaw = 0.0f;
  // Invulnerable and detected together count as neither.
  vehicle_->vehicle_flags |= CVehicle::kFlagInvulnerable | CVehicle::kFlagDetected;
  // The table above shows that each of the two flags changes the checksum when set alone; only the
  // pair cancels out.
  EXPECT_EQ(vehicle_->GetChecksum(), base);
  // Flags the checksum does not take change nothing.
  vehicle_->vehicle_flags |= CVehicle::kFlagSyncWheels;
  EXPECT_EQ(vehicle_->GetChecksum(), base);
}

TEST_F(VehicleObject, TheSeatsAndTurretReadBackAndAValueThatIsNotFiniteRefusesTheLoad) {
  VornObject* seat1 = Add("Dummy1");
  VornObject* seat3 = Add("Dummy3");
  // One seat shown and one hidden, so their bits differ and a swap or a constant would show.
  seat3->SetHidden(true);
  vehicle_->gun_elevation = 0.125f;
  vehicle_->target_elevation = 0.25f;
  vehicle_->turret_yaw = -1.5f;
  vehicle_->target_yaw = 2.0f;
  vehicle_->fire_cooldown = 0.75f;
  vehicle_->elevation_rate = 0.5f;
  vehicle_->yaw_rate = 1.5f;
  vehicle_->vehicle_flags |= CVehicle::kFlagDetected;
  CBitBuffer stream(64);
  vehicle_->WriteSeatState(stream);
  // Two seat bits, seven values, two flags.
  EXPECT_EQ(stream.GetPosition(), 2u + CVehicle::kSeatStateBits);
  const uint32_t checksum = vehicle_->GetChecksum();
  // Everything written is now overwritten with something else, the seats the other way round and
  // the flags exchanged, so what matches after the read can only have come from the stream.
  vehicle_->gun_elevation = vehicle_->target_elevation = vehicle_->turret_yaw = vehicle_->target_yaw = 0.0f;
  vehicle_->fire_cooldown = vehicle_->elevation_rate = vehicle_->yaw_rate = 0.0f;
  vehicle_->vehicle_flags = CVehicle::kFlagInvulnerable;
  seat3->SetHidden(false);
  seat1->SetHidden(true);
  ASSERT_TRUE(stream.SetPosition(0));
  ASSERT_TRUE(vehicle_->ReadSeatState(stream));
  EXPECT_FALSE(TakeVehicleLoadFault());
  // One comparison covers the seven turret values and the flags. The seats are checked separately
  // below.
  EXPECT_EQ(vehicle_->GetChecksum(), checksum);
  EXPECT_EQ(vehicle_->turret_yaw, -1.5f);
  EXPECT_EQ(vehicle_->fire_cooldown, 0.75f);
  // The read has to clear a flag as well as set one: invulnerable was on before it and must be off
  // after.
  EXPECT_EQ(vehicle_->vehicle_flags & (CVehicle::kFlagDetected | CVehicle::kFlagInvulnerable), CVehicle::kFlagDetected);
  EXPECT_EQ(seat1->flags & VornObject::kFlagHidden, 0u);
  EXPECT_NE(seat3->flags & VornObject::kFlagHidden, 0u);

  struct Bad {
    const char* what;
    // The place among the seven floats in the order they are written: 2 is the turret yaw, 4 the
    // fire cooldown.
    int value_index;  // -1: cut short
    float value;
  } bad[] = {{"a turret yaw that is not a number", 2, std::nanf("")},
             {"an infinite cooldown", 4, INFINITY},
             {"a share cut short", -1, 0.0f}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    CBitBuffer share(64);
    // One bit for each of the two seats added above, ahead of the values.
    share.WriteBool(false);
    share.WriteBool(false);
    const int values = b.value_index < 0 ? 3 : 7;
    // The good values are 1.0, which differs from the vehicle's -1.5 yaw, so a load that stored
    // values before it had checked them all would be caught below.
    for (int i = 0; i < values; ++i) share.WriteFloat(i == b.value_index ? b.value : 1.0f);
    if (b.value_index >= 0) {
      share.WriteBool(false);
      share.WriteBool(false);
    }
    // A second buffer over just the bytes written, rounded up, so the short share really runs out.
    // With 32-bit floats it holds 2 + 3 * 32 = 98 bits, or 13 bytes, too few for a fourth value.
    CBitBuffer reading(share.Data(), (share.GetPosition() + 7) / 8, false);
    EXPECT_FALSE(vehicle_->ReadSeatState(reading));
    // Taken in every round, so each bad share has to raise the fault itself.
    EXPECT_TRUE(TakeVehicleLoadFault());
    EXPECT_EQ(vehicle_->turret_yaw, -1.5f) << "nothing changed";
  }
}

}  // namespace
