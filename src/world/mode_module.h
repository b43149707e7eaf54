#pragma once
// Game-rule modules: the rule objects of a match that the game-mode
// registry (script/npc/game_mode_registry.h) keeps beside its map objects.
// The mission script's module behaviours make them, start them once, and
// the registry steps every module each frame before its objects. A module
// ends the match for a faction by raising that faction's victory trigger.
//
// Module types, as a snapshot lists them: 0 explosives, 1 capture, 2 hill
// control (CKOHModule), 3 the base.
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "core/memory/allocator.h"

class CBitStream;
class CGameModeRegistry;

enum ModuleType : uint32_t {
  kModuleExplosives = 0,
  kModuleCapture = 1,
  kModuleHillControl = 2,
  kModuleBase = 3,
};

class CModule : public CMemObject {
 public:
  CModule(CGameModeRegistry* owner, uint32_t type) : owner(owner), type(type) {}
  virtual ~CModule() = default;
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  // Called once by the creating behaviour, after the module is filled.
  virtual void Start() = 0;
  // The older name of the start: a module back to its first state.
  void Reset() { Start(); }
  virtual void Update(float seconds) = 0;
  // The slot no module uses.
  virtual void Unused(uint32_t) {}
  // Passes 0/1 the values, 2/3 the references (even writes, odd reads);
  // the base relinks the owner in pass 3. False for a read it cannot take.
  virtual bool Serialize(CBitStream& stream, int pass);
  // One line for the console.
  virtual const char* Describe(char* text, uint32_t size) const;

  CGameModeRegistry* owner = nullptr;
  uint32_t type = kModuleBase;
};
using CGameModule = CModule;
using CGameRuleModule = CModule;

// One faction's share of a hill-control module.
struct HillControlRecord {
  uint32_t faction = 0;
  float held_seconds = 0.0f;
  int32_t hill_count = 0;
};

// The hill-control module: sums, per faction, the time its hills are held.
//   mode 0: a faction holding any hill gains the time;
//   mode 1: a faction holding every enabled hill gains it;
//   mode 2: the faction (alone) holding the most hills gains it; a tie or
//           no hill held sets every held time to 0.
// With reset-when-not-holding, a faction that does not gain (modes 0 and
// 1, and 2 without a tie) loses its held time.
class CKOHModule final : public CModule {
 public:
  explicit CKOHModule(CGameModeRegistry* owner) : CModule(owner, kModuleHillControl) {}
  // One record per faction of the faction manager, every value 0; not
  // finished.
  void Start() override;
  void Update(float seconds) override;
  bool Serialize(CBitStream& stream, int pass) override;
  const char* Describe(char* text, uint32_t size) const override;
  HillControlRecord* FindRecord(uint32_t faction);

  int32_t mode = 0;
  uint8_t reset_when_not_holding = 0;
  std::vector<HillControlRecord> records;
  uint8_t finished = 0;
};
