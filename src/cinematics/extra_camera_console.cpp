// Debug-console commands of the replay, prop and debug chase cameras.
//
//   Camera.Replay [fly]    toggles the replay camera at the view shown;
//                          "fly" also hands it the fly control (the pad's
//                          sticks move and turn it) or takes it back
//   Camera.Prop            starts the prop camera at the view shown: it
//                          falls with its prop, and its lens cracks
//   Camera.Chase [NAME]    toggles the debug chase camera, chasing the
//                          object of that name (none: it spins in place)
//   camera.propcracks      whether the prop camera's lens cracks (switch)
//   camera.propdrops       whether drops run over its lens (switch)
#include <string>

#include "cinematics/camera_system.h"
#include "core/debug/console.h"
#include "core/serial/serializable.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"

namespace {

void ToggleReplay(CConsole& console, uint32_t) {
  std::string mode;
  const bool fly = console.GetArgCount() >= 2 && console.GetArgString(1, mode) && mode == "fly";
  CReplayCamera& replay = CCameraSystem::Get().replay;
  const bool on = ToggleReplayCamera();
  const Vector3 eye = replay.Eye();
  if (on) {
    if (fly) replay.StartFly();
    console.Print("camera: replay view at (%.2f, %.2f, %.2f)%s", static_cast<double>(eye.x),
                  static_cast<double>(eye.y), static_cast<double>(eye.z), fly ? ", flown by the pad" : "");
    return;
  }
  console.Print("camera: replay view off");
}

void StartProp(CConsole& console, uint32_t) {
  CCameraSystem& cameras = CCameraSystem::Get();
  const Matrix44 view = cameras.Shown().world;
  cameras.SetSlot(CCameraSystem::kProp, 3);
  cameras.SelectActiveCamera();
  cameras.prop.Activate(view);
  console.Print("camera: prop camera falling from (%.2f, %.2f, %.2f)", static_cast<double>(view.m[12]),
                static_cast<double>(view.m[13]), static_cast<double>(view.m[14]));
}

void ToggleChase(CConsole& console, uint32_t) {
  CCameraSystem& cameras = CCameraSystem::Get();
  if (cameras.debug_chase.on != 0) {
    DisableDebugChaseCamera();
    console.Print("camera: debug chase off");
    return;
  }
  const CGameObject* chased = nullptr;
  std::string name;
  if (console.GetArgCount() >= 2 && console.GetArgString(1, name)) {
    const uint32_t hash = ConsoleNameHash(name);
    for (CSerializable* o = CSerializable::FirstObject(); o != nullptr && chased == nullptr;
         o = CSerializable::NextObject(o)) {
      auto* object = dynamic_cast<CGameObject*>(o);
      if (object != nullptr && object->NameHash() == hash && CameraObjectId(object) != 0) chased = object;
    }
    if (chased == nullptr) {
      console.Print("no game object named %s to chase", name.c_str());
      return;
    }
  }
  EnableDebugChaseCamera(chased);
  console.Print("camera: debug chase on%s%s", chased != nullptr ? ", chasing " : " (spin)",
                chased != nullptr ? name.c_str() : "");
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Camera.Replay", "toggles the replay camera at the view shown", console, &ToggleReplay);
  CConsole::RegisterCommand("Camera.Prop", "starts the prop camera at the view shown", console, &StartProp);
  CConsole::RegisterCommand("Camera.Chase", "toggles the debug chase camera: Camera.Chase [NAME]", console,
                            &ToggleChase);
  CConsole::RegisterBool("camera.propcracks", "the prop camera's lens cracks", console,
                         &CPropCamera::cracks_on_activate);
  CConsole::RegisterBool("camera.propdrops", "drops run over the prop camera's lens", console,
                         &CPropCamera::drops_on_activate);
  return true;
}();

}  // namespace
