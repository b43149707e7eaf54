/*
 * Serves SDL game controllers and a mapped keyboard through numbered ports. An SDL event watch
 * records device changes, held keys and key events under a mutex, possibly on another thread;
 * GetDeviceChanges, called once a poll, drives the script and the event pump and turns the
 * recorded changes into port assignments. A port must be opened before its state can be read, and
 * a handle is the port number plus one, so that 0 can mean failure. If the host has no input
 * devices, Start succeeds without SDL and the polls try again later.
 */
#include "platform/controller/sdl_controller_devices.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/system/on_demand_library.h"

namespace platform {

namespace {

// How long one rumble request lasts at most; every change sends a new one.
constexpr uint32_t kRumbleMilliseconds = 0xFFFF;

// `user` is the object registered with the watch. SDL ignores what a watch returns, so 0 drops no
// event.
int Watch(void* user, SDL_Event* event) {
  static_cast<SdlControllerDevices*>(user)->OnEvent(event);
  return 0;
}

SDL_GameController* Controller(void* pointer) { return static_cast<SDL_GameController*>(pointer); }

// The key's code in the virtual-key numbering, 0 for keys it has no code for.
uint8_t KeyCode(SDL_Keycode key) {
  // The codes follow the upper-case letters whatever shift does: the C key gives 0x43 either way.
  // F5 below gives 0x70 + 4 = 0x74.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8_t>(key);
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint8_t>(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE:
      return 0x08;
    case SDLK_TAB:
      return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x0D;
    case SDLK_ESCAPE:
      return 0x1B;
    case SDLK_SPACE:
      return 0x20;
    case SDLK_PAGEUP:
      return 0x21;
    case SDLK_PAGEDOWN:
      return 0x22;
    case SDLK_LEFT:
      return 0x25;
    case SDLK_UP:
      return 0x26;
    case SDLK_RIGHT:
      return 0x27;
    case SDLK_DOWN:
      return 0x28;
    case SDLK_DELETE:
      return 0x2E;
    case SDLK_BACKQUOTE:
      return 0xC0;
    default:
      return 0;
  }
}

// The printable character of a key, upper case with shift for letters.
uint8_t KeyCharacter(SDL_Keycode key, bool shift) {
  // Arrows and function keys have SDL codes far above 0x7E, and Return, Tab and Escape lie below
  // 0x20, so all of these give 0. Shift changes letters only: shift with 1 still gives '1'.
  if (key < 0x20 || key > 0x7E) return 0;
  if (shift && key >= 'a' && key <= 'z') return static_cast<uint8_t>(key - 'a' + 'A');
  return static_cast<uint8_t>(key);
}

// Where the host's input devices appear; SDL finds controllers there.
constexpr const char* kInputDeviceFolder = "/dev/input";
// How many polls a waiting library lets pass between looks at the folder.
constexpr uint32_t kPollsBetweenLooks = 30;

bool HostHasInputDevices() { return access(kInputDeviceFolder, F_OK) == 0; }

}  // namespace

SdlControllerDevices::SdlControllerDevices(KeyboardMap keys, KeyScript key_script)
    : keys_(std::move(keys)), key_script_(std::move(key_script)) {}

// The event watch holds a pointer to this object and must be removed before the object goes.
SdlControllerDevices::~SdlControllerDevices() { Stop(); }

bool SdlControllerDevices::Start() {
  if (started_) return true;
  // A host without input devices (a container, a server without a display)
  // has no controller to find: until its device folder appears the library
  // is not loaded at all (the window loads it when there is one).
  if (!OnDemandLibraryLoaded(OnDemandLibrary::kSdl2) && !HostHasInputDevices()) {
    // Both flags are set while waiting: the caller sees a successful start, the keyboard can
    // already take a port, and GetDeviceChanges knows it still has to start the library.
    started_ = true;
    waiting_ = true;
    polls_waiting_ = 0;
    return true;
  }
  return StartLibrary();
}

bool SdlControllerDevices::StartLibrary() {
  // The hint must come before the initialisation; otherwise SDL may catch SIGINT and SIGTERM
  // itself and turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  SDL_AddEventWatch(&Watch, this);
  // Controllers already attached were announced before the watch existed.
  std::lock_guard<std::mutex> lock(mutex_);
  // A controller found here may also be announced through the watch. The second entry has no
  // effect, since GetDeviceChanges skips an instance that already has a port.
  for (int index = 0; index < SDL_NumJoysticks(); ++index)
    if (SDL_IsGameController(index)) changes_.push_back({true, SDL_JoystickGetDeviceInstanceID(index)});
  return true;
}

void SdlControllerDevices::Stop() {
  if (!started_) return;
  // While waiting, no watch is registered and the subsystem is not initialised, so the SDL calls
  // below must not run.
  if (waiting_) {
    waiting_ = false;
    started_ = false;
    return;
  }
  // The watch goes first so that no new events are recorded during the teardown, and the
  // controllers are closed before their subsystem quits. The poll count and the script position
  // are kept, so a later Start carries on with the script instead of replaying it.
  SDL_DelEventWatch(&Watch, this);
  for (Port& port : ports_) {
    if (port.controller != nullptr) SDL_GameControllerClose(Controller(port.controller));
    port = Port{};
  }
  keyboard_port_ = -1;
  keyboard_open_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.clear();
    key_events_.clear();
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

void SdlControllerDevices::OnEvent(const void* sdl_event) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(sdl_event);
  std::lock_guard<std::mutex> lock(mutex_);
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index, which shifts as devices come and go, so it
      // is turned into the lasting instance id at once. For a removed device it is the instance id
      // already.
      changes_.push_back({true, SDL_JoystickGetDeviceInstanceID(event.cdevice.which)});
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      changes_.push_back({false, event.cdevice.which});
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat != 0) break;
      const bool down = event.type == SDL_KEYDOWN;
      const int scancode = event.key.keysym.scancode;
      // The bound protects the held table only; a key beyond it still produces a key event.
      if (scancode >= 0 && scancode < kKeyScancodeLimit) held_[scancode] = down;
      const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      KeyboardEvent key;
      key.down = down ? 1 : 0;
      key.character = KeyCharacter(event.key.keysym.sym, shift);
      key.key_code = KeyCode(event.key.keysym.sym);
      key.shift = shift ? 1 : 0;
      key_events_.push_back(key);
      break;
    }
    case SDL_WINDOWEVENT:
      // A release that goes to another window would not arrive here, and the key would stay held.
      // No key events are made for the keys let go this way.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        std::fill(std::begin(held_), std::end(held_), false);
      break;
    default:
      break;
  }
}

