/*
 * Turns an accept press on the focused button into a page change, using an action hash that comes
 * from the layout, a setter or a copied widget.
 */
#include "ui/ui_action_button.h"

#include "core/text/crc_string.h"
#include "ui/button_latches.h"
#include "ui/menu_layout_reader.h"
#include "ui/menu_pages.h"

namespace {
constexpr uint32_t kCodeAccept = 0;
constexpr uint32_t kCodeSecondAccept = 6;
}  // namespace

CUIActionButton::CUIActionButton() : CUIWidget(kKindActionButton), action_(PageActionDoNothing()) {}

void CUIActionButton::Tick(uint32_t frame_time) {
  CUIWidget::Tick(frame_time);
  // Tested before the latches, so an unfocused or do-nothing button never asks for the press.
  if (!IsFocused() || action_ == PageActionDoNothing()) return;
  // The second accept is tried only when the first was not pressed.
  if (!LatchButtonPress(kCodeAccept) && !LatchButtonPress(kCodeSecondAccept)) return;
  CMenuPages* pages = CMenuPages::Get();
  if (pages == nullptr) return;
  if (action_ == CrcStringConst("Back"))
    pages->RunAction();
  else
    pages->GoToPage(action_);
}

bool CUIActionButton::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The action precedes the common widget fields in the layout stream.
  return reader.U32(&action_) && ReadCommon(reader, parent);
}

void CUIActionButton::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  if (CUIActionButton* button = dynamic_cast<CUIActionButton*>(target)) button->action_ = action_;
}
