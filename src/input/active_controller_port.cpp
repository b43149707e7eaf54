#include "input/active_controller_port.h"

#include "platform/controller/controller_devices.h"

namespace {
int g_chosen_port = -1;
}

int ChosenControllerPort() { return g_chosen_port; }

void SetActiveControllerPort(int port) {
  g_chosen_port = port >= 0 && port < static_cast<int>(platform::kControllerPorts) ? port : -1;
}

void ClearActiveControllerPort() { g_chosen_port = -1; }