// Picks the lowest port with neither a controller nor the keyboard in it, or -1 when all are
// taken.
int SdlControllerDevices::FirstFreePort() const {
  for (uint32_t port = 0; port < kControllerPorts; ++port)
    if (ports_[port].instance < 0 && static_cast<int>(port) != keyboard_port_) return static_cast<int>(port);
  return -1;
}

// Counts the poll, starts a waiting library if it can, then applies device changes before it
// places the keyboard. On a first poll with one controller attached and keys bound, the controller
// gets port 0 and the keyboard port 1 if there is one, so `insertions` is 3. While the library is
// waiting, the keyboard can take port 0 itself.
void SdlControllerDevices::GetDeviceChanges(uint32_t* insertions, uint32_t* removals) {
  uint32_t in = 0, out = 0;
  const uint32_t frame = ++polls_;
  if (waiting_ && ++polls_waiting_ >= kPollsBetweenLooks) {
    polls_waiting_ = 0;
    if (OnDemandLibraryLoaded(OnDemandLibrary::kSdl2) || HostHasInputDevices()) {
      // If the library fails to start, both flags stay false: later polls do not try again, and
      // the keyboard's port is reported as removed further down.
      started_ = false;
      waiting_ = false;
      started_ = StartLibrary();
    }
  }
  if (started_ && !waiting_) {
    // Pushing and pumping can both run OnEvent on this thread. It locks mutex_, which is not
    // recursive, so the lock must not be held across these calls.
    PushScriptedKeys(frame);
    SDL_PumpEvents();
    std::vector<DeviceChange> changes;
    {
      // Swapping the list out keeps the lock short and lets the watch go on recording while the
      // changes are applied.
      std::lock_guard<std::mutex> lock(mutex_);
      changes.swap(changes_);
    }
    // Arrival order matters: a removal followed by an addition frees port 0 and fills it again,
    // setting bit 0 in both masks.
    for (const DeviceChange& change : changes) {
      auto has = [&](const Port& port) { return port.instance == change.instance; };
      Port* port = std::find_if(std::begin(ports_), std::end(ports_), has);
      const uint32_t index = static_cast<uint32_t>(port - ports_);
      if (change.added) {
        if (port != std::end(ports_)) continue;  // already in a port
        const int free = FirstFreePort();
        if (free < 0) continue;  // no port left for it
        ports_[free].instance = change.instance;
        in |= 1u << free;
      } else if (port != std::end(ports_)) {
        port->instance = -1;
        out |= 1u << index;
      }
    }
    // Without a window nothing else takes the controllers' events off the
    // queue; the watch has seen them.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  }
  // The keyboard is a pad whenever its map has bindings. Without a window
  // no key reaches it, so it is a pad that is never pressed: a program run
  // headless has the controller a start command makes active.
  const bool keyboard = started_ && !keys_.bindings.empty();
  // A port, once taken, is kept, so this reports the keyboard only once. If every port is in use,
  // each poll tries again until one comes free.
  if (keyboard && keyboard_port_ < 0) {
    keyboard_port_ = FirstFreePort();
    if (keyboard_port_ >= 0) in |= 1u << keyboard_port_;
  } else if (!keyboard && keyboard_port_ >= 0) {
    out |= 1u << keyboard_port_;
    keyboard_port_ = -1;
    keyboard_open_ = false;
  }
  if (insertions != nullptr) *insertions = in;
  if (removals != nullptr) *removals = out;
}

// Relies on the events being in frame order, as it stops at the first one still to come. With
// events at frames 3, 3 and 10 and a library that starts at poll 5, the first two go out then and
// the third at poll 10.
void SdlControllerDevices::PushScriptedKeys(uint32_t frame) {
  // Events whose frame came while the library was not running yet go out
  // now, in their order.
  while (next_key_event_ < key_script_.events.size() && key_script_.events[next_key_event_].frame <= frame) {
    const KeyScriptEvent& scripted = key_script_.events[next_key_event_++];
    SDL_Event event{};
    event.type = scripted.down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = scripted.down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scripted.scancode);
    // The key code comes from the current layout, so OnEvent derives the character and key code as
    // for a real key. The repeat count must stay 0, because OnEvent drops repeats.
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    event.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&event);
  }
}

