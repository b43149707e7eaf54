#pragma once
// The forms of the callbacks that screens bind by name, and the untyped value
// that the UI name registry stores for a name.
//
// The registry keeps values untyped: a variable's address or a callback
// function. Whoever looks a name up knows which form it asked for; the widget
// code is the caller of every callback form below.
#include <cstdint>

class CUIWidget;
class CUIDrawContext;
struct Matrix44;

// Visible: (frame time, widget) -> whether the widget is shown.
using UIVisibleCallback = bool (*)(uint32_t frameTime, CUIWidget* widget);
// Update: (frame time, widget, focused, frames since the page was shown).
using UIUpdateCallback = void (*)(uint32_t frameTime, CUIWidget* widget, bool focused, uint32_t framesSinceShown);
// Render: (widget, world transform, draw context, 0); replaces the widget's own drawing.
using UIRenderCallback = void (*)(CUIWidget* widget, const Matrix44& world, CUIDrawContext* context, int reserved);
// Text-entry action: run when a text entry is accepted.
using UITextEntryAction = void (*)();

// One stored value: either a variable's address or a callback. A function
// pointer is kept in a generic function-pointer form (converting it back to
// its own form is exact), never through a data pointer.
class CUIValue {
 public:
  using GenericFunction = void (*)();

  constexpr CUIValue() = default;
  constexpr CUIValue(std::nullptr_t) {}
  // A variable's address.
  CUIValue(void* variable) : variable_(variable) {}
  // A text variable with its capacity in code units, terminator included:
  // editors write only within it.
  CUIValue(char16_t* text, uint32_t capacity) : variable_(text), capacity_(capacity) {}
  // A callback of any form.
  template <typename R, typename... Args>
  CUIValue(R (*function)(Args...)) : function_(reinterpret_cast<GenericFunction>(function)) {}

  void* Variable() const { return variable_; }
  // The capacity of a text variable; 0 when it was published without one.
  uint32_t Capacity() const { return capacity_; }
  template <typename T>
  T* VariableAs() const {
    return static_cast<T*>(variable_);
  }
  // The callback in the form `F` (a function-pointer type).
  template <typename F>
  F FunctionAs() const {
    return reinterpret_cast<F>(function_);
  }

  bool IsNull() const { return variable_ == nullptr && function_ == nullptr; }
  explicit operator bool() const { return !IsNull(); }
  bool operator==(const CUIValue& other) const {
    return variable_ == other.variable_ && function_ == other.function_;
  }

 private:
  void* variable_ = nullptr;
  GenericFunction function_ = nullptr;
  uint32_t capacity_ = 0;
};
