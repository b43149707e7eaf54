#pragma once
// The input-handler list through which the debug console and the tuning
// overlay receive key events. The record registered last is offered an event
// first; a handler that consumes the event ends the offer.
//
// This is a minimal local form of the UI framework's handler list; it moves to
// the UI folder when that framework exists.
#include <cstdint>

// One key event as the keyboard source delivers it. A key press has kind 0 and
// bit 0 of `state` set; the console reads the first, the tuning overlay the
// second.
struct InputEvent {
  uint32_t kind = 0;        // 0 = key press
  uint8_t character = 0;    // the character the key produced (0 for none)
  uint8_t virtualKey = 0;   // virtual-key code
  uint8_t flags = 0;        // bit 0 shift held, bit 1 the open/close key is allowed
  uint8_t state = 1;        // bit 0 pressed
};

inline constexpr uint8_t kInputFlagShift = 0x01;
inline constexpr uint8_t kInputFlagToggleAllowed = 0x02;
inline constexpr uint8_t kInputStatePressed = 0x01;

class CInputHandler {
 public:
  // Returns true when the event was consumed.
  using Callback = bool (*)(void* owner, const InputEvent& event);

  CInputHandler() = default;
  CInputHandler(const CInputHandler&) = delete;
  CInputHandler& operator=(const CInputHandler&) = delete;
  ~CInputHandler() { Unlink(); }

  void SetCallback(Callback callback, void* owner) {
    callback_ = callback;
    owner_ = owner;
  }

  // Moves the record to the end of the list (linking it when it was not), so
  // that it is the first to receive events.
  static void Register(CInputHandler& handler);
  // Takes the record out of the list; an unlinked record's links point to itself.
  void Unlink();
  bool IsLinked() const { return next_ != this; }

  // Offers the event to the linked records, newest first; true when one consumed it.
  static bool Dispatch(const InputEvent& event);

 private:
  CInputHandler* prev_ = this;
  CInputHandler* next_ = this;
  Callback callback_ = nullptr;
  void* owner_ = nullptr;
};
