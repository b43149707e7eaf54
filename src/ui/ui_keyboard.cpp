/*
 * Builds a grid of key widgets and turns button presses and pointer moves into edits of a text
 * variable. Read takes the settings and lays the keys out; a focused Tick then runs Navigate,
 * which settles selected_key, before PressKey, which acts on it. The keys are not in the child
 * list, so the keyboard itself passes colour, Update and drawing on to them and deletes them. Key
 * sizes derive from the keyboard's size and column count, so LayoutKeys has to run after a change
 * to either.
 */
#include "ui/ui_keyboard.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "ui/button_latches.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_registry.h"
#include "ui/ui_text_variable.h"

namespace {

constexpr int32_t kKeys = CUIKeyboard::kKeys;

// The pointer position the keyboards last saw (all keyboards share it).
uint32_t g_pointer[2] = {0, 0};

// The character key `index` types (keys below 36).
char16_t KeyCharacter(int32_t index) {
  // Letters take 0 to 25 and digits 26 to 35, so index 30 gives '0' + 4 = '4'.
  if (index < 26) return static_cast<char16_t>(u'A' + index);
  if (index < 36) return static_cast<char16_t>(u'0' + (index - 26));
  return u' ';
}

// The id of the page a widget read under: the top of its parent chain.
uint32_t PageIdOf(const CUIWidget* parent) {
  const CUIWidget* page = parent;
  while (page != nullptr && page->Parent() != nullptr) page = page->Parent();
  // A widget without a parent gives 0; the id serves the log messages of Read.
  return page != nullptr ? page->Id() : 0;
}

}  // namespace

uint32_t KeyboardKeyLabel(int32_t index) {
  static constexpr uint32_t kPrefix = CrcStringConst("ui.globals.chars.");
  // Zero-filled, so the single character written below is already a terminated string.
  char name[4] = {};
  if (index >= 0 && index < 36) {
    name[0] = static_cast<char>(KeyCharacter(index));
    return CrcString(kPrefix, name);
  }
  if (index == CUIKeyboard::kSpaceKey) return CrcString(kPrefix, "Spc");
  if (index == CUIKeyboard::kDeleteKey) return CrcString(kPrefix, "Del");
  // An index outside 0 to 38 also ends here and gets the accept label.
  return CrcString(kPrefix, "Acc");
}

// ---- CUIKeyboardKey ----------------------------------------------------------------------------

CUIKeyboardKey::CUIKeyboardKey() {
  focused_image = new CUIImage;
  focused_image->SetVisibilityMode(kWhileFocused);
  // Keeps the size given by SetSize: without it, SetTexture would resize the image to its texture.
  focused_image->size_from_widget = 1;
  unfocused_image = new CUIImage;
  unfocused_image->SetVisibilityMode(kWhileUnfocused);
  unfocused_image->size_from_widget = 1;
  label = new CUIText;
  label->SetVisibilityMode(kAlways);
  AddChild(focused_image);
  AddChild(unfocused_image);
  AddChild(label);
}

void CUIKeyboardKey::SetPosition(float x, float y, float z) {
  CUIWidget::SetPosition(x, y, z);
  // The parts sit in the key's own frame.
  focused_image->SetPosition(0.0f, 0.0f, 0.0f);
  unfocused_image->SetPosition(0.0f, 0.0f, 0.0f);
  // Centring reads the current sizes, so SetSize has to come before SetPosition, as in LayoutKeys.
  // A label 60 wide in a key 100 wide goes to x = 50 - 30 = 20.
  label->SetPosition(GetWidth() * 0.5f - label->GetWidth() * 0.5f, GetHeight() * 0.5f - label->GetHeight() * 0.5f,
                     0.0f);
}

void CUIKeyboardKey::SetSize(float width, float height) {
  SetWidth(width);
  SetHeight(height);
  for (CUIWidget* part : Children()) {
    part->SetWidth(width);
    part->SetHeight(height);
  }
}

// ---- CUIKeyboard -------------------------------------------------------------------------------

CUIKeyboard::CUIKeyboard()
    : CUIWidget(kKindKeyboard),
      action_hash(UINoneHash()),
      variable_hash(UINoneHash()),
      focused_texture(UINoneHash()),
      unfocused_texture(UINoneHash()),
      key_font(UINoneHash()) {
  // The keys made here last as long as the keyboard, which is why the other methods use them
  // without null checks.
  for (int32_t k = 0; k < kKeys; ++k) {
    keys_[k] = new CUIKeyboardKey;
    keys_[k]->label->text_key = KeyboardKeyLabel(k);
  }
}

