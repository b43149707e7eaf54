/*
 * Keeps one process-wide choice of controller port and passes it on to the input system and the
 * set of used ports. The versions taking a plain port number work on that choice through the
 * versions taking a selection. Choosing a port first clears the previous one.
 */
#include "input/active_controller_port.h"

#include "core/debug/log.h"
#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "platform/controller/controller_devices.h"

ControllerPortSelection& ActiveControllerSelection() {
  static ControllerPortSelection selection;
  return selection;
}

void SetActiveControllerPort(ControllerPortSelection& selection, uint32_t port) {
  if (port >= platform::kControllerPorts) return;
  // Clearing comes first because it empties the used ports and resets the selection; done later,
  // it would wipe the new choice.
  ClearActiveControllerPort(selection);
  selection.flags |= ControllerPortSelection::kActive;
  selection.port = port;
  CInputSystem::Get().SetActiveControllerSlot(static_cast<int>(port));
  AddUsedPort(port);
  LOG_DEBUG(logcat::kInput, "controller port %u is the active one (ports in use 0x%X)", port, UsedPortsMask());
}

void ClearActiveControllerPort(ControllerPortSelection& selection) {
  if (UsedPortsMask() != 0) ClearUsedPorts();
  CInputSystem::Get().SetActiveControllerSlot(-1);
  selection.port = 0;
  selection.flags = static_cast<uint8_t>(selection.flags & ~ControllerPortSelection::kActive);
}

bool IsActiveControllerMissing(const ControllerPortSelection& selection) {
  // The flag is tested first because a cleared selection also holds port 0. For port 2 the bit is
  // 0x4, so a connected mask of 0x3 means missing.
  return (selection.flags & ControllerPortSelection::kActive) != 0 &&
         (ConnectedControllersMask() & (1u << selection.port)) == 0;
}

int ChosenControllerPort() {
  const ControllerPortSelection& selection = ActiveControllerSelection();
  return (selection.flags & ControllerPortSelection::kActive) != 0 ? static_cast<int>(selection.port) : -1;
}

void SetActiveControllerPort(int port) {
  // Unlike the selection version, which ignores a bad port, this one clears the choice.
  if (port < 0 || port >= static_cast<int>(platform::kControllerPorts)) {
    ClearActiveControllerPort(ActiveControllerSelection());
    return;
  }
  SetActiveControllerPort(ActiveControllerSelection(), static_cast<uint32_t>(port));
}

void ClearActiveControllerPort() { ClearActiveControllerPort(ActiveControllerSelection()); }
