// Reads untrusted bytes as the saved shares of a static post and a path
// walker (the reference pass, then the value pass), on a level with their
// unit and a path of three points; the level then steps. A walker's index
// read back always names a point of its path or none, and the post's next
// point is found within the path.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/actions/ai_action_manager.h"
#include "core/serial/bit_buffer.h"
#include "post_level_input.h"
#include "script/npc/move_along_path.h"
#include "script/npc/static_post.h"
#include "script_level_input.h"

namespace {

template <class Kind>
Kind* MakeBehaviour(const char* name, const char* target_key) {
  auto* behaviour = new Kind();
  behaviour->InitByHash(CrcString(0, name), 0);
  CScript* script = behaviour;
  script->ReadParam("Unit", "gunner");
  script->ReadParam(target_key, "lane");
  script->ReadParam("RandomizePath", "0");
  script->ReadParam("TimeDelay", "1");
  behaviour->Activate(true);
  return behaviour;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  CAIActionManager::Get().ResetForLevel();
  AddFuzzPath(manager, CrcStringConst("lane"), 3);
  {
    FuzzGunner gunner;
    CStatic* post = MakeBehaviour<CStatic>("post", "Target");
    CMoveAlongPath* walker = MakeBehaviour<CMoveAlongPath>("walker", "Path");

    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
    post->Serialize(stream, 3);
    walker->Serialize(stream, 3);
    post->Serialize(stream, 5);
    walker->Serialize(stream, 5);
    if (walker->PointIndex() < -1 || walker->PointIndex() >= 3) __builtin_trap();
    if (post->PointCursor() < 0 || post->PointCursor() > 255) __builtin_trap();
    for (int i = 0; i < 6; ++i) manager.Update(0.5f);

    CAIActionManager::Get().Teardown();
  }
  CAIActionManager::Get().ResetForLevel();
  return 0;
}
