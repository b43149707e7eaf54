/*
 * Lays out and draws overlay windows in 640 x 480 reference units: a plain box, a text line, a
 * grid of child windows and a sorted, scrolling list. Render receives the parent's matrix, each
 * level adds its own offset, and positions become screen pixels at the last step. Derived windows
 * call the base Render first, which draws the background and creates the material that later boxes
 * need. Grids take their cell sizes and lists their row colours in Update, so Update should run
 * before Render for the picture to follow the contents.
 */
#include "hud/overlay_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_draw.h"
#include "render/font.h"
#include "render/material.h"
#include "render/renderer.h"
#include "world/core.h"

namespace {

// A reference point carried through the matrix, in screen pixels.
void ToPixels(const Matrix44& m, float rx, float ry, float rz, float* px, float* py) {
  // Row vector times matrix, with the translation in m[12] and m[13] and no perspective divide.
  // With an identity matrix on a 1280 x 960 screen, (320, 240) lands on pixel (640, 480).
  const float tx = rx * m.m[0] + ry * m.m[4] + rz * m.m[8] + m.m[12];
  const float ty = rx * m.m[1] + ry * m.m[5] + rz * m.m[9] + m.m[13];
  *px = tx * (ScreenWidth() / 640.0f);
  *py = ty * (ScreenHeight() / 480.0f);
}

// The offset is applied first and the parent's transform after it, so tx and ty are measured in
// the parent's space.
Matrix44 Translated(const Matrix44& parent, float tx, float ty) {
  Matrix44 local = *Mat4Identity();
  local.m[12] = tx;
  local.m[13] = ty;
  Matrix44 out;
  MatrixMultiply(&out, &local, &parent);
  return out;
}

}  // namespace

uint32_t OverlayDefaultFont() { return CrcStringConst("CONSOLE"); }

// Falls back to the reference size when there is no renderer or it reports 0, which keeps
// ScreenAspect from dividing by zero.
float ScreenWidth() {
  const CRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->ScreenWidth() != 0 ? static_cast<float>(renderer->ScreenWidth()) : 640.0f;
}
float ScreenHeight() {
  const CRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->ScreenHeight() != 0 ? static_cast<float>(renderer->ScreenHeight())
                                                              : 480.0f;
}
float ScreenAspect() { return ScreenWidth() / ScreenHeight(); }

// On a screen wider than the reference aspect, x values shrink in proportion so shapes are not
// stretched: at twice the reference aspect, 100 becomes 50. Other screens leave x unchanged.
float AspectCorrectX(float v, float aspect) {
  return aspect > kOverlayReferenceAspect ? v * kOverlayReferenceAspect / aspect : v;
}
float AspectCorrectY(float v, float aspect) {
  return aspect < kOverlayReferenceAspect ? v * kOverlayReferenceAspect / aspect : v;
}
float AspectCorrectX(float v) { return AspectCorrectX(v, ScreenAspect()); }
float AspectCorrectY(float v) { return AspectCorrectY(v, ScreenAspect()); }
OverlayPoint AspectCorrectPoint(const OverlayPoint& p) { return OverlayPoint{AspectCorrectX(p.x), AspectCorrectY(p.y)}; }

namespace {
float FractionTo(float f, float extent) {
  if (f > 0.0f) return f * extent;
  if (f < 0.0f) return extent - f * extent;
  return 0.0f;
}
}  // namespace

float FractionToWidth(float f) { return FractionTo(f, 640.0f); }
float FractionToHeight(float f) { return FractionTo(f, 480.0f); }
OverlayPoint FractionToReference(const OverlayPoint& f) {
  return OverlayPoint{FractionToWidth(f.x), FractionToHeight(f.y)};
}

// A missing font counts as height 0, which callers must allow for; VisibleRowsFor does so before
// it divides.
float OverlayLineHeight(const CFont* font) {
  return font != nullptr ? static_cast<float>(font->GetLineHeight(true)) : 0.0f;
}

