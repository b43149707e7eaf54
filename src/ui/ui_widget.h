#pragma once
// The node of every menu screen: a rectangle with a position, a colour and an
// ordered list of children, laid out relative to its parent, shown or hidden
// by a visibility rule, and optionally driven by three named callbacks of
// the UI name registry (Visible, Update, Render).
//
// Coordinates are layout units; a page maps its width and height onto the
// back buffer. Points are row vectors; a widget's world transform is the
// translation to its anchored position times its parent's transform, and
// only the position row of its local transform takes part in layout.
#include <cstddef>
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "ui/ui_callback.h"

class CMenuLayoutReader;
class CUIList;

// What widgets draw on; a null context draws nothing.
class CUIDrawContext {
 public:
  CUIDrawContext() = default;
};

class CUIWidget {
 public:
  // Flag bits.
  static constexpr uint32_t kFlagFocused = 0x4;
  static constexpr uint32_t kFlagSelectable = 0x20;
  static constexpr uint32_t kFlagPointerSelectable = 0x40;
  static constexpr uint32_t kFlagVisible = 0x80;
  static constexpr uint32_t kFlagHidden = 0x100;
  static constexpr uint32_t kFlagTransformPending = 0x200;
  // A widget built in code: selectable, pointer-selectable, transform pending.
  static constexpr uint32_t kDefaultFlags = 0x260;

  // Kind codes of the layout file.
  enum Kind : uint8_t {
    kKindWidget = 0,
    kKindText = 1,
    kKindImage = 2,
    kKindPage = 3,
    kKindList = 5,
    kKindBoundText = 6,
    kKindActionButton = 7,
    kKindKeyboard = 8,
    kKindLine = 9,
    kKindBox = 10,
    kKindTextEntry = 12,
  };
  // Visibility modes.
  enum VisibilityMode : uint8_t { kAlways = 0, kByCallback = 1, kWhileFocused = 2, kWhileUnfocused = 3 };
  // Anchors: 0 centre, 1 left or top, 2 right or bottom.
  enum Anchor : uint8_t { kAnchorCentre = 0, kAnchorStart = 1, kAnchorEnd = 2 };

  // Widgets live in the engine's memory.
  static void* operator new(size_t size);
  static void operator delete(void* pointer);

  CUIWidget();
  CUIWidget(const CUIWidget&) = delete;
  CUIWidget& operator=(const CUIWidget&) = delete;

  // Deletes every child, recursively.
  virtual ~CUIWidget();
  virtual void SetPosition(float x, float y, float z);
  virtual void SetWidth(float width) { width_ = width; }
  virtual void SetHeight(float height) { height_ = height; }
  virtual void SetColour(uint32_t argb) { colour_ = argb; }
  // Replaces the top byte of the colour.
  virtual void SetAlpha(uint8_t alpha) { colour_ = (colour_ & 0x00FFFFFFu) | uint32_t(alpha) << 24; }
  // Sets or clears the focus flag here and in every child.
  virtual void SetFocus(bool focused, uint32_t, uint32_t);
  virtual float GetWidth() { return width_; }
  virtual float GetHeight() { return height_; }
  // Without `recompute`, the cached answer; with it, the visibility mode's
  // answer, which is then cached.
  virtual bool IsVisible(uint32_t frame_time, bool recompute);
  // Per-frame input and behaviour; the base ticks every child.
  virtual void Tick(uint32_t frame_time);
  // The layout pass (see ui_widget.cpp).
  virtual void Update(uint32_t frame_time, const Matrix44& parent, float dy, bool run_callbacks);
  // Sets the child's parent and appends it (null is ignored).
  virtual void AddChild(CUIWidget* child);
  // The kind's own drawing; the base draws nothing.
  virtual void DrawSelf(CUIDrawContext* context, const Matrix44& world);
  // Draws the widget and its visible children, or calls its Render
  // callback instead unless `skip_render_callback`.
  virtual void Render(CUIDrawContext* context, bool skip_render_callback);
  // Outlines the widget's rectangle with four white lines, then its
  // children's; nothing for hidden widgets.
  virtual void DrawDebugBounds(CUIDrawContext* context);
  // One line of two vertices with the UI line material.
  virtual void DrawLine(CUIDrawContext* context, uint32_t colour, const Vector3& from, const Vector3& to);
  // Reads the widget's record of the layout file: the kind's fields, then
  // the common record with the children, whose parent this widget becomes.
  // False when the reader stopped at a fault.
  virtual bool Read(CMenuLayoutReader& reader, CUIWidget* parent);
  // CopyTo, then a clone of every child added to the target.
  virtual void CloneInto(CUIWidget* target);
  // Copies the widget's fields (not the Render callback, the parent, the
  // children or the frame counter).
  virtual void CopyTo(CUIWidget* target);
  // Removes the first entry holding the widget; it is not deleted.
  virtual void RemoveChild(CUIWidget* child);
  virtual void DeleteChildren();

