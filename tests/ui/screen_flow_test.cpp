// The screen graph re-checked as a whole, and the screen manager's steps
// through it: results, time-outs, the two stacks, overlays and a lost host.
#include "ui/screen_flow_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "content/menu_layout_source.h"
#include "core/text/crc_string.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"
#include "shell/menu_flow.h"
#include "ui/console_ui_manager.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/screen_flow_fixture.h"

namespace {

// ---- The graph ------------------------------------------------------------

TEST(ScreenFlowGraph, EveryLineParsesIntoOneStateEach) {
  // FlowGraphLines() is parsed line by line here, and insert().second turns false when a state
  // number comes a second time. The two counts of 260 then tie the lines to the table FlowStates()
  // serves, so adding or removing a state means changing both.
  std::set<uint32_t> seen;
  for (const char* line : FlowGraphLines()) {
    FlowState state;
    std::string error;
    ASSERT_TRUE(ParseFlowStateLine(line, &state, &error)) << error;
    EXPECT_TRUE(seen.insert(state.state).second) << "state " << state.state << " twice";
    EXPECT_FALSE(state.transitions.empty()) << line;
  }
  EXPECT_EQ(seen.size(), 260u);
  EXPECT_EQ(FlowStates().size(), 260u);
  // A few lines read back as written.
  const FlowState* main_menu = FindFlowState(26);
  ASSERT_NE(main_menu, nullptr);
  EXPECT_EQ(main_menu->screens, std::vector<uint32_t>{19});
  const FlowTransition* options = main_menu->Find(5);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->step, FlowStep::kPushThenGo);
  EXPECT_EQ(options->target.screen, 20u);
  EXPECT_EQ(options->target.state, 96u);
  EXPECT_EQ(options->push_continue.screen, 19u);
  EXPECT_EQ(options->push_back.state, 26u);
  EXPECT_EQ(FindFlowState(84)->Find(4)->timeout_ms, 1500u);
  EXPECT_EQ(FindFlowState(84)->screens, (std::vector<uint32_t>{80, 81, 82}));
  EXPECT_TRUE(FindFlowState(143)->clears_return_stack);
  EXPECT_NE(FindFlowState(143)->Find(0), nullptr);
  EXPECT_TRUE(FindFlowState(584)->always);
  EXPECT_TRUE(FindFlowState(551)->at_any_screen);
  EXPECT_EQ(FindFlowState(556)->Find(4)->step, FlowStep::kDropSavedThenGo);
  // 100 is a gap in the numbering and kFlowStateLimit lies outside the table. Both must give null,
  // so a caller has to test the pointer before using it.
  EXPECT_EQ(FindFlowState(100), nullptr);
  EXPECT_EQ(FindFlowState(kFlowStateLimit), nullptr);
}

TEST(ScreenFlowGraph, FaultyLinesAreRefused) {
  // Each line spoils one part of the form: nothing at all, a state that is no number, no brackets,
  // no colon after the result, a target without its state, text left over, and a push without its
  // back pair. The last has the right form, so its state number 600 is what gets it refused.
  const char* const bad[] = {"", "x (at 1): 4: 1/1", "5 at 1: 4: 1/1", "5 (at 1): 4 1/1", "5 (at 1): 4: 1/",
                             "5 (at 1): 4: 1/1 extra", "5 (at 1): 4: push continue 1/1, then 2/2", "600 (at 1): 4: 1/1"};
  for (const char* line : bad) {
    FlowState state;
    std::string error;
    EXPECT_FALSE(ParseFlowStateLine(line, &state, &error)) << line;
    EXPECT_FALSE(error.empty());
  }
}

// A state marked at_any_screen accepts every screen, so its own list is not consulted.
bool StateListsScreen(const FlowState& state, uint32_t screen) {
  return state.at_any_screen || std::find(state.screens.begin(), state.screens.end(), screen) != state.screens.end();
}