// Opening an open port again returns the same handle and does not open the controller twice, so a
// single Close closes it.
ControllerHandle SdlControllerDevices::Open(uint32_t port, GamepadCapabilities* capabilities) {
  if (!started_ || port >= kControllerPorts) return 0;
  if (static_cast<int>(port) == keyboard_port_) {
    keyboard_open_ = true;
    if (capabilities != nullptr) *capabilities = GamepadCapabilities{1, 2, 0xFF};
    return HandleOf(port);
  }
  Port& slot = ports_[port];
  if (slot.instance < 0) return 0;
  if (slot.controller == nullptr) {
    // SDL opens by device index while the port remembers the instance id, so the current index has
    // to be searched for.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) != slot.instance) continue;
      slot.controller = SDL_GameControllerOpen(index);
      break;
    }
  }
  if (slot.controller == nullptr) return 0;
  if (capabilities != nullptr) *capabilities = GamepadCapabilities{1, 1, 0xFF};
  return HandleOf(port);
}

// The port keeps its device, so it can be opened again without a new insertion.
void SdlControllerDevices::Close(ControllerHandle handle) {
  if (handle < 1 || handle > kControllerPorts) return;
  const uint32_t port = handle - 1;
  if (static_cast<int>(port) == keyboard_port_) keyboard_open_ = false;
  if (ports_[port].controller != nullptr) SDL_GameControllerClose(Controller(ports_[port].controller));
  ports_[port].controller = nullptr;
}

// `state` is written only on success. The keyboard must have been opened, and its held table is
// read under the lock because OnEvent writes it.
bool SdlControllerDevices::GetState(ControllerHandle handle, GamepadState* state) {
  if (handle < 1 || handle > kControllerPorts) return false;
  const uint32_t port = handle - 1;
  GamepadState pad;
  if (static_cast<int>(port) == keyboard_port_) {
    if (!keyboard_open_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    pad = KeyboardPadState(keys_, held_);
  } else {
    SDL_GameController* controller = Controller(ports_[port].controller);
    if (controller == nullptr || !SDL_GameControllerGetAttached(controller)) return false;
    struct BitButton {
      SDL_GameControllerButton button;
      uint16_t bit;
    };
    static constexpr BitButton kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},         {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
    };
    for (const BitButton& b : kBits)
      if (SDL_GameControllerGetButton(controller, b.button))
        pad.buttons = static_cast<uint16_t>(pad.buttons | b.bit);
    // The position in this list is the index into analog_buttons, so the order matters: the right
    // shoulder goes to element 4 and the left to element 5.
    static constexpr SDL_GameControllerButton kAnalog[] = {
        SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    };
    for (int i = 0; i < 6; ++i)
      pad.analog_buttons[i] = SDL_GameControllerGetButton(controller, kAnalog[i]) ? 255 : 0;
    auto trigger = [&](SDL_GameControllerAxis axis) {
      // The clamp keeps a negative reading from wrapping in the cast. Half a pull, 16384, gives
      // 16384 * 255 / 32767 = 127, and a full one 255.
      const int value = std::clamp<int>(SDL_GameControllerGetAxis(controller, axis), 0, 32767);
      return static_cast<uint8_t>(value * 255 / 32767);
    };
    pad.analog_buttons[kPadLeftTrigger] = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.analog_buttons[kPadRightTrigger] = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // Negating -32768 gives 32768, which does not fit 16 bits, hence the special case.
    auto negated = [](int16_t value) { return static_cast<int16_t>(value == -32768 ? 32767 : -value); };
    pad.axes[kPadLeftX] = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.axes[kPadLeftY] = negated(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.axes[kPadRightX] = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.axes[kPadRightY] = negated(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
  }
  if (state != nullptr) *state = pad;
  return true;
}

// A port with no open controller, such as the keyboard's, takes the call without effect. A new
// request replaces the rumble still running.
void SdlControllerDevices::SendFeedback(ControllerHandle handle, uint16_t left, uint16_t right) {
  if (handle < 1 || handle > kControllerPorts) return;
  SDL_GameController* controller = Controller(ports_[handle - 1].controller);
  if (controller != nullptr) SDL_GameControllerRumble(controller, left, right, kRumbleMilliseconds);
}

// Events are appended after what the caller already has, then forgotten here; a null pointer just
// discards them.
void SdlControllerDevices::TakeKeyEvents(std::vector<KeyboardEvent>* events) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events != nullptr) events->insert(events->end(), key_events_.begin(), key_events_.end());
  key_events_.clear();
}

}  // namespace platform
