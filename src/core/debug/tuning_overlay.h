#pragma once
// The realtime tuning overlay: registered pages of float values shown as a
// collapsible list titled "Realtime Tuning"; the arrow keys move the
// highlight and step the highlighted value.
#include <cstdint>
#include <vector>

#include "core/debug/console_input.h"
#include "core/debug/tuning_items.h"

class CDebugCanvas;

class CTuningOverlay {
 public:
  enum Key : uint8_t {
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyPad2 = 0x62,
    kKeyPad4 = 0x64,
    kKeyPad6 = 0x66,
    kKeyPad8 = 0x68,
    kKeyPadPlus = 0x6B,
    kKeyPadSeparator = 0x6C,
    kKeyPadMinus = 0x6D,
  };
  static constexpr uint32_t kColourText = 0xFFFFFFFFu;
  static constexpr uint32_t kColourCurrent = 0xFF00D0FFu;
  static constexpr uint32_t kColourShadow = 0xFF000000u;

  CTuningOverlay();
  ~CTuningOverlay();
  CTuningOverlay(const CTuningOverlay&) = delete;
  CTuningOverlay& operator=(const CTuningOverlay&) = delete;

  // The program's overlay, built on first use.
  static CTuningOverlay& Get();

  // Opening links the key handler at the end of the input-handler list;
  // closing unlinks it and sets the closed-by-key flag.
  void SetOpen(bool open);
  bool IsOpen() const { return open_; }
  // Handles a key press; true when consumed (only while open).
  bool OnKey(const InputEvent& event);
  // Rebuilds the visible list when it is out of date; once per frame.
  void Update();
  void Draw(CDebugCanvas& canvas) const;
  // Closes without unlinking, sets the closed-by-key flag and marks the
  // visible list out of date.
  bool Reset();
  // The level teardown: empties the visible list and forgets the current item.
  void ForgetVisible();

  // Registration. A null parent makes a root item. The overlay owns the items.
  CTuningGroup* AddGroup(CTuningGroup* parent, const char* name, const char* text = nullptr);
  CTuningGroup* AddPage(CTuningGroup* parent, const char* name) { return AddGroup(parent, name); }
  CTuningFloat* AddFloat(CTuningGroup* parent, const char* name, float* value, float step);

  // The root item of that name, a group; null when there is none.
  CTuningGroup* FindRoot(const char* name) const;

  const std::vector<CTuningItem*>& RootItems() const { return roots_; }
  const std::vector<CTuningItem*>& VisibleItems() const { return visible_; }
  CTuningItem* CurrentItem() const;
  bool IsOutOfDate() const { return outOfDate_; }
  bool ClosedByKey() const { return closedByKey_; }
  int32_t ScrollOffset() const { return scrollOffset_; }
  CInputHandler& InputHandler() { return inputHandler_; }

 private:
  void Attach(CTuningGroup* parent, CTuningItem* item);
  static bool StaticOnKey(void* owner, const InputEvent& event);

  CInputHandler inputHandler_;
  int current_ = -1;  // index into visible_, -1 for none
  std::vector<CTuningItem*> roots_;
  std::vector<CTuningItem*> visible_;
  bool open_ = false;
  bool outOfDate_ = false;
  bool closedByKey_ = false;
  int32_t scrollOffset_ = 0;
};
