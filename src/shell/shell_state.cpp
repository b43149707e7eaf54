#include "shell/shell_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/legal_screen.h"
#include "app/level/campaign_content.h"
#include "app/level/downloaded_content.h"
#include "app/level/level_package.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_storage.h"
#include "app/program_start.h"
#include "app/screen_shots.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/files/disk_error.h"
#include "core/files/package_manager.h"
#include "core/math/fpu_control.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_services.h"
#include "hud/text_panel_style.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "platform/clock/clock.h"
#include "platform/fs/file_system.h"
#include "render/frame_canvas.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "shell/bonus_movie_list.h"
#include "shell/credits_scroll.h"
#include "shell/lobby_slots.h"
#include "shell/menu_flow.h"
#include "shell/profile_boot.h"
#include "shell/selection_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "shell/startup_screens.h"
#include "ui/console_ui_manager.h"
#include "ui/menu_pages.h"
#include "ui/ui_manager.h"

namespace {
// Built by this file's static initialiser, so "Shell" is registered before
// the program's entry runs.
CShellState& g_shell_state = CShellState::Get();

constexpr int kChapters = 4;
constexpr uint32_t kMusicStreaming = 2000;
constexpr uint32_t kMemoryBanksFreeBlocks = 389;
constexpr int kSoundValueMusicShare = 1;
// The page that verifies a downloaded level before it is played.
constexpr uint32_t kVerifyingScreen = 184;

bool g_front_end_started = false;

// Work done while the front end waits for the legal screen's time to pass:
// the background copies go on.
void PumpWhileWaiting() {
  platform::Clock().Sleep(1);
  AsyncYield();
  CPackageManager::Get().Update();
}

bool SpeechBankPath(char* out, int chapter) {
  return FormatDrivePath(out, "%sAudio\\SpeechChapter%d-HD.xwb", kContentRoot, chapter);
}

void QueueDrivePath(const char* format) {
  char path[CShellState::kPathCapacity];
  if (FormatDrivePath(path, format, kContentRoot)) CPackageManager::Get().Open(path);
}

// The large files the front end copies to the utility drive while the player
// is in the menus, the first chapter's speech first.
void QueueBackgroundCopies() {
  QueueDrivePath("%sAudio\\SpeechCommon-HD.xwb");
  QueueDrivePath("%smain.tex");
  QueueDrivePath("%sAudio\\Ingame-HD.xwb");
}

void QueueSpeechBank(int chapter) {
  char path[CShellState::kPathCapacity];
  if (SpeechBankPath(path, chapter)) CPackageManager::Get().Open(path);
}

// Whether the file's copy on the utility drive is complete (an empty file
// counts as copied).
bool CopyIsComplete(const char* path) {
  if (!platform::Files().FileExists(path)) return false;
  CAsyncFile file;
  file.Open(path);
  const bool complete = file.AlignedSize() == 0 || file.IsCacheCurrent();
  file.Close();
  return complete;
}

// Leaves the copies still open to finish, showing the first quarter of the
// loading bar; the level load goes on from 25 percent.
void FinishBackgroundCopies() {
  CPackageManager& packages = CPackageManager::Get();
  for (int i = 0; i < 2; ++i) {
    packages.Update();
    AsyncYield();
  }
  if (packages.IsIdle()) return;
  OpenLoadingScreen(false);
  auto remaining_bytes = [&packages] {
    const uint32_t queued = packages.QueuedBytes();
    const uint32_t loaded = packages.GetLoadedBytes();
    return static_cast<float>(queued > loaded ? queued - loaded : 0);
  };
  const float total = remaining_bytes();
  while (!packages.IsIdle()) {
    LoadingScreenUpdate(-1.0f, ExitCopyProgress(remaining_bytes(), total));
    packages.Update();
    // A short alertable wait, so the copies advance and no core spins.
    platform::Clock().Sleep(1);
    AsyncYield();
  }
  CloseLoadingScreen();
  SetLoadingScreenBase(25.0f);
}

// Stores the names of the level that loads next: the campaign's content
// directory (empty for a campaign of the disc), the level's name and the
// hash of the campaign's list key.
void PrepareNextLevel() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr) return;
  CCampaignList& campaigns = CCampaignList::Get();
  const CampaignEntry* campaign = campaigns.FindCampaign(setup->CampaignId());
  if (campaign == nullptr) campaign = campaigns.GetEntry(0);
  if (campaign == nullptr) return;
  const char* content = campaign->ContentName();
  DownloadedCampaignDirectory.Assign(content != nullptr ? content : "");
  if (const LevelRecord* level = CCampaignList::FindLevel(campaign, setup->LevelId())) {
    // SetCurrentLevelName keeps at most 63 characters.
    SetCurrentLevelName(level->name);
  }
  if (const CampaignData* data = campaign->Data(); data != nullptr && data->Path() != nullptr)
    SetChosenCampaignKey(CrcString(0, data->Path()));
}