TEST(ScreenFlowGraph, TargetsExistAtTheirScreensAndOnlyTheKnownStatesAreEnteredOtherwise) {
  std::set<uint32_t> entered;
  for (const FlowState& state : FlowStates()) {
    for (const FlowTransition& t : state.transitions) {
      std::vector<FlowPair> pairs;
      // The return steps carry no target of their own. Where they lead was fixed by an earlier
      // push, so those pairs are checked at the pushing transition below.
      if (t.step == FlowStep::kGo || t.step == FlowStep::kPushThenGo || t.step == FlowStep::kDropSavedThenGo)
        pairs.push_back(t.target);
      // Both pushed pairs count as entered, because a later return can land on either. Without
      // them, states reached only by returning would turn up in the list of never-entered ones.
      if (t.step == FlowStep::kPushThenGo) {
        pairs.push_back(t.push_continue);
        pairs.push_back(t.push_back);
      }
      for (const FlowPair& pair : pairs) {
        const FlowState* target = FindFlowState(pair.state);
        ASSERT_NE(target, nullptr) << state.state << " leads to missing state " << pair.state;
        EXPECT_TRUE(StateListsScreen(*target, pair.screen))
            << state.state << ": " << pair.screen << "/" << pair.state << " names a screen the state does not list";
        EXPECT_LT(pair.screen, kUIScreenSlots);
        entered.insert(pair.state);
      }
    }
  }
  // The comparison depends on order, so it also relies on FlowStates() running in ascending state
  // number. Of the five, 0 is where the search below starts, and 580 and 582 are where the
  // lost-host test lands. A new state that no transition leads to makes this list longer and fails
  // here.
  std::vector<uint32_t> never;
  for (const FlowState& state : FlowStates())
    if (!entered.count(state.state)) never.push_back(state.state);
  EXPECT_EQ(never, (std::vector<uint32_t>{0, 551, 580, 582, 584}));
}

// A search over (screen, state, return stack, saved stack): every result a
// state lists may come, an overlay may open anywhere while none is open, and
// a lost host may strike anywhere but on the loading screens. No path pops
// an empty stack, and the deepest return stack (a match's lobby, its
// options and a friends overlay's own sub-flow) needs three entries, one
// more than the two the flow was first given.
TEST(ScreenFlowGraph, NoReachableStepOverflowsOrUnderflowsEitherStack) {
  using Entry = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;
  using Saved = std::pair<uint32_t, uint32_t>;
  // The stacks are part of a node's identity: the same screen and state with another stack is
  // another node, since a return from it leads elsewhere. The search ends because saved never
  // holds more than one overlay and the graph's pushes are bounded. A loop that pushed without
  // popping would keep producing new nodes.
  struct Node {
    uint32_t screen;
    uint32_t state;
    std::vector<Entry> returns;
    std::vector<Saved> saved;
    bool operator<(const Node& o) const {
      return std::tie(screen, state, returns, saved) < std::tie(o.screen, o.state, o.returns, o.saved);
    }
  };
  std::set<Node> seen;
  std::vector<Node> queue{{0, 0, {}, {}}};
  size_t max_returns = 0, max_saved = 0, underflows = 0;
  // The depths are recorded before the duplicate check, and only a node not seen before is queued.
  // The queue is worked from its back, so the search goes depth first; the order has no effect on
  // the totals.
  auto visit = [&](Node node) {
    max_returns = std::max(max_returns, node.returns.size());
    max_saved = std::max(max_saved, node.saved.size());
    if (seen.insert(node).second) queue.push_back(std::move(node));
  };
  while (!queue.empty()) {
    // A copy, not a reference: pop_back destroys the element, and visit may reallocate the vector
    // while this node is still in use.
    const Node node = queue.back();
    queue.pop_back();
    const FlowState* state = FindFlowState(node.state);
    ASSERT_NE(state, nullptr);
    for (const FlowTransition& t : state->transitions) {
      Node next = node;
      // Clearing comes before the step. A push from such a state therefore leaves exactly one
      // entry, and a return step from it would count as an underflow.
      if (state->clears_return_stack) next.returns.clear();
      switch (t.step) {
        case FlowStep::kPushThenGo:
          // The entry is laid out as continue screen, continue state, back screen, back state. The
          // std::get indexes 0 to 3 in the return steps rely on this order. After the push the
          // step goes to its target like a plain kGo.
          next.returns.emplace_back(t.push_continue.screen, t.push_continue.state, t.push_back.screen,
                                    t.push_back.state);
          [[fallthrough]];
        case FlowStep::kGo:
          next.screen = t.target.screen;
          next.state = t.target.state;
          break;
        case FlowStep::kDropSavedThenGo:
          // Dropping from an empty stack is counted but the step still goes on, because it has a
          // target of its own. The return steps must skip instead, having nowhere to go.
          if (next.saved.empty()) ++underflows;
          if (!next.saved.empty()) next.saved.pop_back();
          next.screen = t.target.screen;
          next.state = t.target.state;
          break;
        case FlowStep::kReturnContinue:
        case FlowStep::kReturnBack:
          if (next.returns.empty()) {
            ++underflows;
            continue;
          }
          // A back return takes the second pair of the entry (indexes 2 and 3), a continue return
          // the first (0 and 1). Both use up the whole entry, so the pop comes only after the
          // screen and state are read.
          next.screen = t.step == FlowStep::kReturnBack ? std::get<2>(next.returns.back())
                                                         : std::get<0>(next.returns.back());
          next.state = t.step == FlowStep::kReturnBack ? std::get<3>(next.returns.back())
                                                        : std::get<1>(next.returns.back());
          next.returns.pop_back();
          break;
        case FlowStep::kReturnSaved:
          if (next.saved.empty()) {
            ++underflows;
            continue;
          }
          next.screen = next.saved.back().first;
          next.state = next.saved.back().second;
          next.saved.pop_back();
          break;
      }
      visit(std::move(next));
    }
    // The overlay state is entered with the screen left as it was, and the pair it covers goes
    // onto the saved stack. Requiring that stack to be empty keeps overlays from nesting.
    if (node.saved.empty()) {
      Node overlay = node;
      overlay.saved.emplace_back(node.screen, node.state);
      overlay.state = kFlowOverlayState;
      visit(std::move(overlay));
    }
    if (node.screen != 58 && node.screen != 84) {
      // A lost host drops both stacks, so the new node starts with empty ones. The network end
      // goes to screen 0, the other two states to screen 139.
      for (uint32_t lost : {kFlowHostLostLanState, kFlowHostLostOnlineState, kFlowNetworkEndState})
        visit({lost == kFlowNetworkEndState ? 0u : 139u, lost, {}, {}});
    }
  }
  EXPECT_EQ(underflows, 0u);
  // The depth is pinned exactly, although the manager has room for four. A change to the graph
  // that nests one level deeper is noticed here before it reaches the limit checked on the next
  // line.
  EXPECT_EQ(max_returns, 3u);
  EXPECT_LE(max_returns, CConsoleUIManager::kReturnEntries);
  EXPECT_LE(max_saved, CConsoleUIManager::kSavedEntries);
}

