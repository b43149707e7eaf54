#pragma once
// The front end's flow object. For each of the 200 screen indices it keeps
// an input handler and a legend kind (the row of the legend bar the screen
// shows). Once a frame it runs three pre-checks (the first one notices a
// pulled controller), then the handler of the UI manager's current screen,
// which reads the menu latches and leaves one triple (result, choice, extra)
// for the UI manager: result 0 nothing, 2 proceed with the choice, 3 back,
// 4 call a screen with the choice. The object is static: it outlives every
// change of state, and legend kinds changed at run time stay changed.
#include <cstdint>

#include "shell/shell_screens.h"

class CUIWidget;

// Results of a frame.
inline constexpr uint32_t kShellResultNothing = 0;
inline constexpr uint32_t kShellResultProceed = 2;
inline constexpr uint32_t kShellResultBack = 3;
inline constexpr uint32_t kShellResultCall = 4;

class CShellFlowBase {
 public:
  using Handler = void (CShellFlowBase::*)();
  struct Entry {
    CShellFlowBase* object = nullptr;
    Handler handler = nullptr;
  };

  virtual ~CShellFlowBase() = default;

  // Pre-checks: true when the check took the frame.
  virtual bool CheckControllerLoss() = 0;
  virtual bool CheckInterrupt1() = 0;
  virtual bool CheckInterrupt2() = 0;
  // Screens without input (loading, waiting, fading).
  virtual void NoInput() {}
  // Every screen that nothing else claims.
  virtual void Unassigned() {}
  // A single confirmation: A/START; on a list page only while its first
  // item is focused.
  virtual void HandleConfirm();
  // A two-item question: with a list, A on item 0 proceeds and on item 1
  // goes back (back is ignored); without one, A proceeds, else back goes
  // back.
  virtual void HandleYesNo();
  virtual void HandleLobbyTabs();
  virtual void HandleBackOnly();
  virtual void HandleAnyButton();
  virtual void HandleYesNoOrFriends();
  virtual void HandleBackOrFriends();
  virtual void HandleFriendsButton();
  virtual void HandleListChoice();
  // As HandleYesNo, but back is looked at only while the screen's legend
  // kind is 6.
  void HandleYesNoWithBack();
  // The answer of a two-item question from the buttons already taken.
  void AnswerYesNo(bool confirm, bool cancel);
  // BACK/B goes back; without it, the friends button.
  void BackElseFriends();
  // The controller-lost screen.
  void HandleControllerLost();
  // The screens' own handlers, one per group of screens, each in the file
  // of its screens.
  void HandleStartUpScreen();
  void HandleSelectionScreen();
  void HandleLevelScreen();
  void HandleProfileOptionsScreen();
  void HandleMultiplayerScreen();
  void HandleOnlineScreen();
  void HandleBonusScreen();
  // The lobby's faction, slot and priority screens, and its players,
  // kick confirmation, briefing and main screens.
  void HandleLobbySetupScreen();
  void HandleLobbyPlayersScreen();
  // The least own handler of the other screens: A/START proceeds with the
  // focused item, BACK/B goes back.
  void HandleOwnScreen();

  // Runs the flow once with the current page (null when none): clears the
  // triple and the latches' text-entry lock, runs the pre-checks or the
  // screen's handler, and hands the triple to the UI manager.
  void Update(CUIWidget* page);

  // The legend kind of the UI manager's current screen, and of any screen.
  int32_t GetLegendKind() const;
  void SetLegendKind(int32_t kind);
  int32_t LegendKindOf(uint32_t screen) const {
    return screen < kShellScreenCount ? legend_kinds[screen] : 0;
  }
  void SetLegendKindOf(uint32_t screen, int32_t kind) {
    if (screen < kShellScreenCount) legend_kinds[screen] = kind;
  }
  // The handler kind each entry was filled with.
  ShellHandler HandlerOf(uint32_t screen) const {
    return screen < kShellScreenCount ? handler_kinds[screen] : ShellHandler::kUnassigned;
  }

  // Takes the first taken press of the two menu codes.
  static bool TakeEither(uint32_t first, uint32_t second);

  Entry handlers[kShellScreenCount];
  int32_t legend_kinds[kShellScreenCount] = {};
  ShellHandler handler_kinds[kShellScreenCount] = {};
  uintptr_t extra = 0;
  uint32_t result = 0;
  uint32_t choice = 0;
  CUIWidget* page = nullptr;
  // The screen the flow runs on this frame.
  uint32_t screen = 0;

 protected:
  CShellFlowBase();
  // The screen whose legend kind was logged last.
  uint32_t logged_screen_ = 0xFFFFFFFFu;
  // Fills an entry with a handler.
  void Assign(uint32_t index, ShellHandler kind, Handler handler, int32_t legend_kind);
  // The handler of a kind.
  Handler HandlerFor(ShellHandler kind) const;
};

class CShellFlow final : public CShellFlowBase {
 public:
  // The one flow object, built on first use.
  static CShellFlow& Get();

  // A pulled active controller: on the lobby the lobby is left at once
  // (its own handler still runs); on any other screen not exempt from the
  // check the controller-lost menu opens and the frame's result is (4, 1).
  bool CheckControllerLoss() override;
  bool CheckInterrupt1() override { return false; }
  bool CheckInterrupt2() override { return false; }

  // Opens an in-level menu of the kind over the screen.
  void OpenGameMenu(uint32_t kind, uint32_t screen_index);

  // A level package failed to load: the front end's load-failed flag is
  // raised and the flow runs once without a page, so the loading screen
  // requests "shell.pak" and the front end comes back at the play menu.
  // Nothing else is loaded in its place.
  void OnPackageFailed(int);

  uint32_t updates = 0;

 private:
  CShellFlow();
};

// The controller-lost screen's update: on its first call publishes
// "ControllerLost", the lost port's heading (port + 1).
void ControllerLostUpdate(uint32_t frame_time, CUIWidget* widget, bool focused, uint32_t count);

// Whether the controller check leaves the screen alone (movies, loading,
// logos, the silent sign-in and the controller-lost screen itself).
bool IsControllerLossExempt(uint32_t screen);
// Whether the front end is running or has been requested.
bool FrontEndRunningOrRequested();

// START newly pressed on any controller port since the last look (read from
// the pads themselves, whatever the menus hold).
bool AnyStartPressed();
