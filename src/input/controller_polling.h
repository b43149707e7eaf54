#pragma once
// The lowest layer of controller input: the four controller ports opened and
// closed as controllers come and go, the mask of connected controllers, one
// poll a frame that reads each open controller into its device record,
// rumble requests, and the rule tables that convert between digital and
// analog inputs inside a record.
//
// The poll writes record n for port n: digital 0 to 7 are bits 0 to 7 of
// the controller's button word (kDigitalDown or 0), analog 0 to 7 its eight
// analog button bytes (0 to 255) and analog 8 to 11 its four stick axes.
#include <cstdint>

#include "input/input_device_record.h"
#include "platform/controller/controller_devices.h"

// One controller port.
struct ControllerPortRecord {
  platform::GamepadCapabilities capabilities;
  // The last rumble request sent: its status and the two motor speeds.
  struct Feedback {
    uint32_t status = platform::kFeedbackDone;
    uint16_t left = 0;
    uint16_t right = 0;
  } feedback;
  uint16_t requested_left = 0;
  uint16_t requested_right = 0;
  platform::ControllerHandle handle = 0;  // 0 while the port is closed
  uint8_t opened_this_poll = 0;
};

inline constexpr uint32_t kDefaultRepeatDelayMs = 250;
inline constexpr uint32_t kDefaultRepeatIntervalMs = 125;
// Indices of SetRepeatTiming and GetRepeatTiming.
inline constexpr uint32_t kRepeatDelay = 0;
inline constexpr uint32_t kRepeatInterval = 1;

// Starts the controller library and the input: false when input already
// started or the ports were already set up (the masks are cleared first);
// otherwise the ports are cleared and marked set up, and polling and input
// are on.
bool StartControllerInput();
// When input runs: closes every open port, clears the masks, stops input.
void StopControllerInput();
// Clears the four port records once (false when already done) / closes
// every open port and marks the ports not set up.
bool InitControllerPorts();
void CloseControllerPorts();

// The poll of every port (see the file comment). `devices` holds at least
// the four controller records. Answers the mask of the ports whose record
// was written.
uint32_t PollControllers(InputDeviceRecord* const* devices);
uint32_t PollControllersIfEnabled(InputDeviceRecord* const* devices);
void SetControllerPollingEnabled(bool enabled);
bool ControllerPollingEnabled();
bool ControllerInputStarted();

// Rumble of an open port: the first speed is the left motor's (0 when
// `count` is 0), the second the right motor's (0 when `count` is below 2).
// The next poll sends them, unless the last request is still pending.
void SetControllerRumble(uint32_t port, uint32_t count, const uint16_t* speeds);

// Runs every record's threshold rules, then its value rules. `count`
// records of `devices`; null entries are skipped.
void UpdateInputMaps(InputDeviceRecord* const* devices, uint32_t count);
void UpdateDeviceRules(InputDeviceRecord& record);
// Every digital state of the record to 0.
void ClearDigitalStates(InputDeviceRecord& record);

// Bit n set while port n has an open controller.
uint32_t ConnectedControllersMask();
// Ports the player has taken into use.
uint32_t UsedPortsMask();
void AddUsedPort(uint32_t port);
// No port in use.
void ClearUsedPorts();
void ResetDeviceMasks();

// The repeat delay (index 0) and interval (index 1) in milliseconds.
uint32_t GetRepeatTiming(uint32_t index);
void SetRepeatTiming(uint32_t index, uint32_t milliseconds);
// 250 and 125.
void ResetRepeatTiming();

// The port's record (port 0 to 3; anything else reads port 0's).
const ControllerPortRecord& ControllerPort(uint32_t port);
