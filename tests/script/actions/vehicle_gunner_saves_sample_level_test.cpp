// A world snapshot of "range" taken while the technical's gunner mans its
// gun, waiting on his exit trigger, read back into a fresh load of the
// level: in both runs a grenade then lands beside the technical, and the
// resumed run gives the uninterrupted run's synchronisation values and AI
// checksums frame for frame while the gunner bails out, goes through the
// same places bit for bit and sets his gotten-out trigger.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/actions/vehicle_medic_sample_fixture.h"
#include "script/actions/vehicle_gunner.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

constexpr int kTracedFrames = 300;
constexpr int kGrenadeFrame = 5;

struct Place {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool operator==(const Place& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

class VehicleGunnerSavesSampleLevelTest : public VehicleMedicSampleTest {
 protected:
  static Place GunnerPlace() {
    const CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("range_tech_gunner"));
    const CAIActor* soldier = core != nullptr ? core->GetAISoldier() : nullptr;
    if (soldier == nullptr) return {};
    const Vector3 at = soldier->GetPosition();
    return {at.x, at.y, at.z};
  }
  static const CVehicleGunner* Gunner() {
    return dynamic_cast<const CVehicleGunner*>(
        CScriptManager::Get().FindScriptByName(CrcStringConst("range_tech_gunner_seat")));
  }
  // The traced frames, the grenade thrown in the fifth; whether the gunner
  // bailed and was out by the end.
  bool RunWatched(std::vector<SyncTrace>* traces, std::vector<Place>* places) {
    for (int frame = 0; frame < kTracedFrames; ++frame) {
      if (frame == kGrenadeFrame) Console("Weapon.Throw frag -2 1.5 15 -2.5 0 17.5");
      Frame(33);
      traces->push_back({ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum()});
      places->push_back(GunnerPlace());
    }
    bool out = false;
    return Gunner() != nullptr && Gunner()->bails == 1 &&
           CManualTrigger::GetValueByName(CrcStringConst("range_tech_out"), out) && out;
  }
};

TEST_F(VehicleGunnerSavesSampleLevelTest, TheGunnerSavedAtHisGunBailsAfterTheLoadAsHeDidWithoutIt) {
  StartUp();
  EnterGame("range");
  Frame(33);
  ASSERT_NE(Console("Trigger.Set range_tech_go").find("set to true"), std::string::npos);
  // The spawn, the behaviour's second of delay, the walk and the climb.
  for (int frame = 0; frame < 200 && (Gunner() == nullptr || Gunner()->shots == 0); ++frame) Frame(33);
  ASSERT_NE(Gunner(), nullptr);
  ASSERT_EQ(Gunner()->shots, 1u) << LogText();
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  Snapshot manning;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(manning));
  std::vector<SyncTrace> uninterrupted;
  std::vector<Place> went;
  EXPECT_TRUE(RunWatched(&uninterrupted, &went)) << LogText();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(manning, "range"));
  // The loaded gunner waits at the gun as the saved one did.
  ASSERT_NE(Gunner(), nullptr);
  EXPECT_EQ(Gunner()->bails, 0u);
  std::vector<SyncTrace> resumed;
  std::vector<Place> goes;
  EXPECT_TRUE(RunWatched(&resumed, &goes)) << LogText();
  ExpectSameTraces(resumed, uninterrupted);
  for (size_t i = 0; i < went.size(); ++i)
    EXPECT_TRUE(goes[i] == went[i]) << "frame " << i + 1 << ": (" << goes[i].x << ", " << goes[i].y << ", "
                                    << goes[i].z << ") against (" << went[i].x << ", " << went[i].y << ", "
                                    << went[i].z << ")";
  EXPECT_FALSE(went.front() == went.back()) << "the gunner jumped off";
  ReturnToShell();
  Quit();
}

}  // namespace