CUIKeyboard::~CUIKeyboard() {
  for (CUIKeyboardKey*& key : keys_) {
    delete key;
    key = nullptr;
  }
}

void CUIKeyboard::SetPosition(float x, float y, float z) {
  CUIWidget::SetPosition(x, y, z);
  LayoutKeys();
}

void CUIKeyboard::SetWidth(float width) {
  CUIWidget::SetWidth(width);
  LayoutKeys();
}

void CUIKeyboard::SetHeight(float height) {
  CUIWidget::SetHeight(height);
  LayoutKeys();
}

void CUIKeyboard::SetColour(uint32_t argb) {
  CUIWidget::SetColour(argb);
  for (CUIKeyboardKey* key : keys_) key->SetColour(argb);
}

// The key focus is left alone, so the selected key keeps its highlight state while the keyboard
// itself is unfocused.
void CUIKeyboard::SetFocus(bool focused, uint32_t, uint32_t) {
  SetFlags(focused ? Flags() | kFlagFocused : Flags() & ~kFlagFocused);
}

void CUIKeyboard::SetActionName(uint32_t name_hash) {
  action_hash = name_hash;
  const CUIRegistry* registry = CUIRegistry::Instance();
  // The hash is stored even when nothing is found, so action can be null beside a valid
  // action_hash.
  action = registry != nullptr && name_hash != UINoneHash() ? registry->FindTextEntryAction(name_hash) : nullptr;
}

// Keys fill the grid row by row. With 7 columns there are 39 / 7 = 5 full rows and 4 keys over, so
// a keyboard of 350 x 300 has rows 300 / 6 = 50 high, keys 350 / 7 = 50 wide in row 0, and 350 / 4
// = 87.5 wide in the last row.
void CUIKeyboard::LayoutKeys() {
  // Guards the divisions below against a column count of 0 or less set in code.
  const int32_t c = std::max(columns, 1);
  const int32_t rows = kKeys / c;
  const int32_t partial = kKeys % c;
  const float h = GetHeight() / static_cast<float>(rows + 1);
  for (int32_t k = 0; k < kKeys; ++k) {
    const int32_t row = k / c;
    const int32_t column = k % c;
    float row_width = GetWidth();
    float start = 0.0f;
    // The second row overhangs the keyboard by 25 on both sides, so its keys are slightly wider:
    // (350 + 50) / 7 is about 57.1.
    if (row == 1) {
      row_width += 50.0f;
      start = -25.0f;
    }
    const int32_t in_row = row < rows ? c : std::max(partial, 1);
    const float key_width = row_width / static_cast<float>(in_row);
    keys_[k]->SetSize(key_width, h);
    keys_[k]->SetPosition(static_cast<float>(column) * key_width + start, static_cast<float>(row) * h, 0.0f);
  }
}

void CUIKeyboard::SetFocusedKeyTexture(uint32_t texture_name) {
  focused_texture = texture_name;
  for (CUIKeyboardKey* key : keys_) key->focused_image->SetTexture(texture_name);
}

void CUIKeyboard::SetUnfocusedKeyTexture(uint32_t texture_name) {
  unfocused_texture = texture_name;
  for (CUIKeyboardKey* key : keys_) key->unfocused_image->SetTexture(texture_name);
}

// The old key loses the focus before the accept key gains it, so the result is right even when
// accept was already selected. Code that changes selected_key must move the key focus too, because
// Navigate unfocuses just the key that it finds selected.
void CUIKeyboard::SelectAcceptKey(bool clear_on_first_key) {
  keys_[std::clamp(selected_key, 0, kKeys - 1)]->SetFocus(false, 0, 0);
  selected_key = kAcceptKey;
  keys_[kAcceptKey]->SetFocus(true, 0, 0);
  clear_on_first_key_ = clear_on_first_key;
}