// ---- COverlayWindow --------------------------------------------------------

COverlayWindow::COverlayWindow() = default;

// The window holds one reference to its material, taken on the first Render or DrawLine that needs
// it, and gives it back here.
COverlayWindow::~COverlayWindow() {
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
}

void COverlayWindow::Update(float) {}
void COverlayWindow::HandleInput(uint32_t, uint32_t) {}

// The result is the window's centre. With corner set, x and y are the top left instead, so x 10
// and a width of 100 give a centre of 60.
Vector3 COverlayWindow::GetPosition() const {
  if (corner) return Vector3{x + GetWidth() / 2.0f, y + GetHeight() / 2.0f, 0.0f};
  return Vector3{x, y, 0.0f};
}

void COverlayWindow::SetPositionFraction(const OverlayPoint& f) {
  x = FractionToWidth(f.x);
  y = FractionToHeight(f.y);
}
void COverlayWindow::SetSizeFraction(const OverlayPoint& f) {
  width = FractionToWidth(f.x);
  height = FractionToHeight(f.y);
}
// The correction uses the screen's aspect at the time of the call and the result is stored, so a
// later change of screen size does not adjust it. The fraction setters store their values without
// this correction.
void COverlayWindow::SetPosition(float px, float py) {
  x = AspectCorrectX(px);
  y = AspectCorrectY(py);
}
void COverlayWindow::SetSize(float w, float h) {
  width = AspectCorrectX(w);
  height = AspectCorrectY(h);
}

void COverlayWindow::Render(bool device, const Matrix44& parent) {
  if (!device) return;
  // Created on first use. If creation gives null, DrawBox draws nothing and the next Render tries
  // again.
  if (material_ == nullptr) material_ = CreateHUDMaterial(CrcStringConst("COverlayWindowMaterial"));
  const Vector3 p = GetPosition();
  DrawBox(device, Translated(parent, p.x, p.y), GetWidth(), GetHeight(), first_colour, second_colour);
}

// Draws the box centred on the matrix's origin and relies on the material already being there. The
// size test also rejects NaN.
void COverlayWindow::DrawBox(bool device, const Matrix44& m, float w, float h, uint32_t first, uint32_t second) {
  if (!device || material_ == nullptr) return;
  // Nothing shows of an empty box or of two clear colours.
  if (!(w > 0.0f) || !(h > 0.0f) || ((first | second) >> 24) == 0) return;
  HUDVertex v[4];
  // Corners run top left, top right, bottom right, bottom left; a 100 x 20 box starts at (-50,
  // -10). The first two take the first colour and the last two the second, giving a vertical
  // blend.
  const float xs[4] = {-w / 2.0f, w / 2.0f, w / 2.0f, -w / 2.0f};
  const float ys[4] = {-h / 2.0f, -h / 2.0f, h / 2.0f, h / 2.0f};
  for (int i = 0; i < 4; ++i) {
    ToPixels(m, xs[i], ys[i], 0.0f, &v[i].x, &v[i].y);
    v[i].colour = i < 2 ? first : second;
    v[i].s = v[i].t = 0.0f;
  }
  if (DrawHUDVertices(material_, 4, v)) ++boxes_drawn;
}

// Takes no parent matrix: both ends are absolute positions in reference units. It creates the
// material itself, so it works before any Render.
void COverlayWindow::DrawLine(bool device, const Vector3& from, const Vector3& to, uint32_t colour) {
  if (!device) return;
  if (material_ == nullptr) material_ = CreateHUDMaterial(CrcStringConst("COverlayWindowMaterial"));
  HUDVertex v[2];
  ToPixels(*Mat4Identity(), from.x, from.y, from.z, &v[0].x, &v[0].y);
  ToPixels(*Mat4Identity(), to.x, to.y, to.z, &v[1].x, &v[1].y);
  v[0].colour = v[1].colour = colour;
  v[0].s = v[0].t = v[1].s = v[1].t = 0.0f;
  if (DrawHUDLines(material_, 2, v)) ++lines_drawn;
}

