/*
 * Keeps track of the one hint popup that is current and answers what it shows and whether it may
 * be shown. A popup waits for its trigger list and delay, tests the list once more after OnDelay,
 * and then either becomes g_current in OnReallyActivate or goes back to waiting. Once it is
 * current, an end trigger or a timer can take it down, and those paths first check that it is
 * still the current one. The free functions read g_current, so text and images come from whichever
 * popup was set last.
 */
#include "script/active_popup.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/serial/bit_stream.h"
#include "foundation/profile/campaign_file.h"
#include "rules/side_relations.h"
#include "script/logical_expressions.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "ui/ui_manager.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivatePopup, "[CActivatePopupDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivatePopup, OnDeactivate);
SCRIPT_MEMBER_CALLBACK(CActivatePopup, OnEnd);
SCRIPT_MEMBER_CALLBACK(CActivatePopup, OnDelay);
SCRIPT_MEMBER_CALLBACK(CActivatePopup, OnReallyActivate);
SCRIPT_MEMBER_CALLBACK(CActivatePopup, OnBackToStart);

namespace {

// Points at a popup it does not own; the popup's destructor clears it, so no getter reads a
// destroyed popup.
const CActivatePopup* g_current = nullptr;
// The popup the console shows by hand; it lives until the level's reset.
std::unique_ptr<CActivatePopup> g_console_popup;

// Only the first token counts, taken from at most 127 characters; a null value is read as empty.
void ReadImageKey(uint32_t& image, const char* value) {
  char buffer[128] = {};
  std::snprintf(buffer, sizeof buffer, "%s", value != nullptr ? value : "");
  char* cursor = buffer;
  image = PopupImageKey(ScriptNextToken(cursor), GetLanguage());
}

}  // namespace

// The name is cut at its first dot, so HUD_LeftStick.tga and HUD_LeftStick give the same key. For
// the three stick images French and Italian hash _F or _I on from the name's hash; other names
// give one key in each language.
uint32_t PopupImageKey(const char* token, int32_t language) {
  if (token == nullptr || token[0] == '\0') return kPopupNoImage;
  std::string name(token);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  const uint32_t hash = CrcString(0, name.c_str());
  if (hash == 0 || hash == CrcStringConst("<None>")) return kPopupNoImage;
  const bool stick = hash == CrcStringConst("HUD_LeftStick") || hash == CrcStringConst("HUD_LeftStick_press") ||
                     hash == CrcStringConst("HUD_RightStick");
  if (stick && language == kLanguageFrench) return CrcString(hash, "_F");
  if (stick && language == kLanguageItalian) return CrcString(hash, "_I");
  return hash;
}

CActivatePopup::CActivatePopup() { deactivate_on_rearm_ = 1; }

CActivatePopup::~CActivatePopup() {
  if (g_current == this) g_current = nullptr;
  condition_ = CTrigger();
}