// The chapter of the level the game-setup record names: 1 without a level,
// 0 when its record gives none.
int ChapterToKeep() {
  const CGameSetup* setup = CGameSetup::Get();
  if (setup == nullptr || setup->LevelId() == 0) return 1;
  const CCampaignList& campaigns = CCampaignList::Get();
  const CampaignEntry* campaign = campaigns.FindCampaign(setup->CampaignId());
  const LevelRecord* level =
      campaign != nullptr ? CCampaignList::FindLevel(campaign, setup->LevelId()) : nullptr;
  return level != nullptr ? static_cast<int>(level->chapterNumber) : 0;
}

}  // namespace

bool FormatDrivePath(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(out, CShellState::kPathCapacity, format, args);
  va_end(args);
  if (length >= 0 && static_cast<size_t>(length) < CShellState::kPathCapacity) return true;
  char whole[1024];
  va_start(args, format);
  std::vsnprintf(whole, sizeof whole, format, args);
  va_end(args);
  LOG_ERROR(logcat::kFiles, "path %s is longer than %zu characters; not used", whole,
            CShellState::kPathCapacity - 1);
  out[0] = 0;
  return false;
}

float ExitCopyProgress(float remaining, float total) {
  if (!(total > 0.0f)) return 25.0f;
  const float r = std::clamp(remaining, 0.0f, total);
  return 25.0f - 25.0f * r / total;
}

bool FrontEndStarted() { return g_front_end_started; }

bool VerifySelectedContent() {
  const uint32_t level = CUIManager::Get().selected_level;
  const bool verified = VerifyCampaignContent(level);
  LOG_INFO(logcat::kUI, "downloaded level %08X %s", level, verified ? "verified" : "failed its verification");
  return verified;
}

bool ReloadProfileSettings() {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles != nullptr && BootProfiles()) {
    const ProfileName name = profiles->CurrentProfileName();
    profiles->SelectProfileByName(name.Text());
    g_front_end_started = true;
    return true;
  }
  uint32_t missing = 0;
  return CheckFreeBlocks(kMemoryBanksFreeBlocks, &missing);
}

CShellState::CShellState() : CAppState(CrcStringConst("Shell")) {}

CShellState::~CShellState() {
  // Quitting leaves the state before static destruction; a state that is
  // still active and current here (the program stopped without quitting)
  // exits first. One the manager no longer runs has nothing left to exit.
  if (active_ != 0 && CAppStateManager::Get().Current() == this) Exit();
  CAppStateManager::Get().Unregister(this);
}

CShellState& CShellState::Get() {
  static CShellState state;
  return state;
}

void CShellState::ResetForNewRun() {
  entered_before_ = false;
  loading_screens_shown_ = 0;
  CShellData::Get().Reset();
  ResetStartUpScreens();
  ResetSelectionScreens();
  ClearActiveControllerPort();
  static_cast<CConsoleUIManager&>(CUIManager::Get()).ResetFlow();
}

