// Debug-console commands of the soldiers' weapons and health.
//
//   Char.Fire TARGET [SHOOTER]   the soldier named SHOOTER (by default the
//                                first armed soldier that is not TARGET)
//                                fires a burst at the neck of the soldier
//                                named TARGET
//   Char.Wound STATE [NAME]      the soldier named NAME (by default every
//                                soldier) takes health state STATE (0
//                                standing to 4 dead) through its AI soldier
//   Char.Carry AIDER WOUNDED     the soldier named AIDER carries the one
//                                named WOUNDED; Char.Carry - WOUNDED ends
//                                WOUNDED's carry
#include <string>

#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "world/console_name_hash.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// The first match in registry order wins, so when two soldiers share a hash the later one can't be
// reached through here. Null means no such soldier, and the callers print that themselves. The
// type test comes first because the cast is unchecked.
CSoldier* FindSoldier(uint32_t name_hash) {
  for (CHuman* human : CWorldRegistry::Get().characters) {
    if (human->IsType(kTypeCSoldier) && human->NameHash() == name_hash) return static_cast<CSoldier*>(human);
  }
  return nullptr;
}

void Fire(CConsole& console, uint32_t) {
  std::string target_name, shooter_name;
  if (!console.GetArgString(1, target_name)) {
    console.Print("usage: Char.Fire TARGET [SHOOTER]");
    return;
  }
  CSoldier* target = FindSoldier(ConsoleNameHash(target_name));
  if (target == nullptr) {
    console.Print("Char.Fire: no soldier named %s", target_name.c_str());
    return;
  }
  CSoldier* shooter = nullptr;
  // A SHOOTER that is given but not found leaves the pointer null and ends in the refusal below;
  // it does not fall back to the default search.
  if (console.GetArgString(2, shooter_name)) {
    shooter = FindSoldier(ConsoleNameHash(shooter_name));
  } else {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human == target || !human->IsType(kTypeCSoldier)) continue;
      auto* s = static_cast<CSoldier*>(human);
      if (s->Weapon() != nullptr) {
        shooter = s;
        break;
      }
    }
  }
  // Covers an unknown SHOOTER, a default search that found no armed soldier, and a SHOOTER who is
  // also the TARGET. The default search skips the target itself, so that last case comes from a
  // typed name.
  if (shooter == nullptr || shooter == target) {
    console.Print("Char.Fire: no soldier to fire");
    return;
  }
  // Read once, so the point given to FireAt and the point printed are the same.
  const Vector3 at = target->GetNeckPosition();
  const bool fired = shooter->FireAt(at, target);
  console.Print("Char.Fire: 0x%08X %s at 0x%08X (%.2f, %.2f, %.2f)", shooter->NameHash(),
                fired ? "fires" : "cannot fire", target->NameHash(), static_cast<double>(at.x),
                static_cast<double>(at.y), static_cast<double>(at.z));
}

void Wound(CConsole& console, uint32_t) {
  int state = 0;
  if (!console.GetArgInt(1, state)) {
    console.Print("usage: Char.Wound STATE [NAME]");
    return;
  }
  // Checked before the loop, so a state such as -1 or 5 changes no soldier at all.
  if (state < kHealthStanding || state > kHealthDead) {
    console.Print("Char.Wound: health state %d refused (0 to 4)", state);
    return;
  }
  std::string name;
  // Without a name the hash stays 0 and is not compared. With one, every soldier of that hash is
  // taken, unlike FindSoldier, which stops at the first.
  const bool named = console.GetArgString(2, name);
  const uint32_t name_hash = named ? ConsoleNameHash(name) : 0;
  int count = 0;
  for (CHuman* human : CWorldRegistry::Get().characters) {
    if (!human->IsType(kTypeCSoldier) || (named && human->NameHash() != name_hash)) continue;
    auto* soldier = static_cast<CSoldier*>(human);
    // The AI soldier is told when there is one; a soldier without one takes the state directly.
    if (CAISoldier* actor = soldier->AISoldierOfUnit()) {
      actor->SetHealthState(state, nullptr, false, 7);
    } else {
      soldier->SetHealthState(state);
    }
    // Counts the soldiers told, including those already in that state. A name nobody has is
    // reported as 0 soldiers.
    ++count;
  }
  console.Print("Char.Wound: %d soldiers to health state %d", count, state);
}

void Carry(CConsole& console, uint32_t) {
  std::string aider_name, wounded_name;
  if (!console.GetArgString(1, aider_name) || !console.GetArgString(2, wounded_name)) {
    console.Print("usage: Char.Carry AIDER WOUNDED (AIDER - ends the carry)");
    return;
  }
  // Looked up before the aider because both forms of the command need the wounded soldier.
  CSoldier* wounded = FindSoldier(ConsoleNameHash(wounded_name));
  if (wounded == nullptr) {
    console.Print("Char.Carry: no soldier named %s", wounded_name.c_str());
    return;
  }
  // Tested before the aider lookup, so a lone dash is not hashed as a name.
  if (aider_name == "-") {
    wounded->EndBeingCarried();
    console.Print("Char.Carry: 0x%08X is put down", wounded->NameHash());
    return;
  }
  CSoldier* aider = FindSoldier(ConsoleNameHash(aider_name));
  CAISoldier* actor = aider != nullptr ? aider->AISoldierOfUnit() : nullptr;
  // The carry is started with the aider's core, so the aider needs an AI soldier that has one. The
  // null tests must stay in this order, since the last reads through actor.
  if (aider == nullptr || aider == wounded || actor == nullptr || actor->core == nullptr) {
    console.Print("Char.Carry: no soldier named %s to carry", aider_name.c_str());
    return;
  }
  wounded->StartBeingCarried(actor->core);
  // The link is asked for after the start, so the line shows whether the carry took hold.
  console.Print("Char.Carry: 0x%08X carries 0x%08X (%s)", aider->NameHash(), wounded->NameHash(),
                wounded->HasCarryLink() ? "linked" : "no link");
}

// Initialising this constant runs the lambda during static initialisation, which registers the
// commands without a call from elsewhere. The value itself carries no information.
const bool g_soldier_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Char.Fire", "a soldier fires at another: Char.Fire TARGET [SHOOTER]", console, Fire);
  CConsole::RegisterCommand("Char.Wound", "soldiers take a health state (0 to 4): Char.Wound STATE [NAME]",
                            console, Wound);
  CConsole::RegisterCommand("Char.Carry", "a soldier carries another: Char.Carry AIDER WOUNDED", console, Carry);
  return true;
}();

}  // namespace
