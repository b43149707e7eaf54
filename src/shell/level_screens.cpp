// The input handlers of the level loading, the in-level screens and the
// return to the front end.
#include "shell/level_screens.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/save_storage.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/files/disk_error.h"
#include "core/text/crc_string.h"
#include "hud/hud_services.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/input_context_stack.h"
#include "input/input_map_table.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "rules/rules_services.h"
#include "shell/bonus_movie_list.h"
#include "shell/in_level_overlays.h"
#include "shell/menu_flow.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "world/objectives.h"

namespace {

// Unlocks the bonus movie of that name; a movie "bonus.dat" does not list
// unlocks nothing (its index would be none, and bit -1 means every bit).
void UnlockBonusMovie(CProfileManager& profiles, const std::string& movie) {
  const int32_t bit = CBonusMovieList::Get().Find(movie.c_str());
  if (bit >= 0) profiles.SetUnlockBit(bit);
}
constexpr uint32_t kLevelLoading = 58;
constexpr uint32_t kIntroMovie = 59;
constexpr uint32_t kEndingMovie = 60;
constexpr uint32_t kPlayScreen = 61;
constexpr uint32_t kPauseMenu = 62;
constexpr uint32_t kPausedView = 63;
constexpr uint32_t kReplayQuit = 64;
// The three score screens must stay consecutive, and so must 130 to 132: HandleLevelScreen
// subtracts the first number to get the page index.
constexpr uint32_t kScoreOverview = 80;
constexpr uint32_t kScorePerformance = 81;
constexpr uint32_t kScoreMedals = 82;
constexpr uint32_t kFrontEndLoading = 84;
constexpr uint32_t kRadarMap = 85;
constexpr uint32_t kLevelFailed = 88;
constexpr uint32_t kMovieBeforeLevel = 89;
constexpr uint32_t kPlayScreenReplay = 106;
constexpr uint32_t kMpScoreOverview = 130;
constexpr uint32_t kMpScoreMedals = 132;
constexpr uint32_t kReplayBlocks = 32;

bool InNetworkGame() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }

// Opens a menu of a kind; the kind is set back to 0 afterwards.
void LevelOpenKind(CMenuSounds* menu, uint32_t kind, bool grab_input) {
  if (menu == nullptr) return;
  // The kind is also where the play screen looks for a requested menu. If it stayed set after the
  // menu opened, kMenuKindPause would be taken as a new request on the next pass.
  menu->kind = kind;
  ShowMenu(true, menu, grab_input);
  menu->kind = kMenuKindNone;
}

// Requests the front end's package and clears the level-loaded flag.
void ReturnToFrontEnd(CShellData& data) {
  if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
  // The front end's loading screen waits for this flag to be set again. Left set from the level,
  // it would let that screen go on before the front end's package is loaded.
  data.SetFlag(kShellFlagLevelLoaded, false);
}

// The level record the game-setup record names.
const CampaignLevel* SetupLevel() {
  const CGameSetup* setup = CGameSetup::Get();
  // Callers treat a null level as one without movies, so a missing setup record only skips the
  // movie.
  if (setup == nullptr) return nullptr;
  const CCampaignList& campaigns = CCampaignList::Get();
  return CCampaignList::FindLevel(campaigns.FindCampaign(setup->CampaignId()), setup->LevelId());
}

// Asks for a level movie: its path into the movie request and the movie
// menu opened. False when the name does not fit the path.
bool RequestLevelMovie(const std::string& name, CMenuSounds* menu) {
  char path[kMoviePathCapacity];
  if (!LevelMoviePath(name.c_str(), path, sizeof path)) {
    LOG_ERROR(logcat::kUI, "level movie '%s' refused: not a plain name of a path that fits", name.c_str());
    return false;
  }
  // Only a path that passed the check gets here; a refused name leaves the earlier request as it
  // was, and the callers go on without a movie.
  ShellMovie().request = path;
  LOG_INFO(logcat::kUI, "level movie %s requested", path);
  LevelOpenKind(menu, kMenuKindMovie, true);
  return true;
}

