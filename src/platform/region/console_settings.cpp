/*
 * Hands out the console settings through one shared slot, built on first use around a fixed
 * backend of North America and English.
 */
#include "platform/region/console_settings.h"

#include "platform/service_slot.h"

namespace platform {
namespace {
ServiceSlot<IConsoleSettings>& Slot() {
  static FixedConsoleSettings defaults;
  static ServiceSlot<IConsoleSettings> slot(&defaults);
  return slot;
}
}  // namespace

IConsoleSettings& ConsoleSettings() { return Slot().Get(); }
IConsoleSettings* SetConsoleSettings(IConsoleSettings* backend) { return Slot().Set(backend); }

}  // namespace platform
