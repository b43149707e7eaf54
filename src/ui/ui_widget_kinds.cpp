#include "ui/ui_widget_kinds.h"

#include "ui/menu_layout_reader.h"

namespace {
bool ReadPoint(CMenuLayoutReader& reader, Vector3* point) {
  return reader.F32(&point->x) && reader.F32(&point->y) && reader.F32(&point->z);
}
}  // namespace

CUIText::CUIText(uint8_t kind) : CUIWidget(kind), font_hash(UINoneHash()), text_key(UINoneHash()) {}

bool CUIText::ReadTextFields(CMenuLayoutReader& reader) {
  return reader.String(&font_hash) && reader.U32(&text_key) && reader.U32(&style) &&
         reader.U32(&focus_alpha) && reader.U8(&text_flags) && reader.U32(&wrap_width);
}

bool CUIText::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return ReadTextFields(reader) && ReadCommon(reader, parent);
}

void CUIText::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIText* text = dynamic_cast<CUIText*>(target);
  if (text == nullptr) return;
  text->font_hash = font_hash;
  text->text_key = text_key;
  text->style = style;
  text->focus_alpha = focus_alpha;
  text->text_flags = text_flags;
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
  image->screen_scaled = screen_scaled;
  image->size_from_widget = size_from_widget;
  image->image_parameter = image_parameter;
}

bool CUIList::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return reader.U8(&grid) && reader.U32(&run_length) && ReadCommon(reader, parent);
}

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
  if (columns < 1 || kKeys % columns == 0) columns = kDefaultColumns;
  selected_key = static_cast<int32_t>(selected_read);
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
