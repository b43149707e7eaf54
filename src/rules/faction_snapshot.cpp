// The faction manager's share of the whole-world snapshot (value passes 4
// and 5): the faction and slot counts, then per faction its fire teams, the
// squad interface and its reserves, per slot its group ids and tickets, and
// last the status timer. The names are not carried: the reader needs the
// factions and slots the level load made, and refuses other counts.
#include <cstring>

#include "ai/ai_stream.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/faction_manager.h"

namespace {

constexpr uint32_t kCountBits = 16;
constexpr uint32_t kFactionBits = 4 * 32 + 1 + 32 + 2 + 1;

bool Refuse(const char* reason) {
  LOG_ERROR(logcat::kApp, "faction snapshot refused: %s", reason);
  return false;
}

}  // namespace

bool CFactionManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CFactionManager::Serialize");
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(factions_.Count()), kCountBits);
    stream.WriteBits(static_cast<uint32_t>(slots_.Count()), kCountBits);
    for (const CFaction* faction : factions_) {
      for (int i = 0; i < kCommandedFireTeams; ++i) stream.WriteBits(faction->fire_teams[i], 32);
      stream.WriteBool(faction->squad_interface != 0);
      stream.WriteBits(static_cast<uint32_t>(faction->reserves), 32);
      stream.WriteBits(static_cast<uint32_t>(faction->reserves_mode), 2);
      stream.WriteBool(faction->reserves_on_kill != 0);
    }
    for (const CFactionSlot* slot : slots_) {
      stream.WriteBits(static_cast<uint32_t>(slot->groups.Count()), kCountBits);
      for (uint32_t id : slot->groups) stream.WriteBits(id, 32);
      stream.WriteBits(static_cast<uint32_t>(slot->tickets), 32);
    }
    stream.WriteFloat(status_timer_);
    return true;
  }
  if (pass != 5) return true;
  if (StreamBitsLeft(stream) < 2 * kCountBits) return Refuse("no counts");
  const uint32_t faction_count = stream.ReadBits(kCountBits);
  const uint32_t slot_count = stream.ReadBits(kCountBits);
  if (faction_count != static_cast<uint32_t>(factions_.Count()) ||
      slot_count != static_cast<uint32_t>(slots_.Count()))
    return Refuse("its factions and slots are not the loaded level's");
  if (uint64_t{faction_count} * kFactionBits > StreamBitsLeft(stream)) return Refuse("factions cut short");
  for (CFaction* faction : factions_) {
    for (int i = 0; i < kCommandedFireTeams; ++i) faction->fire_teams[i] = stream.ReadBits(32);
    faction->squad_interface = stream.ReadBool() ? 1 : 0;
    faction->SetReserves(static_cast<int32_t>(stream.ReadBits(32)));
    const uint32_t mode = stream.ReadBits(2);
    faction->reserves_mode = mode <= kTicketsOnly ? static_cast<int32_t>(mode) : kTicketsOnly;
    faction->reserves_on_kill = stream.ReadBool() ? 1 : 0;
  }
  for (CFactionSlot* slot : slots_) {
    if (StreamBitsLeft(stream) < kCountBits) return Refuse("slots cut short");
    const uint32_t count = stream.ReadBits(kCountBits);
    if (uint64_t{count} * 32 + 32 > StreamBitsLeft(stream)) return Refuse("a group count beyond the stream");
    slot->groups.Clear();
    for (uint32_t i = 0; i < count; ++i) slot->groups.PushBack(stream.ReadBits(32));
    slot->SetTickets(static_cast<int32_t>(stream.ReadBits(32)));
  }
  if (StreamBitsLeft(stream) < 32) return Refuse("no status timer");
  const float timer = stream.ReadFloat();
  // A timer outside one interval (or not a number) restarts it.
  status_timer_ = (timer > 0.0f && timer <= kStatusInterval) ? timer : kStatusInterval;
  return true;
}