// ---- COverlayTextWindow ----------------------------------------------------

void COverlayTextWindow::SetText(const char16_t* value) {
  // Null gives an empty text. Longer text is cut at kTextLength - 1 characters to leave room for
  // the terminator.
  int i = 0;
  for (; value != nullptr && value[i] != 0 && i < kTextLength - 1; ++i) text[i] = value[i];
  text[i] = 0;
}

// For a text window, width and height are padding added to the measured text; without the font,
// the padding alone remains.
float COverlayTextWindow::GetWidth() const {
  const CFont* f = CFontManager::Find(font);
  const float text_width = f != nullptr ? static_cast<float>(CFont::GetTextWidth(text, f, true, -1)) : 0.0f;
  return width + text_width;
}
float COverlayTextWindow::GetHeight() const { return height + OverlayLineHeight(CFontManager::Find(font)); }

void COverlayTextWindow::Render(bool device, const Matrix44& parent) {
  COverlayWindow::Render(device, parent);
  const CFont* f = CFontManager::Find(font);
  if (!device || f == nullptr) return;
  const float text_width = static_cast<float>(CFont::GetTextWidth(text, f, true, -1));
  const float line = OverlayLineHeight(f);
  // x is the text's right end for alignment 0, its middle for 1 and its left end otherwise. Text
  // 60 wide at x 100 starts at 40, 70 or 100. Vertically the line is centred on y.
  float ox = x;
  if (alignment == 0) ox = x - text_width;
  else if (alignment == 1) ox = x - text_width / 2.0f;
  float px = 0.0f, py = 0.0f;
  ToPixels(parent, ox, y - line / 2.0f, 0.0f, &px, &py);
  const uint32_t shadow = 0;
  CFont::DrawText(f, text, px, py, &text_colour, draw_flags, &shadow, -1);
}

// ---- COverlayGridWindow ----------------------------------------------------

COverlayGridWindow::~COverlayGridWindow() = default;

// Discards the old cells, so children have to be placed again after a resize. A column or row
// count of zero or less leaves an empty grid, which Layout and Render handle.
void COverlayGridWindow::SetSize(int32_t new_columns, int32_t new_rows) {
  cells.clear();
  min_widths.clear();
  min_heights.clear();
  widths.clear();
  heights.clear();
  if (new_columns <= 0 || new_rows <= 0) {
    columns = rows = 0;
    return;
  }
  columns = new_columns;
  rows = new_rows;
  cells.resize(static_cast<size_t>(columns));
  for (std::vector<Cell>& column : cells) column.resize(static_cast<size_t>(rows));
  min_widths.assign(static_cast<size_t>(columns), 10.0f);
  min_heights.assign(static_cast<size_t>(rows), 10.0f);
  widths.assign(static_cast<size_t>(columns), 0.0f);
  heights.assign(static_cast<size_t>(rows), 0.0f);
  Layout();
}

// Takes row then column, while the cells are stored by column first. Out-of-range positions give
// null; the pointer is good until the next SetSize.
COverlayGridWindow::Cell* COverlayGridWindow::GetCell(int32_t row, int32_t column) {
  if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
  return &cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

// Starts again from the minimums each time, so a column can shrink when its widest child does. A
// column with minimum 10 and children 30 and 50 wide becomes 50.
void COverlayGridWindow::Layout() {
  for (int32_t c = 0; c < columns; ++c) widths[static_cast<size_t>(c)] = min_widths[static_cast<size_t>(c)];
  for (int32_t r = 0; r < rows; ++r) heights[static_cast<size_t>(r)] = min_heights[static_cast<size_t>(r)];
  for (int32_t c = 0; c < columns; ++c) {
    for (int32_t r = 0; r < rows; ++r) {
      const COverlayWindow* child = cells[static_cast<size_t>(c)][static_cast<size_t>(r)].child.get();
      if (child == nullptr) continue;
      widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], child->GetWidth());
      heights[static_cast<size_t>(r)] = std::max(heights[static_cast<size_t>(r)], child->GetHeight());
    }
  }
}

