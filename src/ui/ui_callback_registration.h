#pragma once
// Registration of the names that screens bind: each screen source file has a
// static initialiser per name that calls RegisterUICallback with the kind, a
// token, the name's hash and the function or variable, filing the pair into
// the UI name registry. The registry is created by the first registration, so
// the order of the files' initialisers does not matter.
#include <cstdint>

#include "ui/ui_callback.h"

class CUIRegistry;

// Registration kinds.
enum UIRegistrationKind : uint32_t {
  kUIKindNumberVariable = 0,  // table 0
  kUIKindBinding1Variable = 1,  // table 1
  kUIKindBinding4Variable = 2,  // table 2
  kUIKindTextVariable = 3,    // table 4; also counted
  kUIKindOtherVariable = 4,   // table 3
  kUIKindNone = 5,            // ignored
  kUIKindUpdate = 6,          // table 6
  kUIKindVisible = 7,         // table 7
  kUIKindTextEntryAction = 8, // table 8
  kUIKindRender = 9,          // table 9
};

// The registry table a kind files into; -1 for kind 5 and kinds above 9.
int UIRegistryTableForKind(uint32_t kind);

// Files {name hash, value} into the kind's table of the program's registry
// (created on first use); a name registered again takes the newer value. Kind
// 5, kinds above 9 and a refused insert (full table) change nothing. Returns
// `token` unchanged in every case.
const void* RegisterUICallback(uint32_t kind, const void* token, uint32_t nameHash, CUIValue value);
// The same into a given registry.
const void* RegisterUICallbackIn(CUIRegistry& registry, uint32_t kind, const void* token, uint32_t nameHash,
                                 CUIValue value);

// The cheat screen's names: the text variable "CurrentCheat" (the cheat
// manager's entry text), the Update callback "CheatCodeSelectorUpdate" (clears
// the entry on the first update after the page is shown) and the text-entry
// action "ApplyCheat" (applies the entered code). Run by a static initialiser;
// running it again (after the text variables were cleared) binds them anew.
void RegisterCheatScreenNames();