bool CUIKeyboard::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  for (int32_t k = 0; k < kKeys; ++k) keys_[k]->label->text_key = KeyboardKeyLabel(k);
  variable_hash = UINoneHash();
  selected_key = 0;
  action = nullptr;
  max_length = kDefaultMaxLength;
  // Taken before the first field, so the warnings below point at the start of the keyboard's data
  // rather than at the bad value.
  const size_t offset = reader.Offset();
  uint32_t action_read = 0, max_read = 0, columns_read = 0, selected_read = 0;
  // The fields must be read in exactly this order; the first failed read ends the chain and leaves
  // the later fields unread.
  if (!reader.U32(&action_read) || !reader.U32(&variable_hash) || !reader.U32(&max_read) ||
      !reader.U32(&columns_read) || !reader.U32(&selected_read) || !reader.String(&focused_texture) ||
      !reader.String(&unfocused_texture) || !reader.String(&key_font))
    return false;
  SetActionName(action_read);
  max_length = static_cast<int32_t>(max_read);
  columns = static_cast<int32_t>(columns_read);
  // Testing for less than 1 first keeps 0 out of the modulo. The divisors 1, 3, 13 and 39 are
  // refused because they leave no partial last row.
  if (columns < 1 || kKeys % columns == 0) {
    LOG_WARN(logcat::kUI, "%s offset %zu: keyboard on page %08X: %d columns read as %d", reader.Name().c_str(),
             offset, PageIdOf(parent), columns, kDefaultColumns);
    columns = kDefaultColumns;
  }
  selected_key = static_cast<int32_t>(selected_read);
  if (selected_key < 0 || selected_key >= kKeys) {
    LOG_WARN(logcat::kUI, "%s offset %zu: keyboard on page %08X: selected key %d read as 0", reader.Name().c_str(),
             offset, PageIdOf(parent), selected_key);
    selected_key = 0;
  }
  SetFocusedKeyTexture(focused_texture);
  SetUnfocusedKeyTexture(unfocused_texture);
  for (CUIKeyboardKey* key : keys_) key->label->font_hash = key_font;
  LayoutKeys();
  if (!ReadCommon(reader, parent)) return false;
  // Laid out a second time because the key sizes depend on the keyboard's width and height, which
  // are settled once the common fields are read.
  LayoutKeys();
  for (CUIKeyboardKey* key : keys_) key->SetColour(Colour());
  clear_on_first_key_ = true;
  return true;
}

void CUIKeyboard::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIKeyboard* keyboard = dynamic_cast<CUIKeyboard*>(target);
  // A target of another kind gets the common widget part alone; copying onto itself stops here.
  if (keyboard == nullptr || keyboard == this) return;
  keyboard->action = action;
  keyboard->action_hash = action_hash;
  keyboard->variable_hash = variable_hash;
  keyboard->max_length = max_length;
  keyboard->columns = columns;
  keyboard->selected_key = selected_key;
  keyboard->focused_texture = focused_texture;
  keyboard->unfocused_texture = unfocused_texture;
  keyboard->key_font = key_font;
  for (int32_t k = 0; k < kKeys; ++k) {
    CUIKeyboardKey* from = keys_[k];
    CUIKeyboardKey* to = keyboard->keys_[k];
    from->CUIWidget::CopyTo(to);
    // Both keys were built by the same constructor, so equal indices pair the same kind of part:
    // focused image, unfocused image, label.
    for (int32_t part = 0; part < 3; ++part) CUIWidget::GetChild(from, part)->CopyTo(CUIWidget::GetChild(to, part));
  }
}

void CUIKeyboard::Tick(uint32_t frame_time) {
  // Runs before Navigate and PressKey, so the old text is gone before the first new character is
  // appended. The key tested is the one selected before this tick's navigation. A first press on
  // accept keeps the text, so a preset entry can be confirmed, yet it still ends the waiting
  // state.
  if (clear_on_first_key_) {
    if (CButtonLatches* latches = CButtonLatches::Get(); latches != nullptr && latches->LatchPressIf(kMenuAction, false)) {
      UITextVariable text = FindUITextVariable(variable_hash);
      if (!text.IsEmpty() && selected_key != kAcceptKey) text.Clear();
      clear_on_first_key_ = false;
    }
  }
  if (IsFocused()) {
    Navigate();
    PressKey();
  }
  CUIWidget::Tick(frame_time);
}