// The grid's own width is extra space around the columns. The column widths are those of the last
// Layout, so a child that changed since then is not counted yet.
float COverlayGridWindow::GetWidth() const {
  float sum = width;
  for (float w : widths) sum += w;
  return sum;
}
float COverlayGridWindow::GetHeight() const {
  float sum = height;
  for (float h : heights) sum += h;
  return sum;
}

void COverlayGridWindow::Update(float value) {
  for (int32_t c = 0; c < columns; ++c)
    if (COverlayWindow* child = cells[static_cast<size_t>(c)][0].child.get()) child->Update(value);
  // Children may change size in their own update, so the cells are measured after it.
  Layout();
}

void COverlayGridWindow::Render(bool device, const Matrix44& parent) {
  COverlayWindow::Render(device, parent);
  if (!device || columns <= 0 || rows <= 0) return;
  const Vector3 p = GetPosition();
  // GetHeight() - height is the rows alone, and half of that back from the centre is where they
  // start. Rows of 20 and 30 centred on 100 start at 75 and have their centres at 85 and 110.
  const float y0 = p.y - (GetHeight() - height) / 2.0f;
  const float x0 = p.x - (GetWidth() - width) / 2.0f;
  float cy = y0;
  for (int32_t r = 0; r < rows; ++r) {
    const float row_centre = cy + heights[static_cast<size_t>(r)] / 2.0f;
    float cx = x0;
    for (int32_t c = 0; c < columns; ++c) {
      const float column_centre = cx + widths[static_cast<size_t>(c)] / 2.0f;
      // The child's matrix is moved to the cell's centre, so its own x and y act as offsets from
      // there.
      if (COverlayWindow* child = cells[static_cast<size_t>(c)][static_cast<size_t>(r)].child.get())
        child->Render(device, Translated(parent, column_centre, row_centre));
      cx += widths[static_cast<size_t>(c)];
    }
    cy += heights[static_cast<size_t>(r)];
  }
}

// ---- List entries ----------------------------------------------------------

CObjectListEntry::CObjectListEntry(const CCore* object) : object_(object) {
  const char* name = object != nullptr ? object->GetName() : "";
  text_.assign(name, strnlen(name, 32));
}

// Later tests win: an object without an AI actor gets colour 8 even while it is spawning.
void CObjectListEntry::UpdateColour(float) {
  first_colour = second_colour = kOverlayEntryColours[0];
  if (object_ == nullptr) return;
  if (object_->spawning != 0) first_colour = second_colour = kOverlayEntryColours[4];
  if (object_->GetAIActor() == nullptr) first_colour = second_colour = kOverlayEntryColours[8];
}

CTextListEntry::CTextListEntry(const char* text) {
  if (text != nullptr) text_.assign(text, strnlen(text, 40));
}

// States 1 to 3 each have a pair of colours, and mode 2 picks the even index: state 2 gives entry
// 4 in mode 2 and entry 5 otherwise. Any other state returns the colour passed in, so the entry
// keeps what it had.
uint32_t CDebugOnlyListEntry::ColourFor(uint32_t state, uint32_t mode, uint32_t first) {
  const bool second_mode = mode == 2;
  switch (state) {
    case 1:
      return kOverlayEntryColours[second_mode ? 6 : 7];
    case 2:
      return kOverlayEntryColours[second_mode ? 4 : 5];
    case 3:
      return kOverlayEntryColours[second_mode ? 2 : 3];
    default:
      return first;
  }
}

// Adds 0x3C to each colour channel, stopping at 0xFF so no carry spills into the next one, and
// keeps the alpha: 0xFF10F020 becomes 0xFF4CFF5C.
uint32_t CDebugOnlyListEntry::Lighten(uint32_t colour) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t channel = std::min<uint32_t>(((colour >> shift) & 0xFFu) + 0x3Cu, 0xFFu);
    out |= channel << shift;
  }
  return out;
}

