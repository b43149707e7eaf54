#pragma once
// The multiplayer kill feed: in the network games of types 3, 4 and 6, a
// line for every kill ("%1" the victim, "%2" the killer, each as "name
// (faction)") in the template of the kill's kind, and a line for each event
// of a game-mode object, posted on the HUD's message ticker.
#include <cstdint>
#include <string>

class CCore;

// Kinds of kill.
inline constexpr int32_t kKillShot = 0;
inline constexpr int32_t kKillSniped = 1;
inline constexpr int32_t kKillExplosion = 2;
inline constexpr int32_t kKillTanked = 3;
inline constexpr int32_t kKillTankDestroyed = 4;
// The lines are built into buffers of this many characters.
inline constexpr int32_t kKillLineCapacity = 256;

struct KillFeedState {
  uint32_t reports = 0;
  int32_t last_kind = -1;
  uint32_t tanks_destroyed = 0;
  // The lines posted, and the last one.
  uint32_t lines = 0;
  std::u16string last_line;
};
KillFeedState& KillFeed();

// The text key of the kind ("code.mp.killed" ...); 0 (the missing key's
// fallback) for another kind.
uint32_t KillKindKey(int32_t kind);
// The kind of a soldier's death at a known killer's hand: the killer's core
// a vehicle core 3, else the victim's 4, else an explosion 2, else 0.
int32_t KillKindOf(const CCore* killer, const CCore* victim, bool explosion);
// The game type shows the feed (3, 4 or 6).
bool KillFeedShown();
// The line of a kill; false (nothing written) without both cores.
bool BuildKillLine(const CCore* killer, const CCore* victim, int32_t kind, char16_t (&out)[kKillLineCapacity]);

// Posts the kill's line in a network game of the feed's types.
void PostKillMessage(const CCore* killer, const CCore* victim, int32_t kind);
// The callers' name for PostKillMessage.
inline void MPKillFeedReport(const CCore* killer, const CCore* victim, int32_t kind) {
  PostKillMessage(killer, victim, kind);
}
void MPKillFeedReportTankDestroyed(const CCore* killer, const CCore* victim);
// "name (faction) text" for a game-mode object's event; nothing for key 0
// or "<None>".
void PostGameModeEventMessage(const CCore* core, uint32_t key);