// ---- The manager's steps ----------------------------------------------------

using ScreenFlowTest = ScreenFlowFixture;

TEST_F(ScreenFlowTest, TheFirstUpdateSeesResultFourAndAPassingScreenMovesOnInTheSameFrame) {
  // The menus with two of the start-up pages.
  CMenuFlow::StartMenus();
  std::vector<uint8_t> layout;
  std::string error;
  ASSERT_TRUE(CompileMenuLayoutSource("page id=ConsoleSilentLoginUI\nend\npage id=NURLogoUI\nend\n", "t.txt",
                                      &layout, &error))
      << error;
  ASSERT_TRUE(ReadMenuLayoutBytes(layout.data(), layout.size(), CMenuPages::Get(), "menu.ui"));

  EXPECT_EQ(ui_->Result(), kUIResultDone);
  // With this flag at 0 the update takes the result already standing, which is the 4 checked
  // above, and so leaves the boot state without any input. Place() sets the flag to 1 to keep the
  // other tests clear of this.
  ui_->first_update_done = 0;
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(4, 1);
  // The boot screen's select: the silent sign-in passes with result 0, shows
  // nothing, and the publisher's logo follows in the same frame.
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(6, 15);
  const CList<int32_t>& stack = CMenuPages::Get()->Stack();
  // One page on the stack, not two: the silent sign-in was passed through without leaving its page
  // underneath the logo.
  ASSERT_EQ(stack.Count(), 1);
  EXPECT_EQ(CMenuPages::Get()->GetCurrentPage()->Id(), CrcStringConst("NURLogoUI"));
}

TEST_F(ScreenFlowTest, ATimeOutGivesResultThreeOnTheFirstUpdateAfterItAndEarlierInputWins) {
  Place(170, 4, 3000);
  EXPECT_TRUE(ui_->IsTimeoutArmed());
  // One millisecond short of the 3000 set by Place(). The elapsed share is 2999/3000, about
  // 0.9997, hence the bound of 0.99 below. The next millisecond reaches the limit exactly, and
  // that is already enough to time out.
  clock_.AdvanceMs(2999);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(170, 4);
  EXPECT_GT(ui_->TimeoutFraction(), 0.99f);
  clock_.AdvanceMs(1);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(171, 14);
  EXPECT_FALSE(ui_->IsTimeoutArmed());

  // The time is up here as well, but the same update brings a select. The input decides, so the
  // flow goes to 172/7 and not to the 171/14 of the time-out.
  Place(170, 4, 3000);
  clock_.AdvanceMs(3000);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(172, 7);
}

