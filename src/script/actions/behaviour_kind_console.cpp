// Debug-console command of the behaviour kinds:
//   Script.BehaviourKinds [CLASS]  the level's behaviours grouped by kind
//                                  (class name), each with its name, enabled
//                                  and activated state and what the kind
//                                  tells of its target, mode and cycle;
//                                  with CLASS only that kind
//   Script.Cinematics              each cinematic behaviour (id, state,
//                                  cursor box, event, root), the camera
//                                  behaviours with their priority and the
//                                  current one, and the cinematic spaces
//                                  with the units they hold, the talk
//                                  bubbles and the dialogues
//   Script.UIMask                  the disabled-UI mask and each element
//                                  of the player's controls it switches off
//   Music.States                   the music-state stack from its top down
//                                  with each state's effective values, and
//                                  what the interactive music now holds
#include "script/actions/behaviour_kind_console.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/interactive_music.h"
#include "core/debug/console.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/camera_behaviours.h"
#include "script/actions/cinematic_behaviours.h"
#include "script/actions/dialog_behaviours.h"
#include "script/actions/disabled_ui_mask.h"
#include "script/actions/music_behaviours.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script_manager.h"

namespace {

// Collects the behaviours, sorts them by class name and prints a heading whenever the name
// changes. For scripts of the kinds B, A, B the sorted order is A, B, B, which gives two headings,
// with the two B rows in the order the manager holds them.
void ListBehaviourKinds(CConsole& console, uint32_t) {
  // A null filter means every kind is listed. Argument 1 is read only when the count says it is
  // there.
  const char* only = console.GetArgCount() > 1 ? console.GetArg(1) : nullptr;
  std::vector<CBehavior*> behaviours;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    CBehavior* behaviour = script->AsBehavior();
    if (behaviour == nullptr) continue;
    // The filter ignores case but needs the whole class name. A part of a name matches nothing,
    // and the listing then says "0 behaviours".
    if (only != nullptr && strcasecmp(only, behaviour->GetClassName()) != 0) continue;
    behaviours.push_back(behaviour);
  }
  // The stable sort keeps the manager's order within a kind. The names are compared as strings
  // because comparing the char pointers would order them by address and could split a kind into
  // several groups.
  std::stable_sort(behaviours.begin(), behaviours.end(), [](const CBehavior* a, const CBehavior* b) {
    return std::string(a->GetClassName()) < std::string(b->GetClassName());
  });
  console.Print("%zu behaviours", behaviours.size());
  const char* kind = nullptr;
  for (const CBehavior* behaviour : behaviours) {
    // The null test marks the first row and must come first, since a std::string cannot be built
    // from null. Wrapping the name in std::string makes this a comparison of text and not of
    // pointers.
    if (kind == nullptr || std::string(kind) != behaviour->GetClassName()) {
      kind = behaviour->GetClassName();
      console.Print("%s:", kind);
    }
    // The state is kept in a local because it is used twice: an empty one also drops the ": "
    // before it.
    const std::string state = behaviour->DescribeState();
    console.Print("  0x%08X enabled %d activated %d%s%s", behaviour->NameHash(), behaviour->IsEnabled() ? 1 : 0,
                  behaviour->IsActivated() ? 1 : 0, state.empty() ? "" : ": ", state.c_str());
  }
}

// Tries each script against the five classes in turn and prints it under the first that fits;
// other scripts are passed over. The heading shows the shared fields that CSetCamera writes: after
// its OnRestore they read priority -1.00 and scripted view 0.
void ListCinematics(CConsole& console, uint32_t) {
  CScriptManager& scripts = CScriptManager::Get();
  console.Print("camera priority %.2f, scripted view %d", static_cast<double>(scripts.camera_priority),
                scripts.scripted_view);
  for (CScript* script : scripts.Scripts()) {
    if (const auto* cinematic = dynamic_cast<const CActivateCinematic*>(script)) {
      console.Print("  0x%08X %s", cinematic->NameHash(), cinematic->DescribeState().c_str());
    } else if (const auto* camera = dynamic_cast<const CSetCamera*>(script)) {
      console.Print("  0x%08X camera: %s", camera->NameHash(), camera->DescribeState().c_str());
    } else if (const auto* space = dynamic_cast<const CCinematicSpace*>(script)) {
      // The ids are joined into one string so that a space stays on one console line. Each takes
      // 11 characters, a blank, "0x" and eight digits, and with the terminator fits the 16-byte
      // buffer.
      std::string held;
      for (uint32_t id : space->TakenUnits()) {
        char unit[16];
        std::snprintf(unit, sizeof unit, " 0x%08X", id);
        held += unit;
      }
      console.Print("  0x%08X space: %s;%s", space->NameHash(), space->DescribeState().c_str(), held.c_str());
    } else if (const auto* bubble = dynamic_cast<const CActivateTalkBubble*>(script)) {
      console.Print("  0x%08X %s", bubble->NameHash(), bubble->DescribeState().c_str());
    } else if (const auto* dialogue = dynamic_cast<const COngoingDialogBehavior*>(script)) {
      console.Print("  0x%08X %s", dialogue->NameHash(), dialogue->DescribeState().c_str());
    }
  }
}

