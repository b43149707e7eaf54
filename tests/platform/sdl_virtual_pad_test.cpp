// The SDL2 game-controller backend with an SDL virtual joystick: the pad is
// inserted, read through the program's poll, rumbled and removed.
#include <SDL.h>
#include <gtest/gtest.h>

#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "platform/controller/sdl_controller_devices.h"

namespace {

struct Rumble {
  int calls = 0;
  Uint16 low = 0;
  Uint16 high = 0;
};

// SDL calls this with the descriptor's userdata, here the test's Rumble; returning 0 tells SDL
// that the rumble succeeded.
int RecordRumble(void* user, Uint16 low, Uint16 high) {
  Rumble* rumble = static_cast<Rumble*>(user);
  ++rumble->calls;
  rumble->low = low;
  rumble->high = high;
  return 0;
}

TEST(SdlVirtualPad, InsertedPressedRumbledAndRemoved) {
  platform::SdlControllerDevices pads{platform::KeyboardMap{}};
  platform::IControllerDevices* previous = platform::SetControllerDevices(&pads);
  // Input that is already running is stopped and its ports closed, so that the start below runs on
  // the backend just installed.
  StopControllerInput();
  CloseControllerPorts();
  ASSERT_TRUE(StartControllerInput());
  ASSERT_TRUE(pads.Started()) << SDL_GetError();
  CInputSystem& input = CInputSystem::Get();
  input.Init();
  input.ClearState();

  Rumble rumble;
  SDL_VirtualJoystickDesc desc;
  // Zeroing leaves the callbacks that are not set below null, which SDL treats as not provided.
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  desc.userdata = &rumble;
  desc.Rumble = &RecordRumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();

  PollControllers(input.DeviceTable());
  EXPECT_EQ(ConnectedControllersMask(), 0x1u);

  ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0);
  // A virtual button's new value becomes visible to readers at the next joystick update.
  SDL_JoystickUpdate();
  PollControllers(input.DeviceTable());
  UpdateInputMaps(input.DeviceTable(), CInputSystem::kDeviceRecords);
  EXPECT_EQ(input.Record(0).analog.data[0], 255);  // A's pressure
  EXPECT_EQ(input.Record(0).digital.data[8], kDigitalDown);

  const uint16_t speeds[2] = {1000, 2000};
  SetControllerRumble(0, 2, speeds);
  PollControllers(input.DeviceTable());
  // The count is a lower bound because the speeds may be sent more than once; the last pair
  // received must match, low motor first.
  EXPECT_GE(rumble.calls, 1);
  EXPECT_EQ(rumble.low, 1000);
  EXPECT_EQ(rumble.high, 2000);

  // The test's own handle is closed before the device is detached, and the next poll must then
  // notice the removal.
  SDL_JoystickClose(joystick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  PollControllers(input.DeviceTable());
  EXPECT_EQ(ConnectedControllersMask(), 0x0u);

  // Stop and close while pads is still the installed backend, then restore the previous one before
  // pads goes out of scope.
  StopControllerInput();
  CloseControllerPorts();
  input.ClearState();
  platform::SetControllerDevices(previous);
}

}  // namespace
