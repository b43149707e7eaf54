// Debug-console commands that switch the view between the cameras the
// player's units use.
//
//   Camera.Fly UNIT     flies the view from the camera shown to the soldier
//                       camera on that unit's soldier
//   Camera.Shoulder     shows the shoulder camera over the controlled
//                       soldier's shoulder, or back to the soldier camera
//   Camera.Precision    enters the precision state (its camera shows through
//   [off]               slot 1) and prints the precision view; "off" leaves
//                       the state
#include <string>

#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/console.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_state_machine.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

void FlyToUnit(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Camera.Fly UNIT");
    return;
  }
  CCore* core = CSpawnManager::Get().FindCore(ConsoleNameHash(name));
  CHuman* soldier = core != nullptr ? core->GetHuman() : nullptr;
  if (soldier == nullptr) {
    console.Print("Camera.Fly: no unit named %s with a soldier", name.c_str());
    return;
  }
  // The soldier camera takes the soldier and the view flies to it from the
  // view shown (unless the change reads better as a cut).
  CCameraSystem& system = CCameraSystem::Get();
  CFixedCamera snapshot;
  snapshot.CopyState(system.Shown());
  system.soldier.SetSoldier(soldier, true);
  system.soldier.SetHeading(CameraObjectHeading(soldier) + kCameraQuarterTurn);
  const CameraTuning& t = g_CameraTuning;
  const int32_t mode =
      CFlyToCamera::ClassifyTransition(snapshot.world, system.soldier.world, t.transition_near_distance,
                                       t.transition_mid_distance, t.transition_far_distance);
  system.SetSlot(CCameraSystem::kSoldier, 0);
  system.fly_to.Start(&system.soldier, snapshot, CameraObjectId(soldier), 2, mode);
  console.Print("camera: flying to %s, fly-to state %d, controller %d shown", name.c_str(), system.fly_to.state,
                system.ActiveController());
}

void ToggleShoulder(CConsole& console, uint32_t) {
  CCameraSystem& system = CCameraSystem::Get();
  if (system.slots[0] == CCameraSystem::kShoulder) {
    system.soldier.SetHeading(HeadingOf(system.shoulder.world));
    system.shoulder.Deactivate();
    system.SetSlot(CCameraSystem::kSoldier, 0);
    console.Print("camera: the soldier camera again");
    return;
  }
  if (system.fly_to.IsRunning()) system.fly_to.Stop();
  system.shoulder.Activate(MatrixRow(system.Shown().world, 0));
  if (!system.shoulder.IsActive()) {
    console.Print("Camera.Shoulder: no controlled soldier with a thorax node");
    return;
  }
  system.SetSlot(CCameraSystem::kShoulder, 0);
  const Vector3 eye = system.shoulder.Eye();
  console.Print("camera: the shoulder camera at (%.2f, %.2f, %.2f)", static_cast<double>(eye.x),
                static_cast<double>(eye.y), static_cast<double>(eye.z));
}

void PrintPrecision(CConsole& console) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  CCameraSystem& system = CCameraSystem::Get();
  const CPrecisionCamera& precision = system.precision;
  const Vector3 eye = precision.Eye();
  const Vector3 shown = system.Shown().Eye();
  console.Print(
      "camera: %s, precision camera %s in slot 1 (controller %d), shown controller %d, zoom %.2f, eye (%.2f, "
      "%.2f, %.2f), shown eye (%.2f, %.2f, %.2f)",
      machine.Current()->Name(), precision.IsActive() ? "active" : "off", system.slots[1],
      system.ActiveController(), static_cast<double>(system.Shown().zoom), static_cast<double>(eye.x),
      static_cast<double>(eye.y), static_cast<double>(eye.z), static_cast<double>(shown.x),
      static_cast<double>(shown.y), static_cast<double>(shown.z));
}

void SwitchPrecision(CConsole& console, uint32_t) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  const bool in_precision = machine.Current() == &machine.precision;
  std::string word;
  if (console.GetArgCount() >= 2 && console.GetArgString(1, word) && word == "off") {
    if (in_precision) machine.SetInactive();
    console.Print("camera: precision left");
    return;
  }
  if (!in_precision) machine.SetState(&machine.precision, false);
  PrintPrecision(console);
}

const bool g_view_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Camera.Fly", "flies the view to a unit's soldier: Camera.Fly UNIT", console,
                            &FlyToUnit);
  CConsole::RegisterCommand("Camera.Shoulder", "switches the shoulder camera on or off", console,
                            &ToggleShoulder);
  CConsole::RegisterCommand("Camera.Precision", "enters the precision view and prints it: Camera.Precision [off]", console,
                            &SwitchPrecision);
  return true;
}();

}  // namespace