// Prints the raw mask, then translates it through the element table, leaving out elements with
// neither bit set. With tap bit 0x1 and hold bit 0x2, a mask of 0x2 prints "off: hold" and 0x3
// prints "off: tap hold".
void ListUIMask(CConsole& console, uint32_t) {
  console.Print("UI mask 0x%08X", DisabledUIMask);
  int count = 0;
  const DisabledUIElement* elements = DisabledUIElements(&count);
  for (int i = 0; i < count; ++i) {
    const DisabledUIElement& element = elements[i];
    const bool tap = (DisabledUIMask & element.tap_bit) != 0;
    // An element may use one bit for both tap and hold. It is then reported as tap only, so that a
    // single bit does not show up as two separate blocks.
    const bool hold = element.hold_bit != element.tap_bit && (DisabledUIMask & element.hold_bit) != 0;
    if (!tap && !hold) continue;
    // Stands in for the name of an element that has none. Ten characters and the terminator fit
    // the buffer.
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", element.hash);
    console.Print("  %s off:%s%s", element.name != nullptr ? element.name : name, tap ? " tap" : "",
                  hold ? " hold" : "");
  }
}

// Walks the stack twice, because the depth has to be printed before the rows. Index 0 is the top
// state, and each Below() goes one step down.
void ListMusicStates(CConsole& console, uint32_t) {
  int depth = 0;
  // The cap ends the walk even if the Below() links never reach null. States deeper than kMaxDepth
  // are neither counted nor listed.
  for (const CSetMusicState* state = CSetMusicState::Top(); state != nullptr && depth < CSetMusicState::kMaxDepth;
       state = state->Below())
    ++depth;
  console.Print("%d music state(s) on the stack", depth);
  int index = 0;
  // Each row sets the state's own values beside the effective ones. An own value of 0 can mean
  // that the state does not set it: one that sets only the music shows limits 0..0% next to its
  // effective limits.
  for (const CSetMusicState* state = CSetMusicState::Top(); state != nullptr && index < depth;
       state = state->Below(), ++index) {
    console.Print("  %d: 0x%08X limits %d..%d%% (effective %d..%d%%), cue 0x%08X (effective 0x%08X)%s", index,
                  state->NameHash(), state->SetsMinMax() ? state->MinIntensity() : 0,
                  state->SetsMinMax() ? state->MaxIntensity() : 0, state->EffectiveMinimum(),
                  state->EffectiveMaximum(), state->SetsMusic() ? state->Music() : 0u, state->EffectiveCue(),
                  state->Reactivates() ? "" : ", one-shot");
  }
  // These values come from the music object itself and not from the stack, so they can be compared
  // with the top state's effective ones.
  const CInteractiveMusic& music = CInteractiveMusic::Get();
  console.Print("music: intensity %d..%d, cue 0x%08X, %s", music.minimum, music.maximum, music.CurrentCue(),
                music.playing ? "playing" : "silent");
}

}  // namespace

// Only names, help texts and handlers are registered. The optional CLASS argument is not declared
// here; ListBehaviourKinds reads it from the console when it runs.
void RegisterBehaviourKindConsoleCommands() {
  CConsole::RegisterCommand("Music.States", "lists the music-state stack and what the music holds", CConsole::Get(),
                            ListMusicStates);
  CConsole::RegisterCommand("Script.UIMask", "shows the disabled-UI mask and the controls it switches off",
                            CConsole::Get(), ListUIMask);
  CConsole::RegisterCommand("Script.Cinematics", "lists the cinematic, camera and cinematic-space behaviours",
                            CConsole::Get(), ListCinematics);
  CConsole::RegisterCommand("Script.BehaviourKinds", "lists the level's behaviours by kind with their state",
                            CConsole::Get(), ListBehaviourKinds);
}
