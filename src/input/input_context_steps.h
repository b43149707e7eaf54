#pragma once
// The steps through which an input context turns the device records into
// events each frame: its keys age, its digital bindings give press, repeat
// and release events with auto-repeat, its analog bindings one analog event
// each, and its post callback runs last.
//
// A key record is the context's digital tag state of the binding's tag; its
// flags are kTagDown (down), kTagWasDown (was down), kTagPressed (down now)
// and kTagWaitForRelease (suppressed: presses are not seen until the input
// has been up).
#include <cstdint>

#include "input/input_context.h"
#include "input/input_device_record.h"

// Slots of a device table: 0 to 9 the device records, 10 the active
// controller.
inline constexpr uint32_t kInputDeviceSlots = 11;

// For every key record: was down = down, down = 0, down now = 0; the
// suppressed bit stays.
void BeginInputContextFrame(CInputContext* context);
// The digital bindings of the context's maps against the device records
// (kInputDeviceSlots entries, null for a slot without one).
void UpdateInputContextKeys(CInputContext* context, InputDeviceRecord* const* devices, uint32_t elapsed_ms);
// One key's event: press, release, or a repeat once the key's timer runs
// out (the repeat timing of controller_polling.h).
void FireKeyEvent(CInputContext* context, DigitalTagState& key, uint16_t key_index, uint32_t input_index,
                  uint32_t port, uint32_t elapsed_ms);
// The analog bindings: each copies its device value into its axis record
// and sends one analog event.
void DispatchInputContextAnalog(CInputContext* context, InputDeviceRecord* const* devices);
void FireAnalogEvent(CInputContext* context, uint32_t analog_index, uint32_t port, uint16_t axis_slot);
// The context's frame callback, when it is enabled and has one.
void RunInputContextPostCallback(CInputContext* context, uint32_t elapsed_ms);
