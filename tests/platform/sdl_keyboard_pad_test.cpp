// The keyboard is a pad whether or not a window exists: a map with bindings
// puts it in the first free port at the first poll, where without a window
// (no key reaches it) it reads as a pad that nobody touches; a map without
// bindings is no pad.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controller/keyboard_map.h"
#include "platform/controller/sdl_controller_devices.h"

namespace {

TEST(SdlKeyboardPad, AMapWithBindingsIsAnUntouchedPadInTheFirstPortWithoutAWindow) {
  struct Case {
    const char* map;
    uint32_t inserted;
  };
  const Case cases[] = {{"Return = ACTION\nUp = DPAD_UP\n", 0x1u}, {"# nothing bound\n", 0x0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    platform::KeyboardMap keys;
    std::vector<std::string> messages;
    platform::ParseKeyboardMap(c.map, "keys.ini", &keys, &messages);
    platform::SdlControllerDevices pads{keys};
    ASSERT_TRUE(pads.Start());
    uint32_t in = 0, out = 0;
    pads.GetDeviceChanges(&in, &out);
    EXPECT_EQ(in & 0x1u, c.inserted);
    EXPECT_EQ(out, 0u);
    if (c.inserted == 0) {
      EXPECT_EQ(pads.KeyboardPort(), -1);
      pads.Stop();
      continue;
    }
    ASSERT_EQ(pads.KeyboardPort(), 0);
    const platform::ControllerHandle handle = pads.Open(0, nullptr);
    ASSERT_NE(handle, 0u);
    platform::GamepadState state;
    state.buttons = 0xFFFF;
    ASSERT_TRUE(pads.GetState(handle, &state));
    EXPECT_EQ(state.buttons, 0u);
    for (uint8_t pressure : state.analog_buttons) EXPECT_EQ(pressure, 0);
    // Later polls keep it in its port.
    pads.GetDeviceChanges(&in, &out);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 0u);
    pads.Close(handle);
    pads.Stop();
  }
}

}  // namespace