TEST_F(ScreenFlowTest, ChoicesAcknowledgementsAndBack) {
  // For a select, value is the chosen item, and on a choice screen the result is the item plus 4:
  // item 0 gives 4 and item 3 gives 7. Back gives 0.
  struct Case {
    uint32_t screen, state, event, value, screen_after, state_after;
  };
  const Case cases[] = {
      {19, 26, kUIEventSelect, 0, 42, 28},   // item 0 is a plain done
      {19, 26, kUIEventSelect, 3, 57, 42},   // item 3: result 7
      {42, 28, kUIEventBack, 0, 19, 26},     // back
      {6, 15, kUIEventBack, 0, 6, 15},       // an acknowledgement ignores back
      {6, 15, kUIEventSelect, 5, 7, 2},      // and gives 4 whatever the item
      {58, 58, kUIEventSelect, 2, 42, 28},   // the loading screen's third choice
      {19, 26, kUIEventSelect, 40, 19, 26},  // a result the state does not list
  };
  for (const Case& c : cases) {
    // Every case is placed afresh, so none depends on where the one before it ended.
    Place(c.screen, c.state);
    ui_->Update(c.event, c.value, 0);
    EXPECT_EQ(ui_->CurrentScreen(), c.screen_after) << c.screen << "/" << c.state << " event " << c.event;
    EXPECT_EQ(ui_->State(), c.state_after) << c.screen << "/" << c.state << " event " << c.event;
  }
}

TEST_F(ScreenFlowTest, TheOptionsReturnThroughTheReturnStack) {
  Place(19, 26);
  // Item 1 gives result 5, the push-then-go transition of state 26 that the graph test reads back.
  ui_->Update(kUIEventSelect, 1, 0);
  Expect(20, 96);
  ASSERT_EQ(ui_->ReturnDepth(), 1u);
  EXPECT_EQ(ui_->ReturnStackEntry(0).continue_screen, 19);
  EXPECT_EQ(ui_->ReturnStackEntry(0).continue_state, 26);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(19, 26);
  EXPECT_EQ(ui_->ReturnDepth(), 0u);
  // A popped entry is overwritten with -1 and does not keep its old pair, so a stale entry cannot
  // be taken for a live one.
  EXPECT_EQ(ui_->ReturnStackEntry(0).continue_screen, -1);
  EXPECT_EQ(ui_->ReturnStackEntry(0).back_state, -1);
}

TEST_F(ScreenFlowTest, AFullReturnStackRefusesTheStepAndAnEmptyOneIsNotPopped) {
  // Place() changes the screen and state but leaves the return stack alone, so each round adds one
  // more entry until all are in use.
  for (uint32_t i = 0; i < CConsoleUIManager::kReturnEntries; ++i) {
    Place(19, 26);
    ui_->Update(kUIEventSelect, 1, 0);
    Expect(20, 96);
  }
  EXPECT_EQ(ui_->ReturnDepth(), 4u);
  // The fifth push finds no room. The whole step is refused, not just the push: going to the
  // options without an entry would leave no way back.
  Place(19, 26);
  ui_->Update(kUIEventSelect, 1, 0);
  Expect(19, 26);
  EXPECT_EQ(ui_->ReturnDepth(), 4u);

  // The reset empties the stack, and session_frame is then set again just as SetUp does after its
  // own reset. Placing 20/96 directly gives the options screen with no entry to return to, so back
  // leaves it where it is.
  ui_->ResetFlow();
  ui_->session_frame = CAppStateManager::Get().Steps();
  Place(20, 96);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(20, 96);
  EXPECT_EQ(ui_->ReturnDepth(), 0u);
}

TEST_F(ScreenFlowTest, TheFriendsOverlayReturnsThroughTheSavedStack) {
  // The friends list stays up only with a sign-in; signed out it reports 0 at once, as the next
  // test shows.
  COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedIn;
  Place(19, 26);
  ui_->Update(kUIEventOverlay, kOverlayFriendsList, 0);
  Expect(140, 553);
  EXPECT_EQ(ui_->SavedDepth(), 1u);
  // Back does not return directly. It leads to 141/555, and the update after that takes the saved
  // pair off the stack and restores 19/26.
  ui_->Update(kUIEventBack, 0, 0);
  Expect(141, 555);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(19, 26);
  EXPECT_EQ(ui_->SavedDepth(), 0u);
  EXPECT_EQ(ui_->SavedStackEntry(0).screen, -1);
}

