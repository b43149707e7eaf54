// Console commands of the HUD's tickers and framed text boxes:
// "HUD.Message TEXT" posts a line on the message ticker, "HUD.InfoText KEY"
// opens the info box on a text key's text ("HUD.InfoText" alone closes it).
#include <string>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "hud/hud_message_list.h"
#include "hud/hud_text_frame.h"

namespace {

// Joins the arguments from index 1 up to the first missing one, with a space before each but the
// first, so unquoted words still make one line.
void PostTickerMessage(CConsole& console, uint32_t) {
  std::string text, word;
  for (int i = 1; console.GetArgString(i, word); ++i) text += (i > 1 ? " " : "") + word;
  if (text.empty()) {
    console.Print("usage: HUD.Message TEXT");
    return;
  }
  // Sized as a ticker node's text, so the buffer holds as much as Post can keep.
  char16_t wide[HUDMessageNode::kTextCapacity];
  NarrowToWide(wide, HUDMessageNode::kTextCapacity, text.c_str());
  CHUDMessageList& ticker = MessageTicker();
  PostHUDTextMessage(ticker, wide);
  LOG_INFO("hud", "HUD: message \"%s\" posted, %u on the ticker", text.c_str(), ticker.Count());
}

// Without a key it asks the box to close. A key that has no text only prints a message and leaves
// the box as it is.
void OpenInfoText(CConsole& console, uint32_t) {
  std::string key;
  CHUDTextFrame& frame = CHUDTextFrame::Get();
  if (!console.GetArgString(1, key)) {
    frame.CloseInfo();
    console.Print("HUD: info box closing");
    return;
  }
  const char16_t* text = GetLocalizedText(CrcString(0, key.c_str()));
  if (text == nullptr) {
    console.Print("HUD: no text under %s", key.c_str());
    return;
  }
  frame.second_line_empty = 1;
  frame.SetInfoText(text);
  LOG_INFO("hud", "HUD: info box opening on %s (state %d)", key.c_str(), frame.info_state);
}

// The lambda runs during static initialisation and registers both commands without a call from
// elsewhere; the bool exists only to make it run. CConsole::Get must therefore work that early.
const bool g_message_commands = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("HUD.Message", "posts a line on the message ticker: HUD.Message TEXT", console,
                            &PostTickerMessage);
  CConsole::RegisterCommand("HUD.InfoText", "opens the info box on a text key: HUD.InfoText KEY", console,
                            &OpenInfoText);
  return true;
}();

}  // namespace
