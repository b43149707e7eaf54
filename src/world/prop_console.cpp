// Debug-console commands of the props and gates.
//
//   Prop.List                      lists the props (hit points, tint, region,
//                                  effect, swings) and the animated props and
//                                  gates (track, time, state)
//   Gate.Open NAME                 opens a shut gate
//   Gate.Close NAME                asks an open gate to close; it waits until
//                                  the units in its gateway have passed
//   Prop.Swing NAME NODE ANGLE RATE
//                                  swings the part NODE of the prop NAME by
//                                  ANGLE radians at RATE radians a second
//                                  about the vertical axis; a part already
//                                  open swings back
//
// NAME and NODE are names or hashes written as 0x and eight hex digits.
#include <string>

#include "characters/animation/anim_store.h"
#include "core/debug/console.h"
#include "world/anim_prop.h"
#include "world/console_name_hash.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

void ListProps(CConsole& console, uint32_t) {
  CWorldRegistry& registry = CWorldRegistry::Get();
  registry.ForEachProp([&](CProp* prop) {
    console.Print("prop 0x%08X: hit points %d of %d, tint %08X, %s, effect %s %.1f s, %d swings", prop->NameHash(),
                  prop->HitPoints(), prop->MaxHitPoints(), prop->Tint(), prop->Region() != nullptr ? "region" : "no region",
                  prop->Effect() == nullptr ? "none" : (prop->EffectLite() ? "lite" : "full"),
                  static_cast<double>(prop->EffectTimer()), prop->Swings().Count());
  });
  registry.ForEachAnimProp([&](VornObject* node) {
    auto* prop = dynamic_cast<CAnimProp*>(node);
    if (prop == nullptr) return;
    const TrackRt* track = prop->CurrentTrack();
    if (auto* gate = dynamic_cast<CAnimGate*>(prop)) {
      console.Print("gate 0x%08X: state %d, track %08X at %.2f s, %d in the gateway, %d passed", gate->NameHash(),
                    gate->GetState(), track != nullptr ? track->id : 0u, static_cast<double>(gate->Time()),
                    gate->InGateway().Count(), gate->Passed().Count());
      return;
    }
    console.Print("animated prop 0x%08X: track %08X at %.2f s, flags %X", prop->NameHash(),
                  track != nullptr ? track->id : 0u, static_cast<double>(prop->Time()), prop->AnimFlags());
  });
  console.Print("%d props, %d animated props", registry.PropCount(), registry.AnimPropCount());
}

CAnimGate* GateArg(CConsole& console, const char* usage) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("usage: %s", usage);
    return nullptr;
  }
  auto* gate = dynamic_cast<CAnimGate*>(CWorldRegistry::Get().FindAnimProp(ConsoleNameHash(name)));
  if (gate == nullptr) console.Print("no gate named %s", name.c_str());
  return gate;
}

void OpenGate(CConsole& console, uint32_t) {
  if (CAnimGate* gate = GateArg(console, "Gate.Open NAME")) {
    const bool taken = gate->Command(CAnimGate::kCommandOpen);
    console.Print("gate 0x%08X: open %s, state %d", gate->NameHash(), taken ? "taken" : "refused", gate->GetState());
  }
}

void CloseGate(CConsole& console, uint32_t) {
  if (CAnimGate* gate = GateArg(console, "Gate.Close NAME")) {
    const bool taken = gate->Command(CAnimGate::kCommandClose);
    console.Print("gate 0x%08X: close %s, state %d", gate->NameHash(), taken ? "taken" : "refused", gate->GetState());
  }
}

void SwingPart(CConsole& console, uint32_t) {
  std::string name, node;
  float angle = 0.0f, rate = 0.0f;
  if (console.GetArgCount() < 5 || !console.GetArgString(1, name) || !console.GetArgString(2, node) ||
      !console.GetArgFloat(3, angle) || !console.GetArgFloat(4, rate) || !(rate != 0.0f)) {
    console.Print("usage: Prop.Swing NAME NODE ANGLE RATE (RATE not 0)");
    return;
  }
  CProp* prop = CWorldRegistry::Get().FindObject(ConsoleNameHash(name));
  if (prop == nullptr) {
    console.Print("no prop named %s", name.c_str());
    return;
  }
  const uint32_t part = ConsoleNameHash(node);
  bool done = prop->OpenPart(rate, angle, part, Vector3{0.0f, 1.0f, 0.0f});
  const char* what = "opening";
  if (!done) {
    done = prop->ClosePart(part, 0.0f);
    what = "closing";
  }
  console.Print("prop 0x%08X: part %s %s", prop->NameHash(), node.c_str(), done ? what : "refused");
}

const bool g_prop_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Prop.List", "lists the props, animated props and gates", console, &ListProps);
  CConsole::RegisterCommand("Gate.Open", "opens a gate: Gate.Open NAME", console, &OpenGate);
  CConsole::RegisterCommand("Gate.Close", "closes a gate once its gateway is clear: Gate.Close NAME", console,
                            &CloseGate);
  CConsole::RegisterCommand("Prop.Swing", "swings a part of a prop: Prop.Swing NAME NODE ANGLE RATE", console,
                            &SwingPart);
  return true;
}();

}  // namespace
