#pragma once
// The callbacks through which the gameplay, replay and radial input
// contexts dispatch their events: a digital event runs the fixed handler of
// its tag with the tag state's parameter when the event's flags meet the
// binding's mask, the binding's gate (a registered context gate) allows it
// and the script manager's interface locks do not refuse the tag's action
// (the gameplay context asks them as context 1, the radial one as 2, the
// replay controls never); a press of the pause or reporting tag then asks for its menu. An
// analog event runs the handler of its tag with the axis value scaled to
// -1..1 (the pointer device's by 0.008) when its gate allows it. The
// gameplay context ignores digital events while the HUD blocks input.
#include "input/input_context.h"

void GameplayDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event);
void GameplayAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event);
void ReplayDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event);
void ReplayAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event);
void RadialDigitalInputHandler(CInputContext* context, const InputDigitalEvent& event);
void RadialAnalogInputHandler(CInputContext* context, const InputAnalogEvent& event);

// The tags of the common menus, acted on by every press whatever the gate.
inline constexpr uint16_t kCommonPauseMenuTag = 84;
inline constexpr uint16_t kCommonReportingMenuTag = 85;
