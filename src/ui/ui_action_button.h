#pragma once
// A button that moves between pages without code: while it has the focus,
// accept (menu code 0, else the second accept, code 6) goes to the page its
// action names, or runs the current page's own action when its action is
// "Back".
#include <cstdint>

#include "ui/ui_widget.h"

class CUIActionButton final : public CUIWidget {
 public:
  CUIActionButton();
  void Tick(uint32_t frame_time) override;
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  uint32_t Action() const { return action_; }
  void SetAction(uint32_t action) { action_ = action; }

 private:
  uint32_t action_;
};
