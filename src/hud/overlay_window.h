#pragma once
// A small retained-mode window kit for screen overlays that are not built
// from the menu layouts: the replay overlay and the in-game debug lists.
// Every window is a box with a position, a size and two fill colours in a
// 640 x 480 reference space, drawn through a parent transform; derived
// windows add a text, a grid of child windows or a scrolling list of
// entries. Reference units become screen pixels by the screen's width / 640
// and height / 480 at the draw.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CCore;
class CFont;
class CMaterial;

// A point of two values (reference units or screen fractions).
struct OverlayPoint {
  float x = 0.0f, y = 0.0f;
};

// The reference aspect ratio (4:3) and the kit's default font.
inline constexpr float kOverlayReferenceAspect = 1.3333334f;
uint32_t OverlayDefaultFont();

// The renderer's screen size as floats (640 x 480 without a renderer) and
// width / height.
float ScreenWidth();
float ScreenHeight();
float ScreenAspect();
// v x 4/3 / aspect on a screen wider (X) or narrower (Y) than 4:3, else v.
float AspectCorrectX(float v);
float AspectCorrectY(float v);
// The same rule for a screen of the given aspect (width over height).
float AspectCorrectX(float v, float aspect);
float AspectCorrectY(float v, float aspect);
OverlayPoint AspectCorrectPoint(const OverlayPoint& p);
// A screen fraction as reference units: f > 0 gives f x 640 (or 480), f < 0
// gives 640 - f x 640, f = 0 gives 0.
float FractionToWidth(float f);
float FractionToHeight(float f);
OverlayPoint FractionToReference(const OverlayPoint& f);

// The font's line height times the UI scale, truncated; 0 without the font.
float OverlayLineHeight(const CFont* font);

class COverlayWindow {
 public:
  COverlayWindow();
  virtual ~COverlayWindow();
  COverlayWindow(const COverlayWindow&) = delete;
  COverlayWindow& operator=(const COverlayWindow&) = delete;

  // Draws the box (nothing when `device` is false); the material is made on
  // the first render.
  virtual void Render(bool device, const Matrix44& parent);
  virtual void Update(float value);
  // A key event: `first_word` 0 is a press, `key` the key code.
  virtual void HandleInput(uint32_t first_word, uint32_t key);
  // The centre: (x, y), or the corner plus half the size with the corner
  // flag set.
  virtual Vector3 GetPosition() const;
  virtual float GetWidth() const { return width; }
  virtual float GetHeight() const { return height; }

  // A quad of width x height about the matrix's origin; the first colour
  // on the upper corners, the second on the lower ones.
  void DrawBox(bool device, const Matrix44& m, float w, float h, uint32_t first, uint32_t second);
  // One line in one colour (reference units).
  void DrawLine(bool device, const Vector3& from, const Vector3& to, uint32_t colour);

  void SetFirstColour(uint32_t c) { first_colour = c; }
  void SetSecondColour(uint32_t c) { second_colour = c; }
  void SetColourWord(uint32_t c) { colour_word = c; }
  void SetCornerFlag(bool flag) { corner = flag; }
  void SetXFraction(float f) { x = FractionToWidth(f); }
  void SetYFraction(float f) { y = FractionToHeight(f); }
  void SetWidthFraction(float f) { width = FractionToWidth(f); }
  void SetHeightFraction(float f) { height = FractionToHeight(f); }
  void SetPositionFraction(const OverlayPoint& f);
  void SetSizeFraction(const OverlayPoint& f);
  void SetX(float v) { x = AspectCorrectX(v); }
  void SetY(float v) { y = AspectCorrectY(v); }
  void SetWidth(float v) { width = AspectCorrectX(v); }
  void SetHeight(float v) { height = AspectCorrectY(v); }
  void SetPosition(float px, float py);
  void SetSize(float w, float h);
  bool HasMaterial() const { return material_ != nullptr; }

  uint32_t colour_word = 0x64000000u;
  uint32_t first_colour = 0;
  uint32_t second_colour = 0;
  uint32_t word = 0;
  float x = 0.0f, y = 0.0f;
  float width = 0.0f, height = 0.0f;
  bool corner = false;
  // Boxes and lines drawn (tests and the console read them).
  uint32_t boxes_drawn = 0;
  uint32_t lines_drawn = 0;

 private:
  CMaterial* material_ = nullptr;
};

class COverlayTextWindow : public COverlayWindow {
 public:
  static constexpr int kTextLength = 128;
  void Render(bool device, const Matrix44& parent) override;
  float GetWidth() const override;
  float GetHeight() const override;
  void SetText(const char16_t* value);

  char16_t text[kTextLength] = {};
  uint32_t text_colour = 0xFFFFFFFFu;
  uint32_t draw_flags = 0;
  // 0 the text ends at x, 1 centred on it, other values start at it.
  int32_t alignment = 1;
  uint32_t font = OverlayDefaultFont();
};