void CActivatePopup::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  // Image names stay out of the table because their key needs the cut and the language, which is
  // the one set at the time of reading.
  if (ParamKeyIs(key, "imageCRC")) return ReadImageKey(images_[0], value);
  if (ParamKeyIs(key, "image2CRC")) return ReadImageKey(images_[1], value);
  if (ParamKeyIs(key, "image3CRC")) return ReadImageKey(images_[2], value);
  static const ParamKey<CActivatePopup> kKeys[] = {
      {"textCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivatePopup, text_key_)},
      {"delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivatePopup, delay_)},
      {"EndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivatePopup, end_trigger_)},
      {"UseEndTimer", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivatePopup, use_end_timer_)},
      {"EndTime", ParamKind::kFloat, BEHAVIOUR_PARAM(CActivatePopup, end_time_)},
      {"AlwaysDisplay", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivatePopup, always_display_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivatePopup::Activate(bool on) {
  if (on) {
    ReplaceHeldTrigger(condition_, BuildListTrigger());
    ScheduleCallback(kOnDelayCallback, condition_, delay_);
    return;
  }
  if (g_current == this) SetActivePopup(nullptr);
  CScriptManager::Get().CancelCallback(this, kOnDeactivateCallback, true);
}

// The delay is over, so the list is tested again through two opposite callbacks: still true leads
// to OnReallyActivate, gone false during the wait leads to OnBackToStart.
bool CActivatePopup::OnDelay() {
  ReplaceHeldTrigger(condition_, BuildListTrigger());
  ScheduleCallback(kOnReallyActivateCallback, condition_, 0.0f);
  ScheduleCallback(kOnBackToStartCallback, CTrigger(MakeNotExpression(condition_)), 0.0f);
  return false;
}

bool CActivatePopup::OnBackToStart() {
  ScheduleCallback(kOnDelayCallback, condition_, delay_);
  return false;
}

bool CActivatePopup::OnReallyActivate() {
  SetActivePopup(this);
  CScriptManager& scripts = CScriptManager::Get();
  // Cancelling must come before the scheduling below, or it would remove the new end callbacks as
  // well. It also drops the OnBackToStart callback left from OnDelay.
  scripts.CancelEntriesFor(this);
  ScheduleCallback(kOnEndCallback, scripts.GetTrigger(end_trigger_), 0.0f);
  // The timer needs both the flag and a time above zero; otherwise this popup sets no time limit.
  if (use_end_timer_ != 0 && end_time_ > 0.0f)
    ScheduleCallback(kOnDeactivateCallback, CTimerTrigger::Create(end_time_, false, true, false), 0.0f);
  Finish();
  return false;
}

bool CActivatePopup::OnEnd() {
  // Another popup may have replaced this one, and the end of this one must not take it down.
  if (g_current != this) return false;
  SetActivePopup(nullptr);
  CScriptManager::Get().CancelEntriesFor(this);
  return false;
}

bool CActivatePopup::OnDeactivate() {
  if (g_current == this) SetActivePopup(nullptr);
  return false;
}

void CActivatePopup::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(g_current == this ? 1u : 0u, 1);
  } else if (pass == 5) {
    // The one bit must still be there: at position 64 of 64, 65 exceeds 64 and a load fault is
    // noted. The sum is made in 64 bits so that it cannot wrap at the 32-bit limit.
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("a hint popup");
    if (stream.ReadBits(1) != 0) {
      g_current = this;
    } else if (g_current == this) {
      // A saved 0 clears the pointer only when it points here, so it does not undo another popup
      // already loaded as the current one.
      g_current = nullptr;
    }
  }
}

std::string CActivatePopup::DescribeState() const {
  char line[160];
  std::snprintf(line, sizeof line, "text 0x%08X, %d image(s), delay %.2f s%s", text_key_,
                images_[0] == kPopupNoImage ? 0 : (images_[1] == kPopupNoImage ? 1 : (images_[2] == kPopupNoImage ? 2 : 3)),
                static_cast<double>(delay_), g_current == this ? ", shown" : "");
  return line;
}

void CActivatePopup::SetHint(uint32_t text_key, const uint32_t (&images)[3]) {
  text_key_ = text_key;
  for (int i = 0; i < 3; ++i) images_[i] = images[i];
}

const CActivatePopup* GetActivePopup() { return g_current; }

void SetActivePopup(const CActivatePopup* popup) {
  g_current = popup;
  if (popup != nullptr)
    LOG_INFO("script", "hint popup shown: text key 0x%08X, images 0x%08X 0x%08X 0x%08X", popup->TextKey(),
             popup->Image(0), popup->Image(1), popup->Image(2));
}

uint32_t GetActivePopupImage(int i) { return g_current != nullptr ? g_current->Image(i) : kPopupNoImage; }

// Counting stops at the first empty slot: with only the first and third image set the answer is 1.
int GetActivePopupImageCount() {
  if (g_current == nullptr) return 0;
  int count = 0;
  while (count < 3 && g_current->Image(count) != kPopupNoImage) ++count;
  return count;
}

const char16_t* GetActivePopupText() {
  if (g_current == nullptr || g_current->TextKey() == 0) return nullptr;
  return GetLocalizedText(g_current->TextKey());
}

bool HintsAllowedAtDifficulty() {
  if (CSideRelations::Get().difficulty != CSideRelations::kHard) return true;
  // At the hardest difficulty only a level whose record asks for them (bit 0
  // of its flags) shows hints; a level outside every campaign has no record
  // to forbid them.
  const CGameSetup* setup = CGameSetup::Get();
  const LevelRecord* level =
      setup != nullptr
          ? CCampaignList::FindLevel(CCampaignList::Get().FindCampaign(setup->CampaignId()), setup->LevelId())
          : nullptr;
  // Flags of 5 have bit 0 set and allow hints; flags of 4 do not.
  return level == nullptr || (level->flags & 1u) != 0;
}

bool HintMayShow() {
  if (g_current == nullptr || IsMultiplayerGame() || CGameStatus::Get().HasPlayback()) return false;
  if (!HintsAllowedAtDifficulty()) return false;
  const bool quiet = !CCinematicManager::Get().kill_cam.IsShowing() && CScriptManager::Get().endedFlag == 0;
  // AlwaysDisplay overrides only the kill cam and endedFlag, not the multiplayer, playback and
  // difficulty tests above.
  return g_current->AlwaysDisplay() || quiet;
}

void ShowConsoleHint(uint32_t text_key, const uint32_t (&images)[3]) {
  // One popup object is reused, so a new console hint overwrites the text and images of the last
  // one.
  if (g_console_popup == nullptr) g_console_popup = std::make_unique<CActivatePopup>();
  g_console_popup->SetHint(text_key, images);
  SetActivePopup(g_console_popup.get());
}

void ResetActivePopups() {
  // A script's popup loses its place here too, but only the console's popup is destroyed.
  g_current = nullptr;
  g_console_popup.reset();
}
