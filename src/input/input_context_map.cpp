// Switching a context's input map while it runs.
#include "app/game_setup.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_context_stack.h"
#include "input/input_map_table.h"
#include "shell/menu_flow.h"

namespace {

// A missing setup or menu object refuses nothing: its test is skipped.
bool ContextMayBeRepushed() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup != nullptr && setup->TestModeFlag()) return false;
  const CMenuSounds* menus = CMenuSounds::Get();
  return menus == nullptr || menus->input_grabbed == 0;
}

}  // namespace

bool CInputContext::SetInputMap(uint32_t map_hash) {
  InputMap* map = CInputMapTable::Find(map_hash);
  if (map == input_map_) return false;
  CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  const bool repush = stack.Contains(this) && ContextMayBeRepushed();
  // Taken off before the bind and pushed after it, so a deactivation runs with the old map and the
  // activation with the new one. Push also lifts a context from lower down to the top.
  if (repush) stack.Remove(this);
  BindInputMap(map);
  if (repush) stack.Push(this);
  return true;
}