TEST_F(ScreenFlowTest, OfflineTheFriendsOverlayFallsBackAtOnce) {
  Place(19, 26);
  ui_->Update(kUIEventOverlay, kOverlayFriendsList, 0);
  // The friends list reports 0 without a sign-in; 141 then returns.
  Expect(141, 555);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(19, 26);
}

TEST_F(ScreenFlowTest, OverlayValuesChooseTheirScreensAndOthersDoNothing) {
  Place(19, 26);
  ui_->Update(kUIEventOverlay, kOverlayTestScreen, 0);
  Expect(5, 579);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(19, 26);

  Place(19, 26);
  ui_->Update(kUIEventOverlay, kOverlayControllerLost, 0);
  Expect(174, 576);
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(19, 26);

  // These values open no overlay. The depth check matters as much as the screen: a pair saved
  // without an overlay would never be popped and would take up the room the next one needs.
  for (uint32_t value : {6u, 14u, 16u, 0xFFFFFFFFu}) {
    Place(19, 26);
    ui_->Update(kUIEventOverlay, value, 0);
    Expect(19, 26);
    EXPECT_EQ(ui_->SavedDepth(), 0u) << value;
  }
}

TEST_F(ScreenFlowTest, ALostHostStopsMenuInputButTheLoadingScreensRun) {
  // A menu screen: its select (which would leave LAN mode) is ignored.
  Place(137, 63);
  ui_->lan_mode = 1;
  ui_->host_lost = 1;
  ui_->Update(kUIEventSelect, 0, 0);
  // Had the select been handled, the screen's own step would have cleared lan_mode, so the 1 shows
  // the input was dropped before it got there.
  EXPECT_EQ(ui_->lan_mode, 1);
  Expect(139, 580);
  // The value is cleared once acted on, so the flow branches a single time and the lost-host
  // screen can then take input.
  EXPECT_EQ(ui_->host_lost, 0u);

  // The level check still runs its callback (the join that waited on it).
  Place(184, 29);
  // The bit serves as a marker: the screen's callback clears it. Finding it cleared shows the
  // select was handled, while the flow still ends on the lost-host screen in the same update.
  ui_->option_bits |= CUIManager::kOptionJoinWaitsForLevelCheck;
  ui_->host_lost = 2;
  ui_->Update(kUIEventSelect, 0, 0);
  EXPECT_EQ(ui_->option_bits & CUIManager::kOptionJoinWaitsForLevelCheck, 0);
  Expect(139, 582);

  // The loading screen runs and moves on; the next screen meets the branch.
  Place(58, 58);
  ui_->host_lost = 1;
  // The select is carried out first and leads to 61/60 with host_lost still pending. Only the
  // following frame, now off the loading screen, takes the branch to 139/580.
  ui_->Update(kUIEventSelect, 0, 0);
  Expect(61, 60);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(139, 580);

  // Value 3 goes to screen 0, whose state moves on at once.
  Place(19, 26);
  ui_->host_lost = 3;
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(84, 585);
}

TEST_F(ScreenFlowTest, AHostLostInTheLobbyEmptiesBothStacks) {
  // Signed in so that the friends overlay stays open and its saved pair is still there when the
  // host is lost.
  COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedIn;
  Place(19, 26);
  ui_->Update(kUIEventSelect, 1, 0);  // the options: a return entry
  ui_->Update(kUIEventOverlay, kOverlayFriendsList, 0);
  ASSERT_EQ(ui_->ReturnDepth(), 1u);
  ASSERT_EQ(ui_->SavedDepth(), 1u);
  // The faction screen publishes the player's presence while signed in,
  // which the service this test only pretends to have refuses: signed out
  // from here on.
  COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
  // Place() leaves both stacks as they are, so the lobby starts with one entry in each for the
  // lost host to remove.
  Place(118, 501);
  ui_->host_lost = 1;
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(139, 580);
  EXPECT_EQ(ui_->ReturnDepth(), 0u);
  EXPECT_EQ(ui_->SavedDepth(), 0u);
  EXPECT_EQ(ui_->ReturnStackEntry(0).continue_screen, -1);
  EXPECT_EQ(ui_->SavedStackEntry(0).screen, -1);
}

