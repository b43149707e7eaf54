#pragma once
// The active controller: the port the player chose (START on the start
// screen, the online sign-in, the attract movie), whose bindings of device
// slot 10 drive the game and whose motors rumble.
#include <cstdint>

struct ControllerPortSelection {
  uint32_t port = 0;
  uint8_t flags = 0;  // bit 0: a port is active
  static constexpr uint8_t kActive = 0x1;
};

// The one selection of the run.
ControllerPortSelection& ActiveControllerSelection();

// A port of 0 to 3 becomes the active one: device slot 10 points at its
// record and the ports in use become that port alone. A port of 4 or more
// changes nothing.
void SetActiveControllerPort(ControllerPortSelection& selection, uint32_t port);
// No port active: the ports in use emptied, slot 10 cleared.
void ClearActiveControllerPort(ControllerPortSelection& selection);
// True when a port is active and no controller is open in it.
bool IsActiveControllerMissing(const ControllerPortSelection& selection);

// The run's selection by port number: -1 while none is chosen; a negative
// port or one past the last clears the choice.
int ChosenControllerPort();
void SetActiveControllerPort(int port);
void ClearActiveControllerPort();
