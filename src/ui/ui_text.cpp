/*
 * Turns a text key or a published variable's value into a string, measures it in layout units and
 * draws it at back-buffer pixels. Both widget kinds meet in MeasureWidth and DrawString and differ
 * in where the string comes from: GetText asks the text source, while FormatValue reads through
 * the bound pointer. Anchoring in the base class depends on GetWidth and GetHeight, so these have
 * to agree with what is later drawn. The binding is resolved again at the start of FormatValue,
 * before the pointer is read.
 */
#include "ui/ui_text.h"

#include "core/locale/localized_text.h"
#include "render/font.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_registry.h"

namespace {

constexpr float kLayoutWidth = 640.0f;
constexpr float kLayoutHeight = 480.0f;

// Font draw flags (the font manager's meaning).
constexpr uint32_t kFontUnderline = 0x1;
constexpr uint32_t kFontShadow = 0x2;
constexpr uint32_t kFontFocused = 0x8;

}  // namespace

int32_t UILayoutWidth(int32_t pixels, float screen_width) {
  // The test is written as a negation so that a NaN width is turned away along with zero and
  // negative ones, before the division.
  if (!(screen_width > 0.0f)) return 0;
  // For example, 101 pixels on a screen 1280 wide are 50.5 units, which is cut to 50.
  return static_cast<int32_t>(static_cast<float>(pixels) * kLayoutWidth / screen_width);
}

float UILayoutHeight(int32_t pixels, float screen_height) {
  if (!(screen_height > 0.0f)) return 0.0f;
  // The fraction is kept here, unlike the width: 30 pixels on a screen 1080 high are about 13.33
  // units.
  return static_cast<float>(pixels) * kLayoutHeight / screen_height;
}

void UIScreenSize(float* width, float* height) {
  *width = kLayoutWidth;
  *height = kLayoutHeight;
  // The layout size is stored before this lookup, so both outputs are set on the early return too.
  const CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  *width = static_cast<float>(renderer->BackBufferWidth());
  *height = static_cast<float>(renderer->BackBufferHeight());
  // The back buffer's own size when the device has made one (as the fonts
  // place their text).
  if (const CRenderSurface* back = renderer->GetBackBuffer(); back != nullptr && back->width > 0 && back->height > 0) {
    *width = static_cast<float>(back->width);
    *height = static_cast<float>(back->height);
  }
}

// ---- CUIText ----------------------------------------------------------------------------------

CUIText::CUIText(uint8_t kind)
    : CUIWidget(kind), font_hash(UINoneHash()), text_key(UINoneHash()), text_source(&GetLocalizedText) {}

bool CUIText::ReadTextFields(CMenuLayoutReader& reader) {
  uint32_t wrap = 0;
  // The reads follow the order of the fields in the record and stop at the first failure. Fields
  // read before that point keep their new values, but wrap_width is set only once the whole group
  // has been read.
  if (!reader.String(&font_hash) || !reader.U32(&text_key) || !reader.U32(&style) || !reader.U32(&focus_alpha) ||
      !reader.U8(&text_flags) || !reader.U32(&wrap))
    return false;
  wrap_width = static_cast<int32_t>(wrap);
  return true;
}

bool CUIText::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The text fields stand before the common record, so the order of these two operands matters.
  return ReadTextFields(reader) && ReadCommon(reader, parent);
}

void CUIText::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIText* text = dynamic_cast<CUIText*>(target);
  // A target of another class has received the common fields by now and gets nothing more.
  if (text == nullptr || text == this) return;
  text->font_hash = font_hash;
  text->text_key = text_key;
  text->text_source = text_source;
  text->wrap_width = wrap_width;
  text->style = style;
  text->focus_alpha = focus_alpha;
  // The no-snapping flag stays the target's own.
  constexpr uint8_t kCopied = kTextUnderline | kTextWrap | kTextNoUnderline;
  // With own flags 0x3 and target flags 0xC, the target keeps 0x8, takes 0x3 and ends up with 0xB.
  text->text_flags = static_cast<uint8_t>((text->text_flags & ~kCopied) | (text_flags & kCopied));
}

const char16_t* CUIText::GetText() const { return text_source != nullptr ? text_source(text_key) : nullptr; }