class COverlayGridWindow : public COverlayWindow {
 public:
  struct Cell {
    std::unique_ptr<COverlayWindow> child;
    uint32_t word = 0;
  };
  ~COverlayGridWindow() override;
  void Render(bool device, const Matrix44& parent) override;
  void Update(float value) override;
  float GetWidth() const override;
  float GetHeight() const override;
  // Both counts above 0: the old cells go and new empty ones come with
  // minimum sizes of 10.0, then the layout. Any other request empties the
  // grid (counts 0, no cells), so the counts never outgrow the cells.
  void SetSize(int32_t new_columns, int32_t new_rows);
  // Null when either index is outside its count.
  Cell* GetCell(int32_t row, int32_t column);
  void Layout();

  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<std::vector<Cell>> cells;  // [column][row]
  std::vector<float> min_widths, min_heights;
  std::vector<float> widths, heights;
};

// The entry colour table.
inline constexpr uint32_t kOverlayEntryColours[11] = {0xFFC8C8C8u, 0xFF6464FFu, 0xFF9632D2u, 0xFF641496u,
                                                     0xFFD29632u, 0xFF966414u, 0xFF32D296u, 0xFF149664u,
                                                     0xFF646464u, 0xFFFFFFFFu, 0xFFFFFFFFu};

class COverlayListEntry {
 public:
  virtual ~COverlayListEntry() = default;
  virtual const CCore* BoundObject() const { return nullptr; }
  virtual const char* Text() const = 0;
  virtual const CCore* SecondBoundObject() const { return nullptr; }
  virtual void UpdateColour(float) {}
  uint32_t first_colour = 0xFFC8C8C8u;
  uint32_t second_colour = 0xFF6464FFu;
};

// A level object by its name (at most 32 characters). Its colour: grey, the
// table's fifth entry while the core is spawning, and the ninth while it has
// no unit (the later test wins).
class CObjectListEntry final : public COverlayListEntry {
 public:
  explicit CObjectListEntry(const CCore* object);
  const CCore* BoundObject() const override { return object_; }
  const char* Text() const override { return text_.c_str(); }
  void UpdateColour(float value) override;

 private:
  const CCore* object_;
  std::string text_;
};

class CTextListEntry final : public COverlayListEntry {
 public:
  // At most 40 characters of the text.
  explicit CTextListEntry(const char* text);
  const char* Text() const override { return text_.c_str(); }

 private:
  std::string text_;
};

// An object shown as "DebugOnly", coloured by its state word (the core's
// spawn state) and mode word (its fire-team index): state 1 gives entry 6
// (mode 2) or 7, state 2 entry 4 or 5, state 3 entry 2 or 3; the second
// colour is the first lightened by 60 in each of red, green and blue.
class CDebugOnlyListEntry final : public COverlayListEntry {
 public:
  explicit CDebugOnlyListEntry(const CCore* object) : object_(object) {}
  const char* Text() const override { return "DebugOnly"; }
  const CCore* SecondBoundObject() const override { return object_; }
  void UpdateColour(float value) override;
  // The colour of state and mode words (`first` when the state says none).
  static uint32_t ColourFor(uint32_t state, uint32_t mode, uint32_t first);
  static uint32_t Lighten(uint32_t colour);

 private:
  const CCore* object_;
};

class COverlayListWindow : public COverlayWindow {
 public:
  static constexpr uint32_t kHighlight = 0x50C8C8FFu;
  void Render(bool device, const Matrix44& parent) override;
  void Update(float value) override;
  void HandleInput(uint32_t first_word, uint32_t key) override;

  void AddObjectEntry(const CCore* object);
  void AddTextEntry(const char* text);
  void AddDebugOnlyTextEntry();
  void AddDebugOnlyEntry(const CCore* object);
  void RemoveEntryFor(const CCore* object);
  void Clear();
  // Before the first entry whose text is greater (byte-wise); equal texts
  // keep their order.
  void InsertSorted(std::unique_ptr<COverlayListEntry> entry);
  COverlayListEntry* GetEntry(int32_t index) const;
  COverlayListEntry* GetSelected() const { return GetEntry(selected); }
  int32_t GetCount() const { return static_cast<int32_t>(entries.size()); }
  int32_t GetSelectedIndex() const { return selected; }
  bool SelectByText(const COverlayListEntry& entry);
  // Stores the index clamped to the list; true when it was within it.
  bool Select(int32_t index);
  void SelectPrevious();
  void SelectNext();
  void PageUp();
  void PageDown();
  // floor((height - 20) / line height) with the list's font, a line height
  // of 0 (no font, or one too small for the scale) counting as 1.
  int32_t VisibleRows() const;
  static int32_t VisibleRowsFor(float height, float line_height);
  // The first shown index after the selection moved.
  int32_t FirstShown();

  std::list<std::unique_ptr<COverlayListEntry>> entries;
  uint32_t font = OverlayDefaultFont();
  int32_t selected = 0;
  int32_t first_shown = 0;
  // Rows the last render drew.
  int32_t rows_drawn = 0;

 private:
  void MoveSelection(int32_t by, bool page);
};

class COverlayPlainWindow : public COverlayWindow {
 public:
  uint32_t plain_word = 0;
};