void CDebugOnlyListEntry::UpdateColour(float) {
  if (object_ != nullptr) first_colour = ColourFor(object_->GetSpawnState(), object_->fire_team_index, first_colour);
  // Derived from first_colour, which is not itself lightened, so repeated updates do not grow
  // brighter.
  second_colour = Lighten(first_colour);
}

// ---- COverlayListWindow ----------------------------------------------------

void COverlayListWindow::InsertSorted(std::unique_ptr<COverlayListEntry> entry) {
  if (entry == nullptr) return;
  const char* text = entry->Text();
  // Finds the first entry with a greater text, so equal texts stay in the order they were added.
  // The comparison is by byte, which puts upper-case letters before lower-case ones.
  auto at = std::find_if(entries.begin(), entries.end(), [text](const std::unique_ptr<COverlayListEntry>& e) {
    return std::strcmp(e->Text(), text) > 0;
  });
  entries.insert(at, std::move(entry));
}

void COverlayListWindow::AddObjectEntry(const CCore* object) {
  if (object != nullptr) InsertSorted(std::make_unique<CObjectListEntry>(object));
}
void COverlayListWindow::AddTextEntry(const char* text) { InsertSorted(std::make_unique<CTextListEntry>(text)); }
void COverlayListWindow::AddDebugOnlyTextEntry() { InsertSorted(std::make_unique<CTextListEntry>("DebugOnly")); }
void COverlayListWindow::AddDebugOnlyEntry(const CCore* object) {
  InsertSorted(std::make_unique<CDebugOnlyListEntry>(object));
}

void COverlayListWindow::RemoveEntryFor(const CCore* object) {
  auto at = std::find_if(entries.begin(), entries.end(),
                         [object](const std::unique_ptr<COverlayListEntry>& e) { return e->BoundObject() == object; });
  if (at == entries.end()) return;
  entries.erase(at);
  // The list is one shorter, so the selection is clamped again: removing a row from five while
  // index 4 is selected leaves index 3.
  Select(selected);
}

void COverlayListWindow::Clear() {
  entries.clear();
  selected = first_shown = 0;
}

// Walks from the start to the index. The list keeps ownership, so the pointer lasts until that
// entry is removed.
COverlayListEntry* COverlayListWindow::GetEntry(int32_t index) const {
  if (entries.empty() || index < 0 || index >= GetCount()) return nullptr;
  auto it = entries.begin();
  std::advance(it, index);
  return it->get();
}

// Selects the first entry with the same text; when none matches, the selection stays as it was.
bool COverlayListWindow::SelectByText(const COverlayListEntry& entry) {
  int32_t index = 0;
  for (const std::unique_ptr<COverlayListEntry>& e : entries) {
    if (std::strcmp(e->Text(), entry.Text()) == 0) {
      selected = index;
      return true;
    }
    ++index;
  }
  return false;
}

// The result tells whether the index was in range, but the selection moves either way: 7 in a list
// of five selects 4 and returns false. An empty list is handled apart because clamp needs a valid
// range.
bool COverlayListWindow::Select(int32_t index) {
  const int32_t count = GetCount();
  const bool within = index >= 0 && index < count;
  selected = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  return within;
}

int32_t COverlayListWindow::VisibleRowsFor(float list_height, float line_height) {
  if (!(line_height > 0.0f)) line_height = 1.0f;
  // The 20 is the 10-unit inset that Render leaves at the top and again at the bottom. Height 100
  // with 16-unit lines gives 80 / 16 = 5 rows. The range test that follows keeps the conversion to
  // integer defined.
  const float rows = std::floor((list_height - 20.0f) / line_height);
  return rows > 0.0f && rows < 100000.0f ? static_cast<int32_t>(rows) : 0;
}