float CUIText::MeasureWidth(const char16_t* text) const {
  const CFont* font = CFontManager::Find(font_hash);
  if (font == nullptr || text == nullptr) return 0.0f;
  float screen_width = 0.0f, screen_height = 0.0f;
  UIScreenSize(&screen_width, &screen_height);
  float width = static_cast<float>(UILayoutWidth(CFont::GetTextWidth(text, font, true, -1), screen_width));
  // The wrap width is in layout units, so the limit is applied after the conversion from pixels. A
  // text 80 units wide with a wrap width of 50 answers 50.
  if ((text_flags & kTextWrap) != 0 && width > static_cast<float>(wrap_width))
    width = static_cast<float>(wrap_width);
  return width;
}

float CUIText::GetWidth() {
  // A key of "none" answers 0 without calling the source.
  if (text_source == nullptr || text_key == UINoneHash()) return 0.0f;
  return MeasureWidth(GetText());
}

float CUIText::GetHeight() {
  const CFont* font = CFontManager::Find(font_hash);
  if (font == nullptr || text_source == nullptr || text_key == UINoneHash()) return 0.0f;
  float screen_width = 0.0f, screen_height = 0.0f;
  UIScreenSize(&screen_width, &screen_height);
  return UILayoutHeight(font->GetLineHeight(true), screen_height);
}

uint32_t CUIText::FontFlags() const {
  uint32_t flags = 0;
  // The no-underline flag wins over both the underline flag and the focus.
  if (((text_flags & kTextUnderline) != 0 || IsFocused()) && (text_flags & kTextNoUnderline) == 0)
    flags |= kFontUnderline;
  if (style != 0) flags |= kFontShadow;
  if (IsFocused()) flags |= kFontFocused;
  // Alignment flags are added just for wrapped text, which has a box to be aligned in. A start
  // anchor adds none.
  if ((text_flags & kTextWrap) != 0) {
    flags |= text_flag::kWordWrap;
    if (HorizontalAnchor() == kAnchorCentre) flags |= text_flag::kAlignCentre;
    if (HorizontalAnchor() == kAnchorEnd) flags |= text_flag::kAlignRight;
    if (VerticalAnchor() == kAnchorCentre) flags |= text_flag::kAlignMiddle;
    if (VerticalAnchor() == kAnchorEnd) flags |= text_flag::kAlignBottom;
  }
  return flags;
}

uint32_t CUIText::DrawColour() const {
  uint32_t colour = Colour();
  // The OR touches the alpha byte alone: 0x40FF8000 becomes 0xFFFF8000 while focused.
  if (focus_alpha == 0 && IsFocused()) colour |= 0xFF000000u;
  return colour;
}

void CUIText::DrawString(CUIDrawContext* context, const char16_t* text, const Matrix44& world,
                         int32_t max_characters) {
  if (context == nullptr || text == nullptr) return;
  const CFont* font = CFontManager::Find(font_hash);
  if (font == nullptr) return;
  // Taken from the colour after the focus rule, so the shadow turns opaque together with the text.
  // A colour of 0x80FF0000 gives 0x80000000.
  const uint32_t colour = DrawColour();
  // The shadow (style) is black at the text's alpha.
  const uint32_t effect = colour & 0xFF000000u;
  const uint32_t flags = FontFlags();
  // Just the translation of the world matrix is used; its scale and rotation do not reach the font
  // code.
  float x = world.m[12];
  float y = world.m[13];
  if ((text_flags & kTextNoSnap) == 0) {
    // Adding a half and cutting rounds a positive position to the nearest whole pixel: 10.4 gives
    // 10 and 10.6 gives 11.
    x = static_cast<float>(static_cast<int32_t>(x + 0.5f));
    y = static_cast<float>(static_cast<int32_t>(y + 0.5f));
  }
  if ((text_flags & kTextWrap) != 0) {
    float screen_width = 0.0f, screen_height = 0.0f;
    UIScreenSize(&screen_width, &screen_height);
    // This is the way back from layout units to pixels: a wrap width of 50 on a screen 1280 wide
    // is a box of 100 pixels.
    const int32_t box_width = static_cast<int32_t>(screen_width * static_cast<float>(wrap_width) / 640.0f);
    int32_t width = box_width, height = 0;
    // Just the height is carried on from the measuring. The draw call takes box_width, so whatever
    // is left in width has no effect on it.
    CFont::MeasureText(font, text, &width, &height, flags, max_characters);
    CFont::DrawTextWrapped(font, text, x, y, box_width, height, &colour, flags, &effect, max_characters);
    return;
  }
  CFont::DrawText(font, text, x, y, &colour, flags, &effect, max_characters);
}

void CUIText::DrawSelf(CUIDrawContext* context, const Matrix44& world) { DrawString(context, GetText(), world, -1); }

