#pragma once
// Manual triggers: conditions whose value code sets by name (or the
// game-message layer through the manual-trigger message). One program-wide
// map finds them by name hash (holding no reference), and one unnamed
// trigger that is always true serves as the default condition.
#include <cstdint>
#include <vector>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CBitStream;

class CManualTrigger final : public CEventExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CManualTrigger");

  // A new trigger under `name_hash` (0 for none) with the value stored by the
  // latch rule, the active bit as asked and the evaluated bit set; a named
  // one joins the map unless the name is taken (the first keeps it). The
  // trigger has two references: the manager's and the result's.
  static CTrigger Create(bool value, bool active, uint32_t name_hash);
  // The trigger registered under the hash; null for 0 or none.
  static CManualTrigger* FindByName(uint32_t name_hash);
  // False for 0 or no such trigger (`out` untouched); else the value bit,
  // whatever the active bit.
  static bool GetValueByName(uint32_t name_hash, bool& out);
  // False for 0 or no such trigger; else stores the value with the latch
  // rule and always the extra word (the entity id of the unit that caused
  // the change, or 0).
  static bool SetByName(uint32_t name_hash, bool value, uint32_t extra_word);
  // The shared always-true trigger, made on the first call after each level
  // teardown.
  static CTrigger GetAlwaysTrue();
  static void ReleaseAlwaysTrue();
  static CManualTrigger* AlwaysTrue();
  // Passes 2 and 3: a reference to the always-true trigger.
  static void SerializeAlwaysTrue(CBitStream& stream, int pass);
  // The factory of a load: reads the name hash of pass 0.
  static CExpression* CreateForLoad(CBitStream& stream);
  // Empties the map without touching the triggers (the level's end, when
  // some are still held).
  static void ForgetAll();
  // Number of named triggers in the map.
  static int NamedCount();
  // Calls `visit` for each named trigger in name-hash order.
  template <class Visit>
  static void ForEachNamed(Visit visit);

  explicit CManualTrigger(uint32_t name_hash);
  // Leaves the map when the entry of its name is itself.
  ~CManualTrigger() override;

  void Serialize(CBitStream& stream, int pass) override;
  uint32_t GetType() const override { return kTypeHash; }
  CCore* GetUnit() const override;
  void Reset() override {}
  void OnActorCancelled(const AIActionsCancelledMessage&) override {}
  // The game-message layer's set: the value goes in as it is, latched or not.
  void OnManualTriggerMessage(const CManualTriggerMessage& message) override;

  uint32_t NameHash() const { return name_hash_; }
  uint32_t ExtraWord() const { return extra_word_; }

 private:
  uint32_t name_hash_;
  uint32_t extra_word_ = 0;
};

// The named manual triggers, in name-hash order.
std::vector<CManualTrigger*> NamedManualTriggers();

template <class Visit>
void CManualTrigger::ForEachNamed(Visit visit) {
  for (CManualTrigger* trigger : NamedManualTriggers()) visit(*trigger);
}