int32_t COverlayListWindow::VisibleRows() const {
  return VisibleRowsFor(height, OverlayLineHeight(CFontManager::Find(font)));
}

// Scrolls just far enough to show the selection and stores the result. With ten entries, five
// visible rows, first_shown 0 and index 7 selected, it moves to 3. The last clamp avoids blank
// rows at the end and gives 0 when the whole list fits.
int32_t COverlayListWindow::FirstShown() {
  const int32_t rows_shown = VisibleRows();
  if (selected < first_shown) first_shown = selected;
  if (selected > first_shown + rows_shown - 1) first_shown += selected - (first_shown + rows_shown - 1);
  first_shown = std::max(0, std::min(first_shown, GetCount() - rows_shown));
  return first_shown;
}

void COverlayListWindow::MoveSelection(int32_t by, bool page) {
  const int32_t count = GetCount();
  const int32_t before = selected;
  selected = count == 0 ? 0 : std::clamp(selected + by, 0, count - 1);
  // Paging scrolls by the distance the selection really moved, which keeps the highlight on the
  // same screen row. With 12 entries, 5 rows, selection 7 and first row 5, a page down selects 11
  // and sets the first row to 9; FirstShown later pulls that back to 7.
  if (page) first_shown = std::clamp(first_shown + (selected - before), 0, std::max(0, count - 1));
}

void COverlayListWindow::SelectPrevious() { MoveSelection(-1, false); }
void COverlayListWindow::SelectNext() { MoveSelection(1, false); }
void COverlayListWindow::PageUp() { MoveSelection(-VisibleRows(), true); }
void COverlayListWindow::PageDown() { MoveSelection(VisibleRows(), true); }

// Acts just when the first word is 0, and looks at the key's low byte alone, so higher bits make
// no difference.
void COverlayListWindow::HandleInput(uint32_t first_word, uint32_t key) {
  if (first_word != 0) return;
  switch (key & 0xFFu) {
    case 0x21:
      PageUp();
      break;
    case 0x22:
      PageDown();
      break;
    case 0x26:
    case 0x68:
      SelectPrevious();
      break;
    case 0x28:
    case 0x62:
      SelectNext();
      break;
    default:
      break;
  }
}

void COverlayListWindow::Update(float value) {
  for (std::unique_ptr<COverlayListEntry>& entry : entries) entry->UpdateColour(value);
}

void COverlayListWindow::Render(bool device, const Matrix44& parent) {
  // Besides the background, this creates the material that the highlight's DrawBox needs below.
  COverlayWindow::Render(device, parent);
  rows_drawn = 0;
  const CFont* f = CFontManager::Find(font);
  if (!device || f == nullptr) return;
  const float line = OverlayLineHeight(f);
  const Vector3 p = GetPosition();
  const float left = p.x - GetWidth() / 2.0f + 10.0f;
  float top = p.y - GetHeight() / 2.0f + 10.0f;
  // Settles the scroll position before any row is drawn, so a selection moved since the last frame
  // is in view.
  const int32_t first = FirstShown();
  const int32_t shown = VisibleRows();
  auto it = entries.begin();
  // Capped at the entry count so the iterator cannot run past the end.
  std::advance(it, std::min(first, GetCount()));
  const uint32_t shadow = 0;
  for (int32_t row = first; it != entries.end() && row < first + shown; ++row, ++it) {
    // The highlight goes down before the row's text so that the text stays on top. Its box is
    // centred, hence the half line added to the row's top.
    if (row == selected)
      DrawBox(device, Translated(parent, p.x, top + line / 2.0f), GetWidth(), line, kHighlight, kHighlight);
    float px = 0.0f, py = 0.0f;
    ToPixels(parent, left, top, 0.0f, &px, &py);
    CFont::DrawTextA(f, (*it)->Text(), static_cast<int32_t>(px), static_cast<int32_t>(py), &(*it)->first_colour, 0,
                     &shadow, -1);
    ++rows_drawn;
    top += line;
  }
}
