#include "shell/shell_services.h"

#include <new>

#include "app/app_state.h"
#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {
CMenuFlow* g_menu = nullptr;
CRecentPlayers* g_recent = nullptr;
// The list outlives every change of state: static storage, not the engine heap.
alignas(CRecentPlayers) unsigned char g_recent_storage[sizeof(CRecentPlayers)];
// The faction a player belongs to before a level names another.
constexpr uint32_t kDefaultFactionHash = CrcStringConst("FirstFaction");
}  // namespace

CShellFlow& CShellFlow::Get() {
  static CShellFlow flow;
  return flow;
}

void CShellFlow::Update(const void*) {
  TraceCall("CShellFlow::Update");
  ++updates;
  CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
}

CMenuFlow* CMenuFlow::StartMenus() {
  TraceCall("CMenuFlow::StartMenus");
  ShutdownMenus();
  g_menu = new (MemAlloc(sizeof(CMenuFlow))) CMenuFlow;
  return g_menu;
}
void CMenuFlow::ShutdownMenus() {
  if (g_menu == nullptr) return;
  TraceCall("CMenuFlow::ShutdownMenus");
  g_menu->~CMenuFlow();
  MemFree(g_menu);
  g_menu = nullptr;
}
CMenuFlow* CMenuFlow::Get() { return g_menu; }
void CMenuFlow::UpdateMenus(uint32_t) { TraceCall("CMenuFlow::UpdateMenus"); }
void CMenuFlow::RenderMenus() { TraceCall("CMenuFlow::RenderMenus"); }

CAudioSettings& CAudioSettings::Get() {
  static CAudioSettings settings;
  return settings;
}
void CAudioSettings::DeleteMovies() {
  TraceCall("CAudioSettings::DeleteMovies");
  movie_count = 0;
  side_text = nullptr;
}

MoviePool& CMovieManager::Get() {
  static MoviePool pool;
  return pool;
}

CMovieSurface& CMovieSurface::Get() {
  static CMovieSurface surface;
  return surface;
}
void ReleaseShellMovie() { TraceCall("ReleaseShellMovie"); }

CPlayerManager& CPlayerManager::Get() {
  static CPlayerManager manager;
  return manager;
}
void CPlayerManager::ResetForLevel() {
  TraceCall("CPlayerManager::ResetForLevel");
  campaign_records = 0;
  current_faction = kDefaultFactionHash;
  players = 0;
}

void CPlayerManager::SetSlots(const uint8_t* slot_table) {
  TraceCall("CPlayerManager::SetSlots");
  if (slot_table != nullptr)
    for (size_t i = 0; i < sizeof slots; ++i) slots[i] = slot_table[i];
}
void CPlayerManager::MergeIntoLocalPlayer() {
  TraceCall("CPlayerManager::MergeIntoLocalPlayer");
  ++merges;
}

AudioOptionsRecord& AudioOptions() {
  static AudioOptionsRecord options;
  return options;
}
uint8_t* ShellPlayerRecord() {
  static uint8_t record[kShellPlayerRecordBytes] = {};
  return record;
}
void ApplyCampaignOptions() { TraceCall("ApplyCampaignOptions"); }

void LoadCreditsFile(CreditsText& credits) {
  TraceCall("LoadCreditsFile");
  credits.loaded = 1;
}
void FreeCreditsText(CreditsText& credits) {
  MemFree(credits.text);
  credits = CreditsText{};
}

void PublishEntryTexts() { TraceCall("PublishEntryTexts"); }
void PublishAllTextVariables() { TraceCall("PublishAllTextVariables"); }
void ResetNotificationWidgets(bool) { TraceCall("ResetNotificationWidgets"); }

CRecentPlayers* CRecentPlayers::Create() {
  Release();
  g_recent = new (g_recent_storage) CRecentPlayers;
  return g_recent;
}
CRecentPlayers* CRecentPlayers::Get() { return g_recent; }
void CRecentPlayers::Release() {
  if (g_recent == nullptr) return;
  g_recent->~CRecentPlayers();
  g_recent = nullptr;
}

void CPlayerManager::Serialize(CBitStream&, int) { TraceCall("CPlayerManager::Serialize"); }
