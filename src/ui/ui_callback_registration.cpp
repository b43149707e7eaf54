/*
 * Maps a registration kind to a registry table and files the name there, handing the token back
 * whatever happens.
 */
#include "ui/ui_callback_registration.h"

#include "ui/ui_registry.h"

namespace {

// Indexed by kind, so the order must follow UIRegistrationKind: kind 3 gives the text variable
// table, kind 5 gives -1.
constexpr int kKindTable[] = {
    CUIRegistry::kNumberVariables,  CUIRegistry::kBindingType1,    CUIRegistry::kBindingType4,
    CUIRegistry::kTextVariables,    CUIRegistry::kKind4Variables,  -1,
    CUIRegistry::kUpdateCallbacks,  CUIRegistry::kVisibleCallbacks, CUIRegistry::kTextEntryActions,
    CUIRegistry::kRenderCallbacks,
};

}  // namespace

int UIRegistryTableForKind(uint32_t kind) {
  return kind < sizeof kKindTable / sizeof kKindTable[0] ? kKindTable[kind] : -1;
}

const void* RegisterUICallbackIn(CUIRegistry& registry, uint32_t kind, const void* token, uint32_t nameHash,
                                 CUIValue value) {
  const int table = UIRegistryTableForKind(kind);
  if (table < 0) return token;
  const CUIValue* stored = registry.Add(static_cast<uint32_t>(table), nameHash, value);
  // Add returns null for a refused insert, which is then not counted.
  if (stored && kind == kUIKindTextVariable) registry.CountTextVariable();
  return token;
}

const void* RegisterUICallback(uint32_t kind, const void* token, uint32_t nameHash, CUIValue value) {
  return RegisterUICallbackIn(CUIRegistry::Get(), kind, token, nameHash, value);
}