  // Operations on any widget.
  static int32_t IndexOfChild(const CUIWidget* parent, const CUIWidget* child);
  static int32_t IndexInParent(const CUIWidget* widget);
  static CUIWidget* GetChild(const CUIWidget* widget, int32_t n);
  static CUIList* FindListChild(const CUIWidget* widget);
  // The selection of the first list child; 0 without one or when negative.
  static int32_t GetListSelection(const CUIWidget* widget);
  static void FocusChild(CUIWidget* widget, int32_t n);
  static void FocusFirstSelectable(CUIWidget* widget);
  static int32_t FirstVisibleChildIndex(CUIWidget* widget);
  static bool HasSelectableChild(CUIWidget* widget);
  // The child count when no child has the tag.
  static int32_t FindChildIndexByTag(const CUIWidget* widget, uint32_t tag);
  static void ResetFrameCounters(CUIWidget* widget);
  // Store the hash and look it up in the registry (the hash of "none" or an
  // unknown name leaves the callback empty).
  void SetVisibleCallback(uint32_t name_hash);
  void SetUpdateCallback(uint32_t name_hash);
  void SetRenderCallback(uint32_t name_hash);
  // The deepest visible widget of the subtree whose screen rectangle holds
  // the point (strictly inside), or null.
  CUIWidget* HitTest(float x, float y, float z);
  // Widens a screen rectangle by the widget's and (when it has an area) its
  // children's rectangles.
  void GrowScreenBounds(Vector3& minimum, Vector3& maximum);

  // Fields.
  const Matrix44& LocalTransform() const { return local_; }
  Matrix44& LocalTransform() { return local_; }
  const Matrix44& WorldTransform() const { return world_; }
  uint32_t Colour() const { return colour_; }
  uint32_t SecondName() const { return second_name_; }
  uint32_t Id() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }
  float VerticalStep() const { return vertical_step_; }
  float HorizontalStep() const { return horizontal_step_; }
  void SetSteps(float vertical, float horizontal) {
    vertical_step_ = vertical;
    horizontal_step_ = horizontal;
  }
  int32_t ChildCount() const { return children_.Count(); }
  const CList<CUIWidget*>& Children() const { return children_; }
  UIVisibleCallback VisibleCallback() const { return visible_; }
  UIUpdateCallback UpdateCallback() const { return update_; }
  UIRenderCallback RenderCallback() const { return render_; }
  uint32_t VisibleHash() const { return visible_hash_; }
  uint32_t UpdateHash() const { return update_hash_; }
  uint32_t RenderHash() const { return render_hash_; }
  uint8_t VisibilityMode() const { return visibility_mode_; }
  void SetVisibilityMode(uint8_t mode) { visibility_mode_ = mode; }
  uint8_t Kind() const { return kind_; }
  uint8_t HorizontalAnchor() const { return h_anchor_; }
  uint8_t VerticalAnchor() const { return v_anchor_; }
  void SetAnchors(uint8_t horizontal, uint8_t vertical) {
    h_anchor_ = horizontal;
    v_anchor_ = vertical;
  }
  CUIWidget* Parent() const { return parent_; }
  uint32_t FramesSinceShown() const { return frames_since_shown_; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool IsFocused() const { return (flags_ & kFlagFocused) != 0; }
  uint32_t Tag() const { return tag_; }
  void SetTag(uint32_t tag) { tag_ = tag; }

 protected:
  explicit CUIWidget(uint8_t kind);
  // The common record and the children.
  bool ReadCommon(CMenuLayoutReader& reader, CUIWidget* parent);

 private:
  void ComputeWorld(const Matrix44& parent, float dy);

  Matrix44 local_;
  Matrix44 world_;
  uint32_t colour_ = 0xFFFFFFFFu;
  uint32_t second_name_ = 0;
  uint32_t id_;
  float width_ = 0.0f;
  float height_ = 0.0f;
  float vertical_step_ = 0.0f;
  float horizontal_step_ = 0.0f;
  CList<CUIWidget*> children_;
  UIVisibleCallback visible_ = nullptr;
  UIUpdateCallback update_ = nullptr;
  UIRenderCallback render_ = nullptr;
  uint32_t visible_hash_;
  uint32_t update_hash_;
  uint32_t render_hash_;
  uint8_t visibility_mode_ = kAlways;
  uint8_t kind_ = kKindWidget;
  uint8_t h_anchor_ = kAnchorStart;
  uint8_t v_anchor_ = kAnchorStart;
  CUIWidget* parent_ = nullptr;
  uint32_t frames_since_shown_ = 0;
  uint32_t flags_ = kDefaultFlags;
  uint32_t tag_ = 0;
};

// The hash of "none": no callback, action, binding or texture.
uint32_t UINoneHash();

// Creates the widget of a kind code with its defaults; null for 4, 11 and
// codes above 12.
CUIWidget* CreateUIWidget(uint8_t kind);
