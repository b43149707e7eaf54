// The debug console command "UI.Walk": every screen of the front end's table
// with the input handler it has and whether "menu.ui" holds its page, so a
// screen left on the least handler or without a page shows at once.
#include <cstdio>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "shell/shell_flow.h"
#include "shell/shell_screens.h"
#include "ui/menu_pages.h"
#include "ui/ui_screen_table.h"

namespace {

// The switch has no default case, so a value that none of the cases names falls out of it and is
// reported as "?".
const char* HandlerName(ShellHandler kind) {
  switch (kind) {
    case ShellHandler::kUnassigned:
      return "unassigned";
    case ShellHandler::kNoInput:
      return "no input";
    case ShellHandler::kConfirm:
      return "confirm";
    case ShellHandler::kYesNo:
      return "yes/no";
    case ShellHandler::kYesNoWithBack:
      return "yes/no with back";
    case ShellHandler::kBackOnly:
      return "back only";
    case ShellHandler::kAnyButton:
      return "any button";
    case ShellHandler::kListChoice:
      return "list choice";
    case ShellHandler::kBackOrFriends:
      return "back or friends";
    case ShellHandler::kLobbyTabs:
      return "lobby tabs";
    case ShellHandler::kControllerLost:
      return "controller lost";
    case ShellHandler::kStartUp:
      return "start-up";
    case ShellHandler::kSelection:
      return "selection";
    case ShellHandler::kLevel:
      return "level";
    case ShellHandler::kBonus:
      return "bonus";
    case ShellHandler::kProfileOptions:
      return "profile/options";
    case ShellHandler::kMultiplayer:
      return "multiplayer";
    case ShellHandler::kLobbySetup:
      return "lobby setup";
    case ShellHandler::kLobbyPlayers:
      return "lobby players";
    case ShellHandler::kOnline:
      return "online";
  }
  return "?";
}

// Goes through the loaded pages in order until one has the id. Null entries are passed over, and
// without a loaded layout the answer is false, the same as for a page that is not there.
bool LayoutHoldsPage(uint32_t id) {
  const CMenuPages* pages = CMenuPages::Get();
  if (pages == nullptr) return false;
  for (int32_t i = 0; i < pages->PageCount(); ++i) {
    const CUIPage* page = pages->Page(i);
    if (page != nullptr && page->Id() == id) return true;
  }
  return false;
}

void Walk(CConsole& console, uint32_t) {
  const CShellFlow& flow = CShellFlow::Get();
  uint32_t named = 0;
  uint32_t least = 0;
  uint32_t missing = 0;
  for (uint32_t screen = 0; screen < kShellScreenCount; ++screen) {
    // The table's own name comes first, then the one ScreenPageName gives. A screen with neither
    // is skipped and enters none of the three totals.
    const char* name = kShellScreens[screen].name != nullptr ? kShellScreens[screen].name : ScreenPageName(screen);
    if (name == nullptr) continue;
    ++named;
    const ShellHandler kind = flow.HandlerOf(screen);
    // This compares the stored member pointer itself, while HandlerOf supplies the kind for the
    // text, so the log line shows both side by side.
    const bool own_least = flow.handlers[screen].handler == &CShellFlowBase::HandleOwnScreen;
    // Pages are found by the CRC of the screen's name, so a page kept under a different name
    // counts as missing.
    const bool page = LayoutHoldsPage(CrcString(0, name));
    if (own_least) ++least;
    if (!page) ++missing;
    LOG_INFO(logcat::kUI, "UI.Walk: screen %u %s: %s%s, page %s", screen, name, HandlerName(kind),
             own_least ? " (least handler)" : "", page ? "in menu.ui" : "missing");
  }
  // With no layout loaded each named screen counts as missing; the suffix tells that case apart
  // from a layout that lacks pages.
  console.Print("UI.Walk: %u screen(s), %u on the least handler, %u without a page%s", named, least, missing,
                CMenuPages::Get() == nullptr ? " (no layout loaded)" : "");
}

// The lambda registers the command during static initialisation; its result just gives the
// constant a value.
const bool g_walk_console_registered = [] {
  CConsole::RegisterCommand("UI.Walk", "lists every front-end screen with its input handler and its page", CConsole::Get(),
                            &Walk);
  return true;
}();

}  // namespace
