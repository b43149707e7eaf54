// Debug-console commands of the cameras.
//
//   camera                          prints the active slot, the controller
//                                   shown, its eye, yaw and pitch
//   Camera.Follow NAME              the follow camera follows the live game
//                                   object of that name
//   Camera.Fixed X Y Z YAW PITCH    places the second fixed camera (yaw and
//                                   pitch in degrees) and blends to it
//   Camera.Shake AMOUNT             raises the camera shake
#include <cmath>
#include <string>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_shake.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/console.h"
#include "core/serial/serializable.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"

namespace {

// Indexed by controller number, so the order must follow the numbering in CCameraSystem. A name
// missing at the end would leave a null pointer for the %s in PrintCamera.
const char* const kControllerNames[CCameraSystem::kControllers] = {
    "fixed", "soldier", "shoulder", "precision",   "follow",  "fly-to", "blend",
    "bone",  "replay",  "replay 2", "debug chase", "fixed 2", "prop"};

void PrintCamera(CConsole& console, uint32_t) {
  CCameraSystem& system = CCameraSystem::Get();
  const int32_t shown = system.ActiveController();
  const Matrix44& m = system.Shown().world;
  float yaw = 0.0f, pitch = 0.0f;
  // Row 0 is the forward direction. The angles come out in radians while Camera.Fixed takes
  // degrees, so a printed yaw of 1.571 is entered there as 90.
  YawPitchOfVector(MatrixRow(m, 0), &yaw, &pitch);
  console.Print("camera: slot %d, controller %d (%s), eye (%.2f, %.2f, %.2f), yaw %.3f, pitch %.3f",
                system.active_slot, shown, kControllerNames[shown], static_cast<double>(m.m[12]),
                static_cast<double>(m.m[13]), static_cast<double>(m.m[14]), static_cast<double>(yaw),
                static_cast<double>(pitch));
}

// The live game object of the name.
CGameObject* FindNamedObject(uint32_t name_hash) {
  // Walks the whole list of serializable objects; the cast skips those that are not game objects.
  // If several share the name, the first in list order wins.
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    auto* object = dynamic_cast<CGameObject*>(o);
    if (object != nullptr && object->NameHash() == name_hash) return object;
  }
  return nullptr;
}

void FollowObject(CConsole& console, uint32_t) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: Camera.Follow NAME");
    return;
  }
  CGameObject* object = FindNamedObject(ConsoleNameHash(name));
  // An object whose camera id is 0 is refused with the same message as a name that matches
  // nothing.
  if (object == nullptr || CameraObjectId(object) == 0) {
    console.Print("no game object named %s to follow", name.c_str());
    return;
  }
  CCameraSystem::Get().SetTarget(object);
  console.Print("camera: following %s", name.c_str());
}

void PlaceFixedCamera(CConsole& console, uint32_t) {
  float v[5] = {};
  for (int i = 0; i < 5; ++i) {
    // The count includes the command's own name, hence 6 for five values. Nothing is changed until
    // all five have been read, so a bad argument leaves the cameras as they were.
    if (console.GetArgCount() < 6 || !console.GetArgFloat(i + 1, v[i])) {
      console.Print("usage: Camera.Fixed X Y Z YAW PITCH");
      return;
    }
  }
  CCameraSystem& system = CCameraSystem::Get();
  Matrix44 m = system.script_fixed.world;
  // This fills rows 0 to 2 and the next line fills row 3, so nothing of the old matrix remains.
  // Yaw 90 and pitch 0 give a forward of about (0, 0, 1).
  OrientationFromYawPitch(v[3] * kCameraDegree, v[4] * kCameraDegree, &m);
  SetMatrixRow(m, 3, {v[0], v[1], v[2]}, 1.0f);
  system.script_fixed.SetMatrix(m);
  // Shown() must be read before the slots change, while it still answers the view to blend from.
  // If that is the blend camera itself, Start works from its snapshot. With removal off, the blend
  // keeps slot 5 after it has finished.
  system.blend.Start(&system.Shown(), &system.script_fixed, g_CameraTuning.precision_blend_time, false);
  system.SetSlot(CCameraSystem::kScriptFixed, 4);
  system.SetSlot(CCameraSystem::kBlend, 5);
  console.Print("camera: blending to the fixed camera at (%.2f, %.2f, %.2f)", static_cast<double>(v[0]),
                static_cast<double>(v[1]), static_cast<double>(v[2]));
}

void ShakeCamera(CConsole& console, uint32_t) {
  float amount = 0.0f;
  // An infinite or NaN amount gets the usage line and does not reach the shake.
  if (console.GetArgCount() < 2 || !console.GetArgFloat(1, amount) || !std::isfinite(amount)) {
    console.Print("usage: Camera.Shake AMOUNT");
    return;
  }
  CCameraShake::Get().Raise(amount);
  // Prints the intensity the shake now holds, not the amount typed.
  console.Print("camera: shake %.3f", static_cast<double>(CCameraShake::Get().intensity));
}

// The constant exists only so that its initialiser registers the commands during static
// initialisation; no other code has to call it.
const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("camera", "prints the camera shown: slot, controller, eye, yaw and pitch",
                            console, &PrintCamera);
  CConsole::RegisterCommand("Camera.Follow", "the follow camera follows an object: Camera.Follow NAME",
                            console, &FollowObject);
  CConsole::RegisterCommand("Camera.Fixed", "blends to a fixed camera: Camera.Fixed X Y Z YAW PITCH", console,
                            &PlaceFixedCamera);
  CConsole::RegisterCommand("Camera.Shake", "shakes the camera: Camera.Shake AMOUNT", console, &ShakeCamera);
  return true;
}();

}  // namespace
