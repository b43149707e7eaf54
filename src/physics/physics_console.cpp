// Debug-console commands of the physics layer.
//
//   Physics.CheckScene [FRAMES]   runs the physics kit's check scene (600
//                                 frames unless given) and prints its hash,
//                                 the same on every machine with this build
#include <cinttypes>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "platform/physics/kit_check_scene.h"

namespace {

void RunCheckSceneCommand(CConsole& console, uint32_t) {
  int frames = kit::kCheckSceneFrames;
  if (console.GetArgCount() > 1 && (!console.GetArgInt(1, frames) || frames < 1 || frames > 100000)) {
    console.Print("Physics.CheckScene: frames must be 1..100000");
    return;
  }
  const kit::CheckSceneResult result = kit::RunCheckScene(frames);
  LOG_INFO("physics", "physics check scene: %d frames, %u bodies, %u events, hash %016" PRIx64, frames,
           result.bodies, result.events, result.hash);
  console.SetEchoToLog(false);
  console.Print("physics check scene: %d frames, hash %016" PRIx64, frames, result.hash);
  console.SetEchoToLog(true);
}

const bool g_registered = [] {
  CConsole::RegisterCommand("Physics.CheckScene", "runs the physics kit's check scene and prints its hash",
                            CConsole::Get(), &RunCheckSceneCommand);
  return true;
}();

}  // namespace