void CUIKeyboard::Navigate() {
  const int32_t c = columns;
  const int32_t rows = kKeys / c;
  const int32_t partial = kKeys % c;
  // Read guarantees a partial last row; a keyboard set up in code may not have one.
  const int32_t ratio = partial > 0 ? c / partial : 1;
  const int32_t previous = std::clamp(selected_key, 0, kKeys - 1);
  int32_t row = previous / c;
  int32_t column = previous % c;
  bool pointed = false;
  if (const CButtonLatches* latches = CButtonLatches::Get()) {
    uint32_t x = 0, y = 0;
    latches->GetPosition(&x, &y);
    // The stored position starts at (0, 0), so a pointer resting elsewhere counts as moved the
    // first time. A moved pointer shuts out the direction buttons for this tick, even if it hits
    // no key.
    if (x != g_pointer[0] || y != g_pointer[1]) {
      g_pointer[0] = x;
      g_pointer[1] = y;
      pointed = true;
      for (int32_t k = 0; k < kKeys; ++k) {
        if (keys_[k]->HitTest(static_cast<float>(x), static_cast<float>(y), 0.0f) != nullptr) {
          row = k / c;
          column = k % c;
          break;
        }
      }
    }
  }
  if (!pointed) {
    // Leaving the partial last row, the column is shifted towards the middle: with 7 columns, up
    // from accept (row 5, column 3) gives 1 * 3 + 4 / 2 = 5, key 4 * 7 + 5 = 33, the '7'.
    const auto into_full_row = [&] {
      if (row == rows && row * c + column >= kKeys - partial && partial > 0)
        column = ratio * column + partial / 2;
    };
    // Entering the last row, the column is scaled down; what still lies past the end is caught by
    // the clamp below. Down from key 34 (row 4, column 6) gives 35 + 6 = 41, clamped to 38,
    // accept.
    const auto into_last_row = [&] {
      if (row >= rows) column /= ratio;
    };
    if (LatchButtonPress(kMenuDown)) {
      into_full_row();
      row = row < rows ? row + 1 : 0;
      into_last_row();
    }
    if (LatchButtonPress(kMenuUp)) {
      into_full_row();
      if (row > 0)
        row -= 1;
      else
        row = partial > 0 ? rows : rows - 1;
      into_last_row();
    }
    if (LatchButtonPress(kMenuLeft)) {
      if (column > 0) {
        column -= 1;
      } else {
        column = c - 1;
        // In the short last row the wrap goes to its final key: with 7 columns, 38 % 7 = 3, not
        // column 6.
        if (c * row + c - 1 >= kKeys) column = (kKeys - 1) % c;
      }
    }
    if (LatchButtonPress(kMenuRight)) {
      if (column < c - 1 && c * row + column + 1 < kKeys)
        column += 1;
      else
        column = 0;
    }
  }
  selected_key = std::clamp(column + c * row, 0, kKeys - 1);
  // Unfocus first, then focus: when the selection has not moved, both calls hit the same key and
  // it must end up focused.
  keys_[previous]->SetFocus(false, 0, 0);
  keys_[selected_key]->SetFocus(true, 0, 0);
}

void CUIKeyboard::PressKey() {
  const bool erase = LatchButtonPress(kMenuDelete);
  bool press = LatchButtonPress(kMenuAction);
  // The start button is asked for only when there was no action press, and then types like one.
  if (!press) press = LatchButtonPress(kMenuStart);
  if (!erase && !press) return;
  UITextVariable text = FindUITextVariable(variable_hash);
  // An erase press takes precedence, so it deletes a character even while accept is selected.
  // Accepting an empty text does nothing.
  if (!erase && selected_key == kAcceptKey) {
    if (text.text != nullptr && text.text[0] != 0) RunTextEntryAction("keyboard", action_hash, action, text.text);
    return;
  }
  if (variable_hash == UINoneHash() || !text.Editable()) return;
  if (erase || selected_key == kDeleteKey) {
    text.RemoveLast();
  } else if (selected_key == kSpaceKey) {
    // A space is refused as the first character, so the text cannot begin with one typed here.
    if (!text.IsEmpty()) text.Append(u' ', max_length);
  } else {
    text.Append(KeyCharacter(selected_key), max_length);
  }
}

void CUIKeyboard::Update(uint32_t frame_time, const Matrix44& parent, float dy, bool run_callbacks) {
  CUIWidget::Update(frame_time, parent, dy, run_callbacks);
  // While the keyboard's own transform is pending, the keys wait, since they are placed from
  // WorldTransform.
  if (Flags() & kFlagTransformPending) return;
  // The keys hang from the keyboard's own place.
  for (CUIKeyboardKey* key : keys_) key->Update(frame_time, WorldTransform(), 0.0f, run_callbacks);
}

void CUIKeyboard::DrawSelf(CUIDrawContext* context, const Matrix44&) {
  if (context == nullptr) return;
  // The passed matrix is not needed: the keys were placed by Update.
  for (CUIKeyboardKey* key : keys_) key->Render(context, true);
}

// Looks at direct children only; a keyboard nested deeper is not found.
bool PageTypesWithKeyboard(const CUIWidget* page) {
  if (page == nullptr) return false;
  for (const CUIWidget* child : page->Children())
    if (child != nullptr && child->Kind() == CUIWidget::kKindKeyboard && child->IsFocused()) return true;
  return false;
}
