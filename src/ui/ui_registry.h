#pragma once
// The UI name registry: binds the names used by the screen layout to program
// objects. Ten hash tables keyed by the CrcString (seed 0) of a name hold
// variables (number, text and other bindable variables) and callbacks
// (Update, Visible, text-entry actions, Render). The registry stores values
// only; the publisher keeps every pointed-to variable alive while its name is
// registered, and the registry never calls a callback.
//
// A name added again replaces its value (the latest registration wins). A
// table accepts at most its slot count minus one entries, so every probe ends
// at an empty slot; a full table refuses every addition, replacements too.
//
// The registry is filled by static registrations before main and lives for
// the whole run. It and its slot blocks are created during static
// initialisation (before the engine heap exists), so they sit in the runtime
// heap and survive every engine-heap reset; re-creating the registry empties
// its tables in place rather than allocating them again.
#include <cstdint>

#include "core/containers/hash_table.h"
#include "ui/ui_callback.h"

class CUIRegistry {
 public:
  // Tables, in order.
  enum Table : uint32_t {
    kNumberVariables = 0,   // pointer to a 32-bit variable
    kBindingType1 = 1,      // variables of binding type 1
    kBindingType4 = 2,      // variables of binding type 4
    kKind4Variables = 3,    // variables of registration kind 4
    kTextVariables = 4,     // pointer to a null-terminated wide text
    kIndirectVariables = 5, // pointer to a location that holds the variable's pointer
    kUpdateCallbacks = 6,
    kVisibleCallbacks = 7,
    kTextEntryActions = 8,
    kRenderCallbacks = 9,
  };
  static constexpr uint32_t kTableCount = 10;
  static constexpr uint32_t kRequestedEntries = 200;
  static constexpr uint32_t kRequestedTextEntries = 2048;
  static constexpr uint32_t kBindingTypeCount = 6;

  // The registry, created on first use.
  static CUIRegistry& Get();
  // The registry, or null before it is created.
  static CUIRegistry* Instance();
  // Creates the registry, or discards every registration of the existing one
  // (all ten tables empty, the text-variable count 0).
  static CUIRegistry& Create();

  // The stored value, or null when the name is absent (or the table number is
  // out of range). On the indirect table the value read from the stored
  // location is returned instead.
  CUIValue Find(uint32_t table, uint32_t nameHash) const;
  // Hashes the name (a null name counts as hash 0) and finds it.
  CUIValue FindByName(uint32_t table, const char* name) const;
  // Inserts or replaces; the location of the stored value, or null when the
  // table refuses (full, or no such table).
  CUIValue* Add(uint32_t table, uint32_t nameHash, CUIValue value);
  CUIValue* AddByName(uint32_t table, const char* name, CUIValue value);

  // Every text variable forgotten; the table keeps its slots. Numbers and
  // callbacks are untouched.
  void ClearTextVariables();

  // The variable bound by a widget's binding type (0 to 5) and name hash;
  // null for an unknown type or an absent name.
  void* ResolveBinding(uint32_t bindingType, uint32_t nameHash) const;

  // Typed look-ups for the callers that know a table's form.
  int32_t* FindNumber(uint32_t nameHash) const { return Find(kNumberVariables, nameHash).VariableAs<int32_t>(); }
  char16_t* FindText(uint32_t nameHash) const { return Find(kTextVariables, nameHash).VariableAs<char16_t>(); }
  UIUpdateCallback FindUpdate(uint32_t nameHash) const {
    return Find(kUpdateCallbacks, nameHash).FunctionAs<UIUpdateCallback>();
  }
  UIVisibleCallback FindVisible(uint32_t nameHash) const {
    return Find(kVisibleCallbacks, nameHash).FunctionAs<UIVisibleCallback>();
  }
  UITextEntryAction FindTextEntryAction(uint32_t nameHash) const {
    return Find(kTextEntryActions, nameHash).FunctionAs<UITextEntryAction>();
  }
  UIRenderCallback FindRender(uint32_t nameHash) const {
    return Find(kRenderCallbacks, nameHash).FunctionAs<UIRenderCallback>();
  }

  // Entries held and slots of a table (0 for an out-of-range number).
  uint32_t Count(uint32_t table) const;
  uint32_t Slots(uint32_t table) const;

  // Text variables registered through RegisterUICallback since the registry
  // was created or its text table last cleared.
  uint32_t TextVariableCount() const { return textVariableCount_; }
  void CountTextVariable() { ++textVariableCount_; }

  // A registry of its own (the program's one is reached through Get); its
  // ten tables start empty.
  CUIRegistry();
  ~CUIRegistry() = default;
  CUIRegistry(const CUIRegistry&) = delete;
  CUIRegistry& operator=(const CUIRegistry&) = delete;

  // Every table empty, the text-variable count 0; the slot blocks stay.
  void ClearAll();

 private:

  CHashTable<CUIValue> tables_[kTableCount];
  uint32_t textVariableCount_ = 0;
};