void CShellState::Enter() {
  if (entered_before_) {
    OpenLoadingScreen(false);
    ++loading_screens_shown_;
  }
  active_ = 1;
  frames_ = 0;
  LOG_INFO(logcat::kApp, "front end entered");
  BuildCampaignList(0);
  // The front end is here: the loading screen starts levels again.
  if (CGameSetup* setup = CGameSetup::Get()) setup->SetFrontEndRequest2(false);
  // The front end's package: no loading screen of its own, no level
  // cinematics; its contents are set up, then its loading directory goes.
  // Without its package the front end has no pages, fonts or textures and
  // can start no level: a package on the disc that is there but does not
  // load (damaged, or with records refused) is a disc that cannot be read.
  // Without one at all the front end runs as it can.
  char package[kPathCapacity] = {};
  bool tried = false;
  bool package_usable = true;
  if (CGameSetup* setup = CGameSetup::Get();
      setup != nullptr && FormatDrivePath(package, "%sChapters\\%s", kContentRoot, "Shell.pak")) {
    setup->BuildShellPackagePath();
    std::snprintf(package, sizeof package, "%s", setup->PackageName());
    package_usable = LoadLevelPackage(package);
    tried = true;
  }
  if (!ControllerMapsPacked()) {
    const uint32_t bytes = LoadControllerMaps();
    InitControllerInput(MemAlloc(bytes), bytes);
  }
  if (CRenderer* renderer = GetRenderer()) renderer->SetFallbackTexture(CrcStringConst("default"));
  PostLoadShellPackage();
  if (tried && (!package_usable || LevelPackageRecordsRefused()) && platform::Files().FileExists(package)) {
    LOG_ERROR(logcat::kApp, "the front end's package %s cannot be used: the front end cannot run", package);
    if (IsDiscPath(package)) CallDiskErrorHandler(package);
  }
  LevelPackageEndLoading();
  if (entered_before_) CloseLoadingScreen();
  entered_before_ = true;
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    sound->LoadWaveBankFromMemory("ui-mem");
    sound->LoadWaveBankFromMemory("shell-mem");
    sound->LoadWaveBank("music-dvd", kMusicStreaming);
  }
  CMenuSounds* menu = CMenuSounds::StartMenus();
  CBonusMovieList::Get().Load("bonus.dat");
  // The menu takes the controller at once; the attract context goes on top
  // until START is pressed on the start screen.
  if (menu != nullptr) {
    menu->SetMenuInputFocus(true, true);
    CInputSystem::Get().Stacks().main.Push(&menu->attract_context);
    menu->active = 0;
  }
  LoadMenuLayout("menu.ui");
  // Panel 0 carries the background's radio subtitles.
  for (int panel = 0; panel <= 3; ++panel) SetConsoleStyle(CTextPanel::Panel(panel));
  SuppressOnlineNotifications(true);
  HideNotificationWidgets();
  CLevelRender::Get().Init();
  SetFpuPrecision(0);
  if (const CRenderer* renderer = GetRenderer())
    SetupScreenProjection(renderer->BackBufferWidth(), renderer->BackBufferHeight());
  LoadCreditsFile(CCreditsScroll::Get());
  QueueBackgroundCopies();
  speech_chapter_ = 1;
  for (int chapter = 1; chapter <= kChapters; ++chapter) QueueSpeechBank(chapter);
  // Keep the legal screen up until its time has passed since it was drawn
  // (not in a run without real-time waits).
  const uint32_t stamp = LegalScreenTimeStamp();
  if (stamp != 0 && LegalScreenWaits()) {
    while (platform::Clock().TickCount() - stamp < kLegalScreenMinimumMs) PumpWhileWaiting();
  }
  CreateUIRegistryAndClearVariables();
  PublishShellTexts();
  PublishGameTexts();
  ResetNotificationWidgets(false);
  BootProfiles();
  // The current screen shows its page again (at start-up screen 0 shows
  // none, and the first update moves the flow on).
  CUIManager::Get().EnterScreen();
}

void CShellState::Exit() {
  SuppressOnlineNotifications(true);
  HideNotificationWidgets();
  PrepareNextLevel();
  // Outside a network game the lobby holds the single-player row of the
  // level about to load.
  if (CLobbySlots* lobby = CLobbySlots::Get(); lobby != nullptr && CGameSetup::Get() != nullptr && !IsMultiplayerGame())
    lobby->ResetForLevel(CGameSetup::Get()->LevelId());
  StopMusic();
  FreeCreditsText(CCreditsScroll::Get());
  CMenuSounds::ShutdownMenus();
  CLevelRender::Get().Unload();
  CLevelRender::Get().Reset();
  CCampaignList::Get().ReleasePreviewCampaign();
  active_ = 0;
  SetLoadingScreenBase(0.0f);
  // The other chapters' speech banks are not needed by the level: their
  // queued copies go, and the current copy only when it is one of them.
  CPackageManager& packages = CPackageManager::Get();
  for (int chapter = 1; chapter <= kChapters; ++chapter) {
    if (chapter == speech_chapter_) continue;
    char path[kPathCapacity];
    if (!SpeechBankPath(path, chapter)) continue;
    while (!packages.IsIdle(path))
      if (!packages.Remove(path)) packages.CancelCurrent();
  }
  if (DownloadedCampaignDirectory.IsEmpty()) {
    char cinematic[kPathCapacity];
    if (FormatDrivePath(cinematic, "%sCinematics\\%s.cin", kContentRoot, GetCurrentLevelName()) &&
        packages.IsIdle(cinematic))
      packages.Open(cinematic);
  }
  // A movie from the disc holds the background copies while it plays: the
  // front end's movie stops before the exit waits for them.
  ReleaseShellMovie();
  FinishBackgroundCopies();
  LOG_INFO(logcat::kApp, "front end left");
}

