#pragma once
// A receiver of controller input. Contexts sit on an input context stack;
// only the top of a stack is active, and a context that becomes active again
// has its input state cleared and waits for every button to be released, so
// that a button held while another context was on top does not act here.
#include <cstdint>

#include "core/input/input_events.h"
#include "core/input/input_map.h"
#include "core/input/input_tag_state.h"

class CInputContext;
// The controller input object of the player input subsystem; contexts only
// pass it through to their input steps.
class CInputSystem;

// A stack link. A context's link names the context as its owner; a stack's
// sentinel has no owner. An unlinked node points to itself.
struct InputContextLink {
  CInputContext* owner = nullptr;
  InputContextLink* previous = this;
  InputContextLink* next = this;

  bool IsLinked() const { return next != this; }
  void Unlink();
  // Links this node right after `node`.
  void InsertAfter(InputContextLink* node);
};

class CInputContext {
 public:
  using DigitalEventHandler = void (*)(CInputContext* context, const InputDigitalEvent& event);
  using AnalogEventHandler = void (*)(CInputContext* context, const InputAnalogEvent& event);
  using FrameCallback = void (*)(CInputContext* context, uint32_t argument);
  using ActivationCallback = void (*)(bool active, CInputContext* context);

  CInputContext();
  // A context destroyed while on a stack takes itself off it, so that the
  // stack never points at a dead context.
  ~CInputContext();
  CInputContext(const CInputContext&) = delete;
  CInputContext& operator=(const CInputContext&) = delete;

  // Activates or deactivates. Nothing happens when the flag already has the
  // value. With an activation callback, the callback alone handles the
  // change; without one, an activation clears the input state and makes
  // every button wait for its release.
  void SetActive(bool active);
  // Clears every tag state and the run-time bytes of every binding of the
  // map chain.
  void ResetState();
  // Marks (or unmarks) every digital tag state and every binding of the map
  // chain as waiting for the button's release.
  void SetWaitForRelease(bool wait);
  // On true: ResetState, then SetWaitForRelease(true).
  void ActivateDefault(bool active);

  bool IsActive() const { return active_; }
  bool IsOnStack() const { return link_.IsLinked(); }

  // Set-up by the owner (the player input subsystem's initialisation).
  void SetDigitalStates(DigitalTagState* states, uint32_t count) {
    digital_ = states;
    digital_count_ = states != nullptr ? count : 0;
  }
  void SetAnalogStates(AnalogTagState* states, uint32_t count) {
    analog_ = states;
    analog_count_ = states != nullptr ? count : 0;
  }
  void SetHandlers(DigitalEventHandler digital, AnalogEventHandler analog, FrameCallback frame) {
    digital_handler_ = digital;
    analog_handler_ = analog;
    frame_callback_ = frame;
  }
  void SetActivationCallback(ActivationCallback callback) { activation_callback_ = callback; }
  void BindInputMap(InputMap* map) { input_map_ = map; }
  // Binds the packed map of that name (none when the name has none); false
  // when it already is the context's map. A context on the main stack is
  // taken off it and pushed back, so it is the active top again with its
  // input cleared, unless a test mode runs or the front end holds the
  // controller (the context is then rebound where it is).
  bool SetInputMap(uint32_t map_hash);
  // Takes the input system's digital and analog tag states, stores the
  // handlers and binds the input map of that name (none when the name has
  // no map).
  void Init(uint32_t map_hash, DigitalEventHandler digital, FrameCallback frame, AnalogEventHandler analog);
  // A word for the owner, so that handlers can find the object they serve.
  void SetUserData(void* data) { user_data_ = data; }

  DigitalTagState* DigitalStates() const { return digital_; }
  uint32_t DigitalStateCount() const { return digital_count_; }
  AnalogTagState* AnalogStates() const { return analog_; }
  uint32_t AnalogStateCount() const { return analog_count_; }
  DigitalEventHandler GetDigitalHandler() const { return digital_handler_; }
  AnalogEventHandler GetAnalogHandler() const { return analog_handler_; }
  FrameCallback GetFrameCallback() const { return frame_callback_; }
  InputMap* GetInputMap() const { return input_map_; }
  void* GetUserData() const { return user_data_; }

 private:
  friend class CInputContextStack;

  InputContextLink link_;
  DigitalTagState* digital_ = nullptr;
  uint32_t digital_count_ = 0;
  AnalogTagState* analog_ = nullptr;
  uint32_t analog_count_ = 0;
  DigitalEventHandler digital_handler_ = nullptr;
  AnalogEventHandler analog_handler_ = nullptr;
  FrameCallback frame_callback_ = nullptr;
  ActivationCallback activation_callback_ = nullptr;
  bool active_ = false;
  InputMap* input_map_ = nullptr;
  void* user_data_ = nullptr;
};

// One frame of an active context: its keys age, its digital and then its
// analog bindings send their events (the input layer's steps,
// input/input_context_steps.h), then, if it is still active and has a frame
// callback, the callback runs with `argument` (the elapsed milliseconds).
void ProcessInputContext(CInputContext* context, CInputSystem* input, uint32_t argument);
