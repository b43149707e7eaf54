/*
 * Loads, copies, measures and draws the content widgets of a menu page, and moves the focus among
 * a page's items. Each Read takes the kind's own fields in file order and then hands over to
 * ReadCommon, which reads the shared record and the children, so the order of the reads is the
 * file format. Each CopyTo lets its base class copy first and then adds its own fields. Drawing
 * goes to the frame canvas at the position row of the world matrix; a null context only switches
 * it off.
 */
#include "ui/ui_widget_kinds.h"

#include <string>

#include "core/locale/localized_text.h"
#include "input/input_map_table.h"
#include "render/frame_canvas.h"
#include "ui/button_latches.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_registry.h"

namespace {
// The && chain stops at the first failed read, so after a fault the remaining coordinates keep
// their old values. The Read methods below rely on the same behaviour.
bool ReadPoint(CMenuLayoutReader& reader, Vector3* point) {
  return reader.F32(&point->x) && reader.F32(&point->y) && reader.F32(&point->z);
}

// Focus moves among the children of the page's list when it has one, otherwise among the page's
// own children. The cast lets the const query and MoveMenuFocus share this lookup.
CUIWidget* SelectionParent(const CUIWidget* page) {
  if (page == nullptr) return nullptr;
  if (CUIList* list = CUIWidget::FindListChild(page)) return list;
  return const_cast<CUIWidget*>(page);
}

// Asks for a recomputed visibility, because the cached answer may be out of date; the new answer
// is cached in the child as a side effect.
bool IsSelectable(CUIWidget* child) {
  return child != nullptr && (child->Flags() & CUIWidget::kFlagSelectable) != 0 && child->IsVisible(0, true);
}
}  // namespace

// Null entries still count, so the result is a true child index. 0 means either that the first
// child has the focus or that nothing has.
int32_t FocusedMenuItem(const CUIWidget* page) {
  const CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return 0;
  int32_t index = 0;
  for (const CUIWidget* child : parent->Children()) {
    if (child != nullptr && child->IsFocused()) return index;
    ++index;
  }
  return 0;
}

// Returns the index focused afterwards, or -1 when there is no page or nothing to focus. The step
// must not be zero, or the search could stay on one child forever. With selectable children 1 and
// 3 and the focus on 1, a step of 1 passes over 2 and returns 3; another step returns 3 again, as
// the focus does not wrap.
int32_t MoveMenuFocus(CUIWidget* page, int step) {
  CUIWidget* parent = SelectionParent(page);
  if (parent == nullptr) return -1;
  const int32_t count = parent->ChildCount();
  int32_t focused = -1;
  for (int32_t i = 0; i < count; ++i) {
    CUIWidget* child = CUIWidget::GetChild(parent, i);
    if (child != nullptr && child->IsFocused()) {
      focused = i;
      break;
    }
  }
  int32_t target = -1;
  // With no focus yet, the direction is ignored and the first selectable child is taken.
  if (focused < 0) {
    for (int32_t i = 0; i < count && target < 0; ++i)
      if (IsSelectable(CUIWidget::GetChild(parent, i))) target = i;
  } else {
    // Start from the current child, so that the focus stays put when no selectable one lies in
    // that direction.
    target = focused;
    for (int32_t i = focused + step; i >= 0 && i < count; i += step) {
      if (IsSelectable(CUIWidget::GetChild(parent, i))) {
        target = i;
        break;
      }
    }
  }
  if (target < 0) return -1;
  if (target != focused) CUIWidget::FocusChild(parent, target);
  return target;
}

// Both buttons are tested, so presses of both in one call move up first and then down.
void NavigateMenuPage(CUIWidget* page) {
  if (page == nullptr) return;
  if (LatchButtonPress(kMenuUp)) MoveMenuFocus(page, -1);
  if (LatchButtonPress(kMenuDown)) MoveMenuFocus(page, 1);
}

CUIText::CUIText(uint8_t kind) : CUIWidget(kind), font_hash(UINoneHash()), text_key(UINoneHash()) {}

bool CUIText::ReadTextFields(CMenuLayoutReader& reader) {
  return reader.String(&font_hash) && reader.U32(&text_key) && reader.U32(&style) &&
         reader.U32(&focus_alpha) && reader.U8(&text_flags) && reader.U32(&wrap_width);
}

namespace {
// The text as the frame canvas draws it: characters outside printable
// ASCII become '?'.
std::string CanvasText(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  // One '?' stands for each UTF-16 unit, so a surrogate pair gives two. Output stops at 255
  // characters.
  for (; *text != 0 && out.size() < 255; ++text)
    out.push_back(*text >= 0x20 && *text <= 0x7E ? static_cast<char>(*text) : '?');
  return out;
}
}  // namespace

const char16_t* CUIText::ShownText() const {
  if (text_key == 0 || text_key == UINoneHash()) return nullptr;
  return GetLocalizedText(text_key);
}

// The bound text wins; without a binding, a registry or a registered text, the widget falls back
// to its own text key.
const char16_t* CUIBoundText::ShownText() const {
  if (binding_hash != 0 && binding_hash != UINoneHash())
    if (const CUIRegistry* registry = CUIRegistry::Instance())
      if (const char16_t* text = registry->FindText(binding_hash)) return text;
  return CUIText::ShownText();
}

// A width set on the widget takes precedence over measuring. With wrapping on and a wrap width of
// 200, a text measuring 300 reports 200 and one measuring 150 reports 150.
float CUIText::GetWidth() {
  const float own = CUIWidget::GetWidth();
  if (own > 0.0f) return own;
  const float text = GetFrameCanvas().TextWidth(CanvasText(ShownText()).c_str());
  return wrap != 0 && text > static_cast<float>(wrap_width) ? static_cast<float>(wrap_width) : text;
}

