// Feeds arbitrary text to the controller script reader, then plays the
// script through the scripted controller for its frames.
#include "platform/controller/controller_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ControllerScript script;
  std::vector<std::string> messages;
  platform::ParseControllerScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt",
                                  &script, &messages);
  platform::ScriptedControllerDevices pads(std::move(script));
  pads.Start();
  platform::ControllerHandle handles[platform::kControllerPorts] = {};
  // Stops when the script has no events left, and after 64 frames at the latest, so a script with
  // far-off events cannot stall the run.
  for (int frame = 0; frame < 64 && pads.EventsLeft() > 0; ++frame) {
    uint32_t insertions = 0, removals = 0;
    pads.GetDeviceChanges(&insertions, &removals);
    for (uint32_t port = 0; port < platform::kControllerPorts; ++port) {
      // Removals come before insertions, so a port with both bits set in one frame closes its old
      // handle and opens a new one. A handle of 0 means the port is closed.
      if ((removals & (1u << port)) && handles[port] != 0) {
        pads.Close(handles[port]);
        handles[port] = 0;
      }
      if ((insertions & (1u << port)) && handles[port] == 0) {
        platform::GamepadCapabilities capabilities;
        handles[port] = pads.Open(port, &capabilities);
      }
      platform::GamepadState state;
      // Feedback goes only to an open port whose state could be read in this frame.
      if (handles[port] != 0 && pads.GetState(handles[port], &state)) pads.SendFeedback(handles[port], 1, 2);
    }
  }
  pads.Stop();
  return 0;
}