// Stops the screen movie: done, with no frame to resume from.
void EndScreenMovie() {
  ShellMovieState& movie = ShellMovie();
  StopMovie(movie.handle);
  movie.playing = false;
  // A skipped movie ends in the same state as one that ran out, so code that tests done need not
  // tell them apart.
  movie.done = true;
  movie.resume_frame = 0;
}

// Where a level stands in the main campaign.
struct MainCampaignPlace {
  // True when the campaign id is the main one. The index stays -1 when the level is not found, and
  // next_level stays 0 when no level follows; callers must test them before use.
  bool main = false;
  int32_t index = -1;
  uint32_t count = 0;
  uint32_t next_level = 0;
};
MainCampaignPlace PlaceInMainCampaign(uint32_t campaign_id, uint32_t level_id) {
  MainCampaignPlace place;
  place.main = campaign_id == MainCampaignId();
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(MainCampaignId());
  // Another campaign or an unknown main campaign leaves count at 0 and index at -1, so the tests
  // for the last and next-to-last level fail.
  if (!place.main || campaign == nullptr) return place;
  place.count = campaign->LevelCount();
  for (uint32_t i = 0; i < place.count; ++i) {
    const CampaignLevel* level = campaign->Level(i);
    if (level != nullptr && level->id == level_id) place.index = static_cast<int32_t>(i);
  }
  // In a campaign of 10 levels, index 8 gets the id of level 9, while index 9, the last, keeps
  // next_level 0.
  if (place.index >= 0 && static_cast<uint32_t>(place.index) + 1 < place.count) {
    const CampaignLevel* next = campaign->Level(static_cast<uint32_t>(place.index) + 1);
    place.next_level = next != nullptr ? next->id : 0;
  }
  return place;
}

// A main-campaign level finished: it counts as completed, and the level
// after it opens with the front end's notice. Returns whether one opened.
bool OpenNextMainLevel(CProfileManager* profiles, CGameSetup* setup, const MainCampaignPlace& place) {
  if (profiles == nullptr || setup == nullptr) return false;
  // The finished level is recorded even when none follows, so a false return does not mean that
  // nothing changed.
  profiles->UnlockLevelById(setup->LevelId());
  if (place.next_level == 0) return false;
  // The last level and the notice are both read by the front end's loading screen: it selects this
  // level and answers choice 1 for the notice.
  profiles->SetLastLevel(place.next_level, true);
  setup->SetNewLevelNotice(true);
  return true;
}
}  // namespace

bool LevelMoviePath(const char* name, char* out, size_t capacity) {
  if (name == nullptr || name[0] == 0 || out == nullptr || capacity == 0) return false;
  // The name comes from a campaign file: only a plain name becomes a path.
  for (const char* c = name; *c != 0; ++c) {
    // Dots, slashes, backslashes and colons all fail this test, so a name cannot leave the Video
    // folder or bring its own extension. "m01_a" passes and "..\m01" is refused.
    const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                       *c == '_' || *c == '-';
    if (!plain) return false;
  }
  const int n = std::snprintf(out, capacity, "%sVideo\\%s.vid", kContentRoot, name);
  // snprintf returns the length the whole text needs without its terminator, so n equal to
  // capacity already means a cut path. In that case out holds the cut text and must not be used.
  return n > 0 && static_cast<size_t>(n) < capacity;
}

// Space is tested first: without it the answer is 6 whatever the number of replays. With space, 3
// means the list has a free place and 2 that it is full, which begins at exactly kMaxReplays.
uint32_t PauseReplayChoice(bool space, uint32_t replays) {
  if (!space) return 6;
  return replays < kMaxReplays ? 3 : 2;
}

