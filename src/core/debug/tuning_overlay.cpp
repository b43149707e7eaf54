/*
 * Keeps a tree of tuning items and a flat list of the rows currently shown, and lets keys move
 * through that list. Registering an item or stepping a group marks the list out of date; Update
 * then rebuilds it from the roots, and Draw prints it only once it is current. The roots own the
 * items, while the flat list merely borrows pointers to them. The highlight is an index into the
 * flat list, so Update has to find its item again after each rebuild.
 */
#include "core/debug/tuning_overlay.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/console_canvas.h"

CTuningOverlay::CTuningOverlay() { inputHandler_.SetCallback(&CTuningOverlay::StaticOnKey, this); }

CTuningOverlay::~CTuningOverlay() {
  // Unlinked first, so that no key reaches an item while the tree is being destroyed.
  inputHandler_.Unlink();
  visible_.clear();
  for (CTuningItem* root : roots_) DestroyTuningItem(root);
  roots_.clear();
}

CTuningOverlay& CTuningOverlay::Get() {
  static CTuningOverlay overlay;
  return overlay;
}

void CTuningOverlay::SetOpen(bool open) {
  // A repeated call changes nothing: the handler is not registered again and the closed-by-key
  // flag stays as it is.
  if (open == open_) return;
  open_ = open;
  if (open) {
    CInputHandler::Register(inputHandler_);
  } else {
    inputHandler_.Unlink();
    closedByKey_ = true;
  }
}

bool CTuningOverlay::Reset() {
  open_ = false;
  closedByKey_ = true;
  outOfDate_ = true;
  return true;
}

// The items themselves stay alive, since the roots still own them.
void CTuningOverlay::ForgetVisible() {
  visible_.clear();
  current_ = -1;
}

CTuningItem* CTuningOverlay::CurrentItem() const {
  return (current_ >= 0 && static_cast<size_t>(current_) < visible_.size()) ? visible_[static_cast<size_t>(current_)]
                                                                             : nullptr;
}

bool CTuningOverlay::OnKey(const InputEvent& event) {
  // Events without the pressed bit, such as releases, are left unconsumed.
  if (!(event.state & kInputStatePressed)) return false;
  const int count = static_cast<int>(visible_.size());
  switch (event.virtualKey) {
    case kKeyUp:
    case kKeyPad8:
      if (!open_) return false;
      if (count == 0) {
        current_ = -1;
      } else {
        // With 5 rows, row 3 moves to 2, while row 0 or no highlight (-1) goes to the last row, 4.
        current_ = (current_ <= 0 || current_ >= count) ? count - 1 : current_ - 1;
      }
      return true;
    case kKeyDown:
    case kKeyPad2:
      if (!open_) return false;
      if (count == 0) {
        current_ = -1;
      } else {
        // With 5 rows, row 4 wraps to 0, and no highlight (-1) also starts at 0.
        current_ = (current_ < 0 || current_ + 1 >= count) ? 0 : current_ + 1;
      }
      return true;
    case kKeyLeft:
    case kKeyPad4:
    case kKeyRight:
    case kKeyPad6: {
      if (!open_) return false;
      CTuningItem* item = CurrentItem();
      if (item) {
        const bool right = event.virtualKey == kKeyRight || event.virtualKey == kKeyPad6;
        if (right) {
          item->Increase();
        } else {
          item->Decrease();
        }
        outOfDate_ = item->HasChildren();
      }
      return true;
    }
    case kKeyPadPlus:
      // A smaller offset moves the rows up; the title is drawn at a fixed place and does not
      // scroll.
      scrollOffset_ -= 10;
      return open_;
    case kKeyPadMinus:
      scrollOffset_ += 10;
      return open_;
    case kKeyPadSeparator: {
      // Read before SetOpen changes it, so the press that closes the overlay still counts as
      // consumed.
      const bool wasOpen = open_;
      if (!closedByKey_) {
        SetOpen(false);
        closedByKey_ = true;
      } else {
        closedByKey_ = false;
      }
      return wasOpen;
    }
    default:
      return false;
  }
}

bool CTuningOverlay::StaticOnKey(void* owner, const InputEvent& event) {
  return static_cast<CTuningOverlay*>(owner)->OnKey(event);
}

void CTuningOverlay::Update() {
  if (!outOfDate_) return;
  // Must be read before the list is cleared, because CurrentItem looks the index up in it.
  CTuningItem* remembered = CurrentItem();
  visible_.clear();
  for (CTuningItem* root : roots_) {
    visible_.push_back(root);
    root->CollectVisible(visible_);
  }
  // The position is re-pointed into the rebuilt list (or dropped when its
  // item is no longer shown).
  current_ = visible_.empty() ? -1 : 0;
  // With rows A, A1, B and B highlighted at 2, adding A2 to the open group A puts B at 3, and the
  // highlight follows it. Without a remembered item the first row is highlighted.
  if (remembered) {
    current_ = -1;
    for (size_t i = 0; i < visible_.size(); ++i) {
      if (visible_[i] == remembered) {
        current_ = static_cast<int>(i);
        break;
      }
    }
  }
  outOfDate_ = false;
}

void CTuningOverlay::Draw(CDebugCanvas& canvas) const {
  TraceCall("CTuningOverlay::Draw");
  // An out-of-date list is not drawn, so Update has to run before Draw for changes to show.
  if (!open_ || outOfDate_) return;
  canvas.DrawText(50.0f, 60.0f, "Realtime Tuning", kColourText, kColourShadow, 2);
  char buffer[CTuningItem::kTextBufferSize];
  for (size_t i = 0; i < visible_.size(); ++i) {
    visible_[i]->Format(buffer, sizeof buffer);
    // With an offset of -10, row 3 lands at -10 + 80 + 36 = 106.
    const float y = static_cast<float>(scrollOffset_ + 80 + 12 * static_cast<int32_t>(i));
    const uint32_t colour = static_cast<int>(i) == current_ ? kColourCurrent : kColourText;
    canvas.DrawText(50.0f, y, buffer, colour, kColourShadow, 0);
  }
}

void CTuningOverlay::Attach(CTuningGroup* parent, CTuningItem* item) {
  // A failed allocation arrives here as null and leaves the tree unchanged; AddGroup and AddFloat
  // then return that null to their caller.
  if (!item) return;
  if (parent) {
    parent->AddChild(item);
  } else {
    roots_.push_back(item);
  }
  outOfDate_ = true;
}

CTuningGroup* CTuningOverlay::FindRoot(const char* name) const {
  if (!name) return nullptr;
  for (CTuningItem* root : roots_) {
    auto* group = dynamic_cast<CTuningGroup*>(root);
    // Compares the whole stored name, so a trailing '+' must be part of `name`; float items at the
    // root fail the cast and are passed over.
    if (group && std::strcmp(group->Name(), name) == 0) return group;
  }
  return nullptr;
}

CTuningGroup* CTuningOverlay::AddGroup(CTuningGroup* parent, const char* name, const char* text) {
  CTuningGroup* group = MakeTuningItem<CTuningGroup>(static_cast<CTuningItem*>(parent), name, text);
  Attach(parent, group);
  return group;
}

CTuningFloat* CTuningOverlay::AddFloat(CTuningGroup* parent, const char* name, float* value, float step) {
  CTuningFloat* item = MakeTuningItem<CTuningFloat>(static_cast<CTuningItem*>(parent), name, value, step);
  Attach(parent, item);
  return item;
}