void CUIText::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  if (context == nullptr) return;
  const std::string text = CanvasText(ShownText());
  if (text.empty()) return;
  // A focused text shows in yellow.
  const uint32_t argb = IsFocused() ? 0xFFFFD040u : Colour() | 0xFF000000u;
  GetFrameCanvas().DrawText(world.m[12], world.m[13], text.c_str(), argb, 0xFF000000u, 0);
}

bool CUIText::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return ReadTextFields(reader) && ReadCommon(reader, parent);
}

// A target of another kind receives only the common fields, since the cast then gives null.
void CUIText::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIText* text = dynamic_cast<CUIText*>(target);
  if (text == nullptr) return;
  text->font_hash = font_hash;
  text->text_key = text_key;
  text->style = style;
  text->focus_alpha = focus_alpha;
  text->text_flags = text_flags;
  text->wrap = wrap;
  text->wrap_width = wrap_width;
}

CUIBoundText::CUIBoundText() : CUIText(kKindBoundText), binding_hash(UINoneHash()) {}

bool CUIBoundText::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.U32(&binding_type) && reader.U32(&binding_hash) && ReadTextFields(reader) &&
         ReadCommon(reader, parent);
}

void CUIBoundText::CopyTo(CUIWidget* target) {
  CUIText::CopyTo(target);
  CUIBoundText* bound = dynamic_cast<CUIBoundText*>(target);
  if (bound == nullptr) return;
  bound->binding_type = binding_type;
  bound->binding_hash = binding_hash;
}

bool CUIImage::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.String(&texture_hash) && reader.U8(&screen_scaled) && reader.U8(&size_from_widget) &&
         reader.U32(&image_parameter) && ReadCommon(reader, parent);
}

void CUIImage::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIImage* image = dynamic_cast<CUIImage*>(target);
  if (image == nullptr) return;
  image->texture_hash = texture_hash;
  for (int i = 0; i < 4; ++i) image->texture_rect[i] = texture_rect[i];
  image->screen_scaled = screen_scaled;
  image->size_from_widget = size_from_widget;
  image->image_parameter = image_parameter;
}

bool CUIList::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.U8(&grid) && reader.U32(&run_length) && ReadCommon(reader, parent);
}

// Unlike FocusedMenuItem, this returns -1 when no child has the focus.
int32_t CUIList::GetSelection() const {
  int32_t index = 0;
  for (const CUIWidget* child : Children()) {
    if (child != nullptr && child->IsFocused()) return index;
    ++index;
  }
  return -1;
}

bool CUIKeyboard::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  uint32_t columns_read = 0, selected_read = 0;
  if (!reader.U32(&action_hash) || !reader.U32(&variable_hash) || !reader.U32(&max_length) ||
      !reader.U32(&columns_read) || !reader.U32(&selected_read) || !reader.String(&focused_texture) ||
      !reader.String(&unfocused_texture) || !reader.String(&key_font))
    return false;
  columns = static_cast<int32_t>(columns_read);
  // Testing for less than 1 first keeps zero out of the modulo. A count that divides kKeys
  // exactly, which includes 1, is also replaced by the default.
  if (columns < 1 || kKeys % columns == 0) columns = kDefaultColumns;
  selected_key = static_cast<int32_t>(selected_read);
  // A stored value too large for int32_t turns negative in the cast, so this check catches it as
  // well.
  if (selected_key < 0 || selected_key >= kKeys) selected_key = 0;
  return ReadCommon(reader, parent);
}

void CUIKeyboard::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIKeyboard* keyboard = dynamic_cast<CUIKeyboard*>(target);
  if (keyboard == nullptr) return;
  keyboard->action_hash = action_hash;
  keyboard->variable_hash = variable_hash;
  keyboard->max_length = max_length;
  keyboard->columns = columns;
  keyboard->selected_key = selected_key;
  keyboard->focused_texture = focused_texture;
  keyboard->unfocused_texture = unfocused_texture;
  keyboard->key_font = key_font;
}

bool CUILine::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return ReadPoint(reader, &start) && ReadPoint(reader, &end) && ReadCommon(reader, parent);
}

void CUILine::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUILine* line = dynamic_cast<CUILine*>(target);
  if (line == nullptr) return;
  line->start = start;
  line->end = end;
}

bool CUIBox::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return ReadPoint(reader, &size) && ReadCommon(reader, parent);
}

void CUIBox::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  if (CUIBox* box = dynamic_cast<CUIBox*>(target)) box->size = size;
}

bool CUITextEntry::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.String(&decoration_hash) && reader.U32(&variable_hash) && reader.U32(&max_length) &&
         reader.U32(&action_hash) && reader.String(&caret_texture) && ReadCommon(reader, parent);
}

void CUITextEntry::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUITextEntry* entry = dynamic_cast<CUITextEntry*>(target);
  if (entry == nullptr) return;
  entry->decoration_hash = decoration_hash;
  entry->variable_hash = variable_hash;
  entry->max_length = max_length;
  entry->action_hash = action_hash;
  entry->caret_texture = caret_texture;
}

// The negated comparisons reject NaN as well as empty sizes. Only the matrix diagonal scales the
// box: a size of 100 by 20 with m[0] = 2 and m[5] = 1.5 fills 200 by 30. The colour's alpha is
// forced to opaque.
void CUIBox::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  if (context == nullptr || !(size.x > 0.0f) || !(size.y > 0.0f)) return;
  GetFrameCanvas().FillRect(world.m[12], world.m[13], size.x * world.m[0], size.y * world.m[5],
                            Colour() | 0xFF000000u);
}
