/*
 * Turns kills and game-mode events into lines of text for the HUD and keeps running counters of
 * them. A kill goes through PostKillMessage, which counts it, checks the game type, has
 * BuildKillLine fill the localized template of its kind and hands the line to Post. Events build
 * their own line and join at Post. All of them share the single state behind KillFeed(), in which
 * reports can run ahead of lines.
 */
#include "script/npc/kill_feed.h"

#include "core/debug/log.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "hud/hud_message_list.h"
#include "net/net_session.h"
#include "rules/score_keeper.h"
#include "world/core.h"

namespace {

// Indexed by the kill kind, so the order must follow the kKill constants: entry 0 is kKillShot,
// entry 4 kKillTankDestroyed.
constexpr uint32_t kKindKeys[] = {CrcStringConst("code.mp.killed"), CrcStringConst("code.mp.sniped"),
                                  CrcStringConst("code.mp.explode"), CrcStringConst("code.mp.tanked"),
                                  CrcStringConst("code.mp.tank_dest")};
constexpr uint32_t kControlVehicle = 3;

// "name (faction)" of the core, cut to the buffer.
void PartyText(const CCore& core, char16_t (&out)[kKillLineCapacity]) {
  const char16_t* arguments[] = {GetScoreRecordPlayerName(&core), GetFactionDisplayName(core.GetFaction())};
  FormatWideString(out, kKillLineCapacity, u"%1 (%2)", arguments, 2);
}

void Post(const char16_t* line) {
  ++KillFeed().lines;
  KillFeed().last_line = line;
  // In UTF-8 a 16-bit unit needs at most three bytes, so 256 * 3 = 768 bytes would hold a full
  // line.
  char narrow[kKillLineCapacity * 3];
  WideToNarrow(narrow, sizeof narrow, line);
  LOG_INFO("script", "kill feed: %s", narrow);
  PostHUDTextMessage(MessageTicker(), line);
}

}  // namespace

KillFeedState& KillFeed() {
  static KillFeedState state;
  return state;
}

uint32_t KillKindKey(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(sizeof kKindKeys / sizeof kKindKeys[0]) ? kKindKeys[kind] : 0u;
}

// The killer is tested first: when both cores are of the vehicle kind the result is kKillTanked,
// not kKillTankDestroyed. kKillSniped is not produced here; a caller has to pass it itself.
int32_t KillKindOf(const CCore* killer, const CCore* victim, bool explosion) {
  if (killer != nullptr && killer->control_kind == kControlVehicle) return kKillTanked;
  if (victim != nullptr && victim->control_kind == kControlVehicle) return kKillTankDestroyed;
  return explosion ? kKillExplosion : kKillShot;
}

bool KillFeedShown() {
  const uint32_t type = CNetSession::Get().GameType();
  return type == 3 || type == 4 || type == 6;
}

bool BuildKillLine(const CCore* killer, const CCore* victim, int32_t kind, char16_t (&out)[kKillLineCapacity]) {
  if (killer == nullptr || victim == nullptr) return false;
  char16_t victim_text[kKillLineCapacity];
  char16_t killer_text[kKillLineCapacity];
  PartyText(*victim, victim_text);
  PartyText(*killer, killer_text);
  // Two arguments: a "%3" in the template reads nothing.
  const char16_t* arguments[] = {victim_text, killer_text};
  FormatWideString(out, kKillLineCapacity, GetLocalizedText(KillKindKey(kind)), arguments, 2);
  return true;
}

void PostKillMessage(const CCore* killer, const CCore* victim, int32_t kind) {
  // Counted before the game type is checked, so reports and last_kind also move in games that show
  // no feed.
  ++KillFeed().reports;
  KillFeed().last_kind = kind;
  if (!KillFeedShown()) return;
  char16_t line[kKillLineCapacity];
  if (BuildKillLine(killer, victim, kind, line)) Post(line);
}

// Fixes the kind without asking KillKindOf, so a tank destroyed by another vehicle is still
// reported as kKillTankDestroyed.
void MPKillFeedReportTankDestroyed(const CCore* killer, const CCore* victim) {
  ++KillFeed().tanks_destroyed;
  PostKillMessage(killer, victim, kKillTankDestroyed);
}

void PostGameModeEventMessage(const CCore* core, uint32_t key) {
  if (!KillFeedShown() || core == nullptr || key == 0 || key == CrcStringConst("<None>")) return;
  const char16_t* arguments[] = {GetScoreRecordPlayerName(core), GetFactionDisplayName(core->GetFaction()),
                                 GetLocalizedText(key)};
  char16_t line[kKillLineCapacity];
  FormatWideString(line, kKillLineCapacity, u"%1 (%2) %3", arguments, 3);
  Post(line);
}
