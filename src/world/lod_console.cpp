// The distance fade at the console: `Render.Fades` lists the objects of the
// fade list, each with its fade distance, its fade level (255 whole, 0
// gone) and whether the fade has culled it, as the last drawn frame left
// them.
#include <cstdint>

#include "core/debug/console.h"
#include "world/lod_object.h"

namespace {

void PrintFades(CConsole& console, uint32_t) {
  const CList<CLODObject*>& list = CLODObject::FadeList();
  int32_t count = 0;
  for (auto* n = list.Head(); n != nullptr; n = n->next) ++count;
  console.Print("Render.Fades: %d fading objects", count);
  for (auto* n = list.Head(); n != nullptr; n = n->next) {
    const CLODObject* object = n->value;
    if (object == nullptr) continue;
    console.Print("  %08X  distance %3d  level %3d%s%s", object->NameHash(), object->FadeDistance(),
                  object->FadeLevel(), (object->flags & CLODObject::kNodeCulled) != 0 ? "  culled" : "",
                  object->Companion() != nullptr ? "  companion" : "");
  }
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Render.Fades", "lists the fading objects: fade distance, fade level, culled",
                            console, &PrintFades);
  return true;
}();

}  // namespace