TEST_F(ScreenFlowTest, ScreensOfTheirOwn) {
  Place(57, 42);
  EXPECT_EQ(ui_->in_multiplayer, 1);
  Place(19, 26);
  EXPECT_EQ(ui_->in_multiplayer, 0);
  // Set by hand, because screen 19 has just cleared it and screen 61 must be seen to clear it as
  // well.
  ui_->in_multiplayer = 1;
  Place(61, 60);
  EXPECT_EQ(ui_->in_multiplayer, 0);
  // Slot 105 reports 4 in multiplayer, else 0.
  Place(105, 100);
  // Set after Place(), so the result depends on the value the update finds and not on the one
  // present when the screen was entered.
  ui_->in_multiplayer = 1;
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->Result(), kUIResultDone);
  Place(105, 100);
  ui_->in_multiplayer = 0;
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->Result(), kUIResultBack);
  // The multiplayer menu's LAN game: the local-link match list, in LAN
  // mode, its search four updates away.
  Place(57, 42);
  ui_->Update(kUIEventSelect, 2, 0);
  Expect(104, 160);
  EXPECT_EQ(ui_->lan_mode, 1);
  EXPECT_EQ(ui_->entry_countdown, CUIManager::kSearchCountdown);
  // All tests share the one manager, so the mode that the LAN game switched on is put back here.
  ui_->lan_mode = 0;
}

TEST_F(ScreenFlowTest, SlotsAndTextsAreBounded) {
  Place(19, 26);
  // A slot out of range is ignored and not clamped: the current screen stays. 0xFFFFFFFF covers a
  // -1 passed as unsigned.
  ui_->SetScreen(200, 0);
  EXPECT_EQ(ui_->CurrentScreen(), 19u);
  ui_->SetScreen(0xFFFFFFFFu, 0);
  EXPECT_EQ(ui_->CurrentScreen(), 19u);
  // A time-out of 0 means none, not one that runs out at once.
  ui_->SetScreen(19, 0);
  EXPECT_FALSE(ui_->IsTimeoutArmed());

  // Text beyond 31 characters is cut off. The shorter name that follows must replace the long one
  // completely, with no x left behind it, and null gives an empty text.
  const std::u16string forty(40, u'x');
  ui_->SetNameText(forty.c_str());
  EXPECT_EQ(std::u16string(ui_->NameText()), std::u16string(31, u'x'));
  ui_->SetNameText(u"Match");
  EXPECT_EQ(std::u16string(ui_->NameText()), u"Match");
  ui_->SetNameText(nullptr);
  EXPECT_EQ(ui_->NameText()[0], u'\0');
}

TEST(UIManagerQueries, TurnBoundariesAndTheLobbySnapshot) {
  // 0, 330 and 660 are multiples of 330, and 329 falls just short of one. 362 lies 32 past 330 and
  // still counts, so a boundary is wider than the exact multiple.
  EXPECT_FALSE(IsTurnBoundaryAt(329));
  EXPECT_TRUE(IsTurnBoundaryAt(330));
  EXPECT_TRUE(IsTurnBoundaryAt(362));
  EXPECT_TRUE(IsTurnBoundaryAt(660));
  EXPECT_TRUE(IsTurnBoundaryAt(0));

  CUIManager& ui = CUIManager::Get();
  uint8_t image[CUIManager::kLobbySnapshotBytes];
  // The first four bytes are 1, 8, 15 and 22, or 01 08 0F 16 in hex. Read as a little-endian word
  // they give the 0x160F0801 checked below, which pins the byte order of the snapshot. Later
  // values wrap at 256: i = 37 gives 260, stored as 4.
  for (int i = 0; i < CUIManager::kLobbySnapshotBytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  ui.ReadLobbySnapshot(image);
  EXPECT_EQ(ui.lobby_snapshot[0], 0x160F0801u);
  uint8_t out[CUIManager::kLobbySnapshotBytes] = {};
  ui.WriteLobbySnapshot(out);
  EXPECT_TRUE(std::equal(std::begin(image), std::end(image), std::begin(out)));
  // out still holds the pattern from the first write, so the zeros found afterwards must have been
  // written by the second one. Clearing the player slots thus blanks every byte of the snapshot.
  ui.ClearPlayerSlots();
  ui.WriteLobbySnapshot(out);
  EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](uint8_t b) { return b == 0; }));
}

}  // namespace
