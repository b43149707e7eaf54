// Reads arbitrary bytes as the records of the static post and the movement
// behaviours: the first byte picks the kind, the rest is the record after
// its header. The level holds a unit with an NPC script, a path and a named
// point, so the records that name them man the post or walk the path; the
// level then steps, and its end frees it all.
#include <cstdint>
#include <iterator>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "post_level_input.h"
#include "script_level_input.h"

namespace {

constexpr const char* kPostRecordsHeaders[] = {"[CStaticDescriptor]", "[CMoveAlongPathDescriptor]", "[CMoveAndFireDescriptor]",
                                    "[CMoveToPointDescriptor]", "[CTeleportDescriptor]"};

void AddLevelPlaces(CScriptManager& manager) {
  AddFuzzPath(manager, CrcStringConst("lane"), 3);
  AddFuzzPath(manager, CrcStringConst("empty"), 0);
  Matrix44 matrix{};
  matrix.m[0] = 1.0f;
  matrix.m[12] = 7.0f;
  manager.AddNamedPoint(matrix, CrcStringConst("spot"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  CAIActionManager::Get().ResetForLevel();
  AddLevelPlaces(manager);
  {
    FuzzGunner gunner;
    std::string record = kPostRecordsHeaders[data[0] % std::size(kPostRecordsHeaders)];
    record.push_back('\0');
    record.append(reinterpret_cast<const char*>(data + 1), size - 1);
    manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
    manager.RestartDisabledScripts();
    for (int i = 0; i < 8; ++i) manager.Update(0.5f);

    CAIActionManager::Get().Teardown();
  }
  CAIActionManager::Get().ResetForLevel();
  return 0;
}