void CShellState::Restart() {
  Exit();
  Enter();
}

CSoundHandle* CShellState::StartMusic() {
  if (music_cue_ != nullptr) return music_cue_;
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound == nullptr) return nullptr;
  sound->SetValue(kSoundValueMusicShare, CPackageManager::Get().IsIdle() ? 10000 : 0);
  music_cue_ = PlaySoundCueTracked(sound, SoundSource::kMusic, CrcStringConst("music::shell_music"));
  return music_cue_;
}

bool CShellState::ResumeFrontEnd() {
  StartMusic();
  SuppressOnlineNotifications(false);
  HideNotificationWidgets();
  // A player already holds a pad: the attract movies no longer take it.
  if (ChosenControllerPort() >= 0)
    if (CMenuSounds* menu = CMenuSounds::Get()) CInputSystem::Get().Stacks().main.Remove(&menu->attract_context);
  const bool reloaded = ReloadProfileSettings();
  LOG_INFO(logcat::kApp, "front end resumed after the downloader: profile settings %s",
           reloaded ? "read" : "not read");
  return reloaded;
}

void CShellState::StopMusic() {
  if (music_cue_ == nullptr) return;
  music_cue_->StopAndReleaseCue();
  music_cue_->Release();
  music_cue_ = nullptr;
}

void CShellState::KeepChapterBankFirst() {
  CPackageManager& packages = CPackageManager::Get();
  if (!ingame_bank_seen_) {
    char ingame[kPathCapacity];
    if (!FormatDrivePath(ingame, "%sAudio\\Ingame-HD.xwb", kContentRoot)) return;
    if (packages.IsIdle(ingame) && !CopyIsComplete(ingame)) return;
    ingame_bank_seen_ = true;
  }
  const int chapter = ChapterToKeep();
  if (chapter == 0 || chapter == speech_chapter_) return;
  char path[kPathCapacity];
  if (!SpeechBankPath(path, chapter) || CopyIsComplete(path)) return;
  speech_chapter_ = chapter;
  packages.CancelCurrent();
  packages.Reset();
  QueueSpeechBank(chapter);
  for (int other = 1; other <= kChapters; ++other)
    if (other != chapter) QueueSpeechBank(other);
  LOG_INFO(logcat::kApp, "speech bank of chapter %d copied first", chapter);
}

void CShellState::Tick() {
  CClock& real = CClock::GetRealClock();
  real.Elapsed();
  const uint32_t elapsed_ms = real.GetLastStep();
  UpdateControllerInput(elapsed_ms);
  CUIManager& ui = CUIManager::Get();
  if (ui.CurrentScreen() == kVerifyingScreen) {
    // The downloaded campaign's files are checked in this frame; the page
    // goes on when they verify (2), else to the corrupt-content message (3).
    ui.SystemEvent(VerifySelectedContent() ? CUIManager::kSystemEventContentVerified
                                           : CUIManager::kSystemEventContentFailed,
                   0, 0);
  } else {
    CMenuSounds::UpdateMenus(elapsed_ms);
  }
  CPackageManager& packages = CPackageManager::Get();
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    sound->SetValue(kSoundValueMusicShare, packages.IsIdle() ? 10000 : 0);
    sound->Update(real.GetLastStepSeconds());
  }
  packages.Update();
  CCampaignList::Get().UpdatePreview();
  KeepChapterBankFirst();
  if (!packages.IsIdle()) AsyncYield();
}

void CShellState::Render() {
  ApplyGammaRampIfDirty();
  // The pages are drawn on the frame surface once a page was shown; until
  // then the legal screen stays up. After that a screen without a page is
  // still drawn and presented: the present paces the frame, and a paced
  // front end that skipped it would run its frames as fast as the machine
  // allows while its searches and joins wait on the real clock.
  const CMenuSounds* menu = CMenuSounds::Get();
  if (menu == nullptr || menu->page_shown == 0) return;
  GetFrameCanvas().FillRect(0.0f, 0.0f, 640.0f, 480.0f, 0xFF000000u);
  CMenuSounds::RenderMenus();
  PresentDisplay();
  TakeScreenShotOnChange(CUIManager::Get().CurrentScreen());
}

void CShellState::Update() {
  ++frames_;
  Tick();
  if (active_ != 0) Render();
}