// A closed map always proceeds. While it is open, the mode that belongs to the other screen goes
// back: mode 1 on the radar map, mode 0 on any other screen. The remaining modes change nothing.
uint32_t MapScreenResult(uint32_t screen, bool map_open, uint32_t mode) {
  if (!map_open) return kShellResultProceed;
  const uint32_t other_mode = screen == kRadarMap ? 1 : 0;
  return mode == other_mode ? kShellResultBack : kShellResultNothing;
}

// Handles one pass of the current screen: it reads input and game state, then sets choice (which
// way to go) and result (that the screen is left). A case that returns early leaves result alone
// and is run again while the screen stays. The menu, setup record and profile manager may each be
// null, so they are tested before use.
void CShellFlowBase::HandleLevelScreen() {
  CShellData& data = CShellData::Get();
  CMenuSounds* menu = CMenuSounds::Get();
  CGameSetup* setup = CGameSetup::Get();
  CProfileManager* profiles = CProfileManager::Get();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  switch (screen) {
    case kLevelLoading:
      if (data.Flag(kShellFlagLevelLoaded)) {
        // The level is ready: its intro movie first, unless the level goes
        // on from a saved game.
        const CampaignLevel* level = SetupLevel();
        const std::string intro = level != nullptr ? level->IntroMovie() : std::string();
        choice = 0;
        // RequestLevelMovie stands last because it acts as well as answers: it opens the movie
        // menu. A level resumed from a saved game must not get that far. Choice 1 leads to the
        // movie, 0 straight on.
        if (!intro.empty() && setup != nullptr && !setup->SavedGameFlag() && RequestLevelMovie(intro, menu)) {
          choice = 1;
          if (profiles != nullptr) UnlockBonusMovie(*profiles, intro);
        }
        result = kShellResultProceed;
      } else if (data.Flag(kShellFlagLoadFailed)) {
        // Taken once: the front end's next level starts clean.
        data.SetFlag(kShellFlagLoadFailed, false);
        LOG_ERROR(logcat::kUI, "level package '%s' failed to load: back to the front end",
                  setup != nullptr ? setup->PackageName() : "");
        // The shell package is requested before the switch to the Shell state. Choice 2 keeps this
        // way out apart from the two of a loaded level.
        if (setup != nullptr) setup->RequestPackage("shell.pak");
        CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
        choice = 2;
        result = kShellResultProceed;
      }
      return;
    case kIntroMovie:
    case kEndingMovie: {
      // A press does not end the movie by itself. It sends a packet, and the screen is left only
      // when TakeMovieSkipped reports a skip or the movie is done.
      if (TakeEither(kMenuAction, kMenuStart)) SendMovieSkippedPacket();
      const bool skipped = TakeMovieSkipped();
      if (!ShellMovie().done && !skipped) return;
      EndScreenMovie();
      if (screen == kIntroMovie) {
        if (menu != nullptr) ShowMenu(false, menu, true);
        LOG_INFO(logcat::kUI, "intro movie over: the level starts");
        result = kShellResultProceed;
        return;
      }
      // Still set when the play screen started the ending movie before showing the scores. It is
      // cleared here so that the scores open once; when it is already clear, the way leads to the
      // front end.
      if (keeper.mission_over != 0) {
        keeper.mission_over = 0;
        LevelOpenKind(menu, kMenuKindMissionOver, true);
        LOG_INFO(logcat::kUI, "mission over: the scores are shown");
        choice = 1;
        result = kShellResultProceed;
        return;
      }
      if (!InNetworkGame() && setup != nullptr && setup->CampaignId() == MainCampaignId()) {
        // The next-to-last level opens the last one.
        const MainCampaignPlace place = PlaceInMainCampaign(setup->CampaignId(), setup->LevelId());
        // With 10 levels this is index 8. Every other level only counts as completed here, with no
        // new last level and no notice.
        if (place.index >= 0 && static_cast<uint32_t>(place.index) + 2 == place.count)
          OpenNextMainLevel(profiles, setup, place);
        else if (profiles != nullptr)
          profiles->UnlockLevelById(setup->LevelId());
      }
      ReturnToFrontEnd(data);
      result = kShellResultProceed;
      return;
    }
    case kPlayScreen:
    case kPlayScreenReplay: {
      // The menu's kind serves as the request. Only a pause request is handled here; other kinds
      // reach OpenRequestedOverlay below, and only if the mission is not over.
      const uint32_t requested = menu != nullptr ? menu->kind : kMenuKindNone;
      if (requested == kMenuKindPause) {
        // The pause button asked for the pause menu.
        LevelOpenKind(menu, kMenuKindPause, true);
        choice = 0;
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "level paused");
        return;
      }
      if (keeper.mission_over != 0) {
        if (CSoundSystem* sound = CSoundSystem::Get()) sound->StopAllCues();
        const CampaignLevel* level = SetupLevel();
        const std::string ending = level != nullptr ? level->EndingMovie() : std::string();
        // The test against kNoWinner keeps a mission without a winner from counting as won, even
        // if the player's faction had that same value.
        const bool won = keeper.winning_faction != CScoreKeeper::kNoWinner &&
                         keeper.winning_faction == CPlayerManager::Get().current_faction;
        // The ending movie needs a name, a win and a path that fits; when one of them fails, the
        // scores open at once.
        if (!ending.empty() && won && RequestLevelMovie(ending, menu)) {
          if (profiles != nullptr) {
            // Finishing outside a network game sets all the unlock bits, while a network game
            // unlocks just this movie.
            if (InNetworkGame())
              UnlockBonusMovie(*profiles, ending);
            else
              profiles->SetAllUnlockBits();
          }
          // mission_over stays set on this way, because the ending movie's case reads it to open
          // the scores afterwards.
          choice = 11;
        } else {
          keeper.mission_over = 0;
          LevelOpenKind(menu, kMenuKindMissionOver, true);
          // Choice 12 is for a network game that is over as a whole; 2 covers a single mission's
          // end, in a network game or not.
          choice = InNetworkGame() && keeper.game_over != 0 ? 12 : 2;
          LOG_INFO(logcat::kUI, "mission over: the scores are shown");
        }
        result = kShellResultProceed;
        return;
      }
      // Overlays come last, so a pause request or the mission's end wins over them in the same
      // pass.
      OpenRequestedOverlay(*this, menu);
      return;
    }
    case kPauseMenu:
      if (TakeEither(kMenuStart, kMenuBButton)) {
        choice = 0;
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuAction)) {
        // Item numbers and choices differ: item 2 gives choice 5 and item 3 gives choice 1. An
        // item outside 0 to 5 uses up the press and leaves the menu open.
        switch (FocusedMenuItem(page)) {
          case 0:
            choice = 0;
            break;
          case 1: {
            // Saving a replay needs room for it and a free place in the list.
            const bool space = CheckFreeBlocks(kReplayBlocks, nullptr);
            // Without a profile manager the count is 0, so the answer depends on the free space
            // alone.
            choice = PauseReplayChoice(space, profiles != nullptr ? profiles->GetReplayCount() : 0);
            break;
          }
          case 2:
            choice = 5;
            break;
          case 3:
            choice = 1;
            break;
          case 4:
            if (profiles != nullptr) {
              // Both flags are cleared before the save indicator is shown, so the outcome of an
              // earlier save cannot pass for this one's.
              profiles->SetSaveDone(false);
              profiles->SetSaveOk(false);
            }
            if (setup != nullptr) SaveIndicatorUpdate(true, false, *setup);
            choice = 4;
            break;
          case 5:
            // The overlay is requested first, then the menu is left by choice 0, the same way as
            // resuming.
            RequestObjectivesOverlay(menu);
            choice = 0;
            result = kShellResultProceed;
            break;
          default:
            return;
        }
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    case kPausedView:
      // Back from the pause menu: the menu closes and play goes on.
      if (menu != nullptr) {
        ShowMenu(false, menu, true);
        menu->paused_by_menu = 0;
      }
      choice = 0;
      result = kShellResultProceed;
      LOG_INFO(logcat::kUI, "level resumed");
      return;
    case kReplayQuit:
      if (TakeEither(kMenuStart, kMenuAction)) {
        // Item 1 quits. Confirming any other item falls through to the resume code below, just as
        // BACK or B does.
        if (FocusedMenuItem(page) == 1) {
          ReturnToFrontEnd(data);
          result = kShellResultProceed;
          return;
        }
      } else if (!TakeEither(kMenuBack, kMenuBButton)) {
        return;
      }
      CGameState::Get().SetPaused(false);
      if (menu != nullptr) {
        ShowMenu(false, menu, true);
        menu->paused_by_menu = 0;
      }
      result = kShellResultBack;
      return;
    case kScoreOverview:
    case kScorePerformance:
    case kScoreMedals:
    case kMpScoreOverview:
    case kMpScoreOverview + 1:
    case kMpScoreMedals: {
      // Once the whole network game is over there is no paging: A or START leads to the front end
      // and no score is recorded.
      if (InNetworkGame() && keeper.game_over != 0) {
        if (TakeEither(kMenuAction, kMenuStart)) {
          ReturnToFrontEnd(data);
          result = kShellResultProceed;
        } else {
          HandleFriendsButton();
        }
        return;
      }
      // The triggers turn the pages; A or START goes on.
      static constexpr uint32_t kPageChoices[3][2] = {{5, 4}, {3, 5}, {4, 3}};
      // Screen 81 and screen 131 both give index 1, whose row {3, 5} means choice 3 on the left
      // trigger and 5 on the right. The pages form a ring: from index 0 the left trigger gives 5,
      // the choice that leads to the last page.
      const uint32_t page_index = screen >= kMpScoreOverview ? screen - kMpScoreOverview : screen - kScoreOverview;
      const uint32_t* pages = kPageChoices[page_index];
      if (LatchButtonPress(kMenuLeftTrigger)) {
        choice = pages[0];
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuRightTrigger)) {
        choice = pages[1];
        result = kShellResultProceed;
      } else if (TakeEither(kMenuAction, kMenuStart) || AnyStartPressed()) {
        const bool won = keeper.winning_faction != CScoreKeeper::kNoWinner &&
                         keeper.winning_faction == CPlayerManager::Get().current_faction;
        // Tested before the win, so a network mission records no level score and opens no next
        // level, whoever won.
        if (InNetworkGame()) {
          ReturnToFrontEnd(data);
          choice = 0;
        } else if (!won) {
          // The mission failed: the abort screen offers a restart.
          if (menu != nullptr) menu->kind = kMenuKindFailedPause;
          // The kind set above is left standing and no menu is opened here, unlike in
          // LevelOpenKind. The front-end package is not requested either, since a restart may
          // follow.
          choice = 2;
        } else {
          if (profiles != nullptr && profiles->RecordLevelScore()) {
            // The profile's record of the level takes the mission's rating
            // and feats; storage gets it with the profile's next save.
            const ScoreRecord& score = *profiles->LevelScore();
            uint32_t feats = 0;
            for (uint16_t count : score.featCounts) feats += count;
            LOG_INFO(logcat::kUI, "profile level score: %u finish(es), average rating %.1f, %u feat(s)",
                     score.finishes, static_cast<double>(score.averageRating), feats);
          }
          choice = 0;
          if (setup != nullptr && setup->CampaignId() == MainCampaignId()) {
            const MainCampaignPlace place = PlaceInMainCampaign(setup->CampaignId(), setup->LevelId());
            // With 10 levels this is index 9. The last level has nothing to open, so it takes
            // choice 1 and the profile is saved at once.
            if (place.index >= 0 && static_cast<uint32_t>(place.index) + 1 == place.count) {
              choice = 1;
              if (profiles != nullptr) profiles->Save();
            } else if (OpenNextMainLevel(profiles, setup, place)) {
              // The setup record and the shell data must name the same level, so both move to the
              // one just opened.
              setup->SelectCampaign(MainCampaignId());
              data.selected_level = place.next_level;
              setup->SetLevelId(place.next_level);
            }
          }
          // Shared by both won outcomes, and it comes after the setup record has been moved on.
          ReturnToFrontEnd(data);
        }
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "scores left: mission %s", won ? "won" : "failed");
      } else {
        HandleFriendsButton();
      }
      return;
    }
    case kFrontEndLoading:
      // Back in the front end after a level, once its pages are loaded.
      if (!CShellState::Get().IsActive() || !data.Flag(kShellFlagLevelLoaded)) return;
      // The attract context leaves the input stack only when a controller has been chosen.
      if (ChosenControllerPort() >= 0 && menu != nullptr)
        CInputSystem::Get().Stacks().main.Remove(&menu->attract_context);
      SuppressOnlineNotifications(false);
      HideNotificationWidgets();
      CShellState::Get().StartMusic();
      // Outside network games the profile decides which level is selected. After a win its last
      // level is the one OpenNextMainLevel stored, so the front end stands on the new level.
      if (!InNetworkGame() && setup != nullptr && profiles != nullptr) {
        setup->SelectCampaign(profiles->GetLastCampaign());
        data.selected_level = profiles->GetLastLevel();
        setup->SetLevelId(data.selected_level);
      }
      choice = 0;
      if (setup != nullptr && setup->NewLevelNotice()) {
        // Cleared as it is read, so the notice for a new level appears once.
        setup->SetNewLevelNotice(false);
        choice = 1;
      }
      result = kShellResultProceed;
      return;
    case kLevelFailed:
      if (TakeEither(kMenuAction, kMenuStart)) {
        bool from_network = false;
        // Item 0 restarts from the campaign's save if there is one, item 1 goes on without looking
        // for a save, and item 2 opens the movie menu. Items 0 and 1 clear the loaded flag,
        // because the loading screen would otherwise take the old level as ready.
        switch (FocusedMenuItem(page)) {
          case 0:
            data.SetFlag(kShellFlagLevelLoaded, false);
            if (setup != nullptr && profiles != nullptr &&
                profiles->FindCampaignSave(setup->CampaignId(), &from_network))
              setup->PrepareRecordBuffer(true);
            choice = 0;
            break;
          case 1:
            data.SetFlag(kShellFlagLevelLoaded, false);
            choice = 1;
            break;
          case 2:
            choice = 2;
            LevelOpenKind(menu, kMenuKindMovie, true);
            break;
          default:
            return;
        }
        result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    case kMovieBeforeLevel: {
      // Any of the four buttons ends this movie, and no skip packet is sent, unlike for the intro
      // and ending movies. The chain stops at the first latched press, so later buttons are not
      // read in that pass.
      const bool taken = LatchButtonPress(kMenuAction) || LatchButtonPress(kMenuStart) ||
                         LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton);
      if (!ShellMovie().done && !taken) return;
      EndScreenMovie();
      // The level comes after this movie, so the loading screen has to wait for a fresh load.
      data.SetFlag(kShellFlagLevelLoaded, false);
      bool from_network = false;
      // The same preparation as item 0 of the failed-level screen: the record buffer is prepared
      // only when the campaign has a save. The from_network answer is not used further.
      if (setup != nullptr && profiles != nullptr && profiles->FindCampaignSave(setup->CampaignId(), &from_network))
        setup->PrepareRecordBuffer(true);
      result = kShellResultProceed;
      return;
    }
    default:
      // An overlay gets the screen first; HandleOwnScreen runs only for screens that no overlay
      // handled.
      if (!HandleOverlayScreen(*this, menu)) HandleOwnScreen();
      return;
  }
}