// ---- CUIBoundText -----------------------------------------------------------------------------

CUIBoundText::CUIBoundText() : CUIText(kKindBoundText), binding_hash(UINoneHash()) {}

bool CUIBoundText::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The binding's type and name come first in the record, ahead of the text fields.
  if (!reader.U32(&binding_type) || !reader.U32(&binding_hash) || !ReadTextFields(reader)) return false;
  ResolveBinding();
  return ReadCommon(reader, parent);
}

void CUIBoundText::CopyTo(CUIWidget* target) {
  CUIText::CopyTo(target);
  CUIBoundText* bound = dynamic_cast<CUIBoundText*>(target);
  if (bound == nullptr || bound == this) return;
  bound->binding_type = binding_type;
  bound->binding_hash = binding_hash;
  // The target looks the variable up itself from the copied type and name instead of taking over
  // this widget's pointer.
  bound->ResolveBinding();
}

void CUIBoundText::SetBindingName(uint32_t name_hash) {
  binding_hash = name_hash;
  ResolveBinding();
}

void CUIBoundText::ResolveBinding() {
  // The type is checked before it picks a registry table.
  if (binding_hash == 0 || binding_type >= CUIRegistry::kBindingTypeCount) return;
  const CUIRegistry* registry = CUIRegistry::Instance();
  // Without a registry the pointer is cleared, so no earlier variable stays bound.
  bound_ = registry != nullptr ? registry->ResolveBinding(binding_type, binding_hash) : nullptr;
}

void CUIBoundText::FormatValue(ShownText* out) {
  // Clearing first means that a missing variable or an unknown type leaves an empty text, which
  // the callers take as nothing to measure or draw.
  out->Clear();
  // The pointer is looked up again before it is read, so a variable published after loading is
  // found here.
  ResolveBinding();
  if (bound_ == nullptr) return;
  switch (binding_type) {
    case 0:
      out->Format(u"%d", *static_cast<const int32_t*>(bound_));
      break;
    case 1:
      out->Format(u"%.2f", static_cast<double>(*static_cast<const float*>(bound_)));
      break;
    case 2:
    case 3:
    case 4: {
      // A whole wide text goes straight into `out`, which holds as much as
      // a copy of it would.
      if (max_characters == -1 && binding_type != 4) {
        out->Assign(static_cast<const char16_t*>(bound_));
        break;
      }
      ShownText whole;
      if (binding_type == 4)
        whole.AssignNarrow(static_cast<const char*>(bound_));
      else
        // Type 3's table answers the pointer the stored location holds.
        whole.Assign(static_cast<const char16_t*>(bound_));
      // A limit of -1 copies the whole text, a positive one cuts it, and 0 or another negative
      // value leaves it empty.
      if (max_characters == -1) {
        out->Assign(whole);
      } else if (max_characters > 0) {
        // With a limit of 3, "HELLO" becomes "HEL"; a shorter text ends the loop at its
        // terminator.
        for (int32_t n = 0; n < max_characters && whole[static_cast<size_t>(n)] != 0; ++n)
          out->AppendChar(whole[static_cast<size_t>(n)]);
      }
      break;
    }
    case 5: {
      // A time in milliseconds as hours, minutes and seconds.
      const int32_t ms = *static_cast<const int32_t*>(bound_);
      // The parts are not padded: 3725000 ms are 3725 seconds and show as 1:2:5.
      out->Format(u"%d:%d:%d", ms / 1000 / 60 / 60, ms / 1000 / 60 % 60, ms / 1000 % 60);
      break;
    }
    default:
      break;
  }
}

// Measures the formatted value, so the inherited text key and source play no part. Width, height
// and drawing each format the value anew and follow the variable as it changes.
float CUIBoundText::GetWidth() {
  ShownText shown;
  FormatValue(&shown);
  if (shown.IsEmpty()) return 0.0f;
  return MeasureWidth(shown.Text());
}

float CUIBoundText::GetHeight() {
  ShownText shown;
  FormatValue(&shown);
  const CFont* font = CFontManager::Find(font_hash);
  if (shown.IsEmpty() || font == nullptr) return 0.0f;
  float screen_width = 0.0f, screen_height = 0.0f;
  UIScreenSize(&screen_width, &screen_height);
  return UILayoutHeight(font->GetLineHeight(true), screen_height);
}

void CUIBoundText::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  if (context == nullptr) return;
  ShownText shown;
  FormatValue(&shown);
  if (shown.IsEmpty()) return;
  DrawString(context, shown.Text(), world, max_characters);
}
