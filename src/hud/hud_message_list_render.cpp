// The tickers' draw: the lines on their way across the screen.
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "hud/hud_message_list.h"

void CHUDMessageList::Render() {
  TraceCall("CHUDMessageList::Render");
  NoteStandIn("CHUDMessageList::Render");
}
