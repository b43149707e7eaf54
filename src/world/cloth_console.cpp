// Debug-console commands of the level's cloth flags and breakable windows.
//
//   Cloth.Flags      prints each flag: name, kind, size, pins, springs, its
//                    master, the steps simulated and the drawn position of
//                    its free corner (row 0, last column), and the wind
//   Windows.List     prints each placed window: name, whole panes, hit
//                    points and ground height, and the live shatter effects
#include "core/debug/console.h"
#include "world/cloth_flag.h"
#include "world/cloth_flag_manager.h"
#include "world/glass_shatter.h"
#include "world/placed_object_kinds.h"
#include "world/world_services.h"

namespace {

void ListFlags(CConsole& console, uint32_t) {
  const CFlagManager& manager = CFlagManager::Get();
  const Vector3& wind = manager.Wind();
  console.Print("cloth: %d flags, wind %.3f %.3f %.3f, gusts %.4f %.4f", static_cast<int>(manager.Flags().size()),
                wind.x, wind.y, wind.z, manager.LateralGust(), manager.VerticalGust());
  for (CClothFlag* flag : manager.Flags()) {
    const CClothParticle& corner = flag->Particle(0, flag->Columns() - 1);
    console.Print("flag %08X kind %d %dx%d pins %d springs %d master %08X mirrors %u steps %u corner %.3f %.3f %.3f",
                  flag->NameHash(), flag->Kind(), flag->Columns(), flag->Rows(), flag->PinCount(),
                  flag->SpringCount(), flag->Master() != nullptr ? flag->Master()->NameHash() : 0u,
                  flag->MirrorCount(), flag->SimulatedSteps(), corner.drawn.x, corner.drawn.y, corner.drawn.z);
  }
}

void ListWindows(CConsole& console, uint32_t) {
  int count = 0;
  CWorldRegistry::Get().ForEachLevelObject([&](CGameObject* object) {
    if (object == nullptr || !object->IsType(kTypeCWindows)) return;
    const auto* window = static_cast<const CWindows*>(object);
    ++count;
    console.Print("window %08X: %d whole panes, hit points %d of %d, ground %.2f, node flags %X", window->NameHash(),
                  static_cast<int>(window->Panes().size()), window->HitPoints(), window->MaxHitPoints(),
                  window->GroundHeight(), window->flags);
    for (const CWindows::WindowPane& pane : window->Panes())
      console.Print("pane %08X: node flags %X, box %.2f %.2f %.2f .. %.2f %.2f %.2f", pane.pane->NameHash(),
                    pane.pane->flags, pane.box_min.x, pane.box_min.y, pane.box_min.z, pane.box_max.x, pane.box_max.y,
                    pane.box_max.z);
  });
  console.Print("windows: %d, shatter effects %d", count, CGlassShatter::LiveCount());
}

const bool g_cloth_commands_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Cloth.Flags", "prints the level's cloth flags: Cloth.Flags", console, &ListFlags);
  CConsole::RegisterCommand("Windows.List", "prints the level's breakable windows: Windows.List", console,
                            &ListWindows);
  return true;
}();

}  // namespace
