/*
 * Keeps the tree of menu widgets and carries loading, placing, drawing, focus and hit tests
 * through it. Read builds the tree from a layout and CloneInto duplicates one. In a frame, Update
 * has to run before Render: it settles visibility and world matrices from the parent down, and
 * Render relies on the flags and matrices it leaves. A parent owns its children, and entries of
 * the child list may be null, which the walks allow for.
 */
#include "ui/ui_widget.h"

#include <algorithm>
#include <cstring>

#include "core/math/matrix_ops.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_line_drawing.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget_kinds.h"

uint32_t UINoneHash() { return CrcStringConst("none"); }

// Widgets of derived classes inherit this pair, so what MemAlloc hands out goes back through
// MemFree.
void* CUIWidget::operator new(size_t size) { return MemAlloc(size); }
void CUIWidget::operator delete(void* pointer) { MemFree(pointer); }

CUIWidget::CUIWidget() : CUIWidget(kKindWidget) {}

CUIWidget::CUIWidget(uint8_t kind)
    : id_(UINoneHash()),
      visible_hash_(UINoneHash()),
      update_hash_(UINoneHash()),
      render_hash_(UINoneHash()),
      kind_(kind) {
  Mat4Copy(&local_, Mat4Identity());
  // The world matrix stays zero until an Update gets as far as ComputeWorld or CopyTo brings one
  // over.
  std::memset(world_.m, 0, sizeof world_.m);
}

CUIWidget::~CUIWidget() { DeleteChildren(); }

void CUIWidget::SetPosition(float x, float y, float z) {
  // Row 3 is the translation, the elements 12 to 14 that ComputeWorld places the widget by.
  float* row = local_.Row(3);
  row[0] = x;
  row[1] = y;
  row[2] = z;
  row[3] = 1.0f;
}

void CUIWidget::SetFocus(bool focused, uint32_t a, uint32_t b) {
  // Focus spreads to the whole subtree, so a label inside a focused entry draws as focused too.
  flags_ = focused ? flags_ | kFlagFocused : flags_ & ~kFlagFocused;
  for (CUIWidget* child : children_)
    if (child != nullptr) child->SetFocus(focused, a, b);
}

bool CUIWidget::IsVisible(uint32_t frame_time, bool recompute) {
  // Without recompute this answers the bit stored by the last evaluation. With it, the mode is
  // evaluated again and the bit is updated for Render to read.
  if (!recompute) return (flags_ & kFlagVisible) != 0;
  bool visible = false;
  switch (visibility_mode_) {
    case kAlways:
      visible = true;
      break;
    case kByCallback:
      // A widget in this mode without a callback counts as visible.
      visible = visible_ == nullptr || visible_(frame_time, this);
      break;
    case kWhileFocused:
      visible = (flags_ & kFlagFocused) != 0;
      break;
    case kWhileUnfocused:
      visible = (flags_ & kFlagFocused) == 0;
      break;
    // The mode is a byte from the layout; a value outside the known modes hides the widget.
    default:
      visible = false;
      break;
  }
  flags_ = visible ? flags_ | kFlagVisible : flags_ & ~kFlagVisible;
  return visible;
}

void CUIWidget::Tick(uint32_t frame_time) {
  // Visibility is not asked here, so hidden children tick as well.
  for (CUIWidget* child : children_)
    if (child != nullptr) child->Tick(frame_time);
}

void CUIWidget::ComputeWorld(const Matrix44& parent, float dy) {
  const float* position = local_.Row(3);
  float x = position[0];
  float y = position[1] + dy;
  // An anchor moves the origin back by the widget's own size. At x 320 with a width of 100, a
  // centre anchor starts at 270 and an end anchor at 220.
  if (h_anchor_ == kAnchorCentre) x -= GetWidth() * 0.5f;
  if (h_anchor_ == kAnchorEnd) x -= GetWidth();
  if (v_anchor_ == kAnchorCentre) y -= GetHeight() * 0.5f;
  if (v_anchor_ == kAnchorEnd) y -= GetHeight();
  // Only the position row of local_ goes into the product; its other rows have no effect on the
  // world matrix.
  Matrix44 translation;
  Mat4Copy(&translation, Mat4Identity());
  translation.m[12] = x;
  translation.m[13] = y;
  translation.m[14] = position[2];
  MatrixMultiply(&world_, &translation, &parent);
}

void CUIWidget::Update(uint32_t frame_time, const Matrix44& parent, float dy, bool run_callbacks) {
  // Runs before the visibility test, so a hidden widget is still called and its callback can
  // change the outcome of that test. The counter is passed before it is raised: the first call
  // after ResetFrameCounters gets 0.
  if (run_callbacks && update_ != nullptr) {
    update_(frame_time, this, (flags_ & kFlagFocused) != 0, frames_since_shown_);
    ++frames_since_shown_;
  }
  // Set before the early return, so a widget that is not placed in this pass keeps the flag and
  // Render leaves its old matrix alone.
  flags_ |= kFlagTransformPending;
  if (!IsVisible(CClock::GetRealClock().GetLastStep(), true) || (flags_ & kFlagHidden)) return;
  ComputeWorld(parent, dy);
  flags_ &= ~kFlagTransformPending;
  float y = 0.0f;
  // A copy, so that stepping the children sideways does not move this widget.
  Matrix44 running = world_;
  for (CUIWidget* child : children_) {
    if (child == nullptr) continue;
    child->Update(frame_time, running, y, run_callbacks);
    // Asked after the child's update, and a hidden child takes up no room. With a vertical step of
    // 20 and the second of three children hidden, the first is placed at 0 and the third at 20.
    if (!child->IsVisible(0, true)) continue;
    if (vertical_step_ > 0.0f) y += vertical_step_;
    // The sideways step is added to the matrix itself, while the downward one is passed on as dy
    // and goes through the parent's transform.
    if (horizontal_step_ > 0.0f) running.m[12] += horizontal_step_;
  }
}

void CUIWidget::AddChild(CUIWidget* child) {
  if (child == nullptr) return;
  // From here this widget's destructor deletes the child, so a child must not sit in two lists.
  child->parent_ = this;
  children_.PushBack(child);
}

void CUIWidget::DrawSelf(CUIDrawContext*, const Matrix44&) {}

void CUIWidget::Render(CUIDrawContext* context, bool skip_render_callback) {
  // Needs an Update that placed the widget; a pending transform means the matrix is out of date.
  if (!(flags_ & kFlagVisible) || (flags_ & (kFlagHidden | kFlagTransformPending)) || context == nullptr)
    return;
  // The callback replaces the widget's own drawing and that of its children. With
  // skip_render_callback set, it can call Render on the same widget without ending up here again.
  if (render_ != nullptr && !skip_render_callback) {
    render_(this, world_, context, 0);
    return;
  }
  // Drawn before the children, which therefore lie on top.
  DrawSelf(context, world_);
  for (CUIWidget* child : children_)
    if (child != nullptr && (child->flags_ & kFlagVisible)) child->Render(context, false);
}

void CUIWidget::DrawDebugBounds(CUIDrawContext* context) {
  if (flags_ & kFlagHidden) return;
  const float* x_axis = world_.Row(0);
  const float* y_axis = world_.Row(1);
  const float* origin = world_.Row(3);
  const float w = GetWidth();
  const float h = GetHeight();
  // The corners run around the box from the origin: along the width to b, down the height to c,
  // and back through d. They follow the matrix axes, so a scaled or turned widget gets a matching
  // outline.
  const Vector3 a{origin[0], origin[1], origin[2]};
  const Vector3 b{a.x + w * x_axis[0], a.y + w * x_axis[1], a.z + w * x_axis[2]};
  const Vector3 c{b.x + h * y_axis[0], b.y + h * y_axis[1], b.z + h * y_axis[2]};
  const Vector3 d{a.x + h * y_axis[0], a.y + h * y_axis[1], a.z + h * y_axis[2]};
  DrawLine(context, 0xFFFFFFFFu, a, b);
  DrawLine(context, 0xFFFFFFFFu, b, c);
  DrawLine(context, 0xFFFFFFFFu, c, d);
  DrawLine(context, 0xFFFFFFFFu, d, a);
  for (CUIWidget* child : children_)
    if (child != nullptr) child->DrawDebugBounds(context);
}

void CUIWidget::DrawLine(CUIDrawContext* context, uint32_t colour, const Vector3& from, const Vector3& to) {
  DrawUILine(context, colour, from, to);
}

bool CUIWidget::Read(CMenuLayoutReader& reader, CUIWidget* parent) { return ReadCommon(reader, parent); }

bool CUIWidget::ReadCommon(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The reads follow the layout of the record and cannot be reordered. On failure the widget stays
  // partly filled, and children already added are freed with it.
  for (float& element : local_.m)
    if (!reader.F32(&element)) return false;
  uint32_t visible = 0, update = 0, render = 0;
  int32_t child_count = 0;
  uint8_t kind = 0;
  if (!reader.U8(&kind)) return false;
  // The record repeats the kind code that chose this widget's class.
  if (kind != kind_)
    return reader.Fail("kind code " + std::to_string(kind) + " in a record of kind " + std::to_string(kind_));
  if (!reader.U32(&second_name_) || !reader.U32(&id_) || !reader.F32(&width_) || !reader.F32(&height_) ||
      !reader.U32(&colour_) || !reader.U32(&visible) || !reader.U32(&update) || !reader.U32(&render))
    return false;
  // The names become callbacks at this point, so these have to be registered before the layout is
  // read.
  SetVisibleCallback(visible);
  SetUpdateCallback(update);
  SetRenderCallback(render);
  if (!reader.U32(&flags_) || !reader.U8(&visibility_mode_) || !reader.I32(&child_count) ||
      !reader.U8(&h_anchor_) || !reader.U8(&v_anchor_) || !reader.F32(&vertical_step_) ||
      !reader.F32(&horizontal_step_) || !reader.U32(&tag_))
    return false;
  // Each child takes at least its kind code and a common record.
  if (!reader.CheckCount(child_count, 1 + kMenuLayoutCommonBytes)) return false;
  for (int32_t i = 0; i < child_count; ++i) {
    uint8_t kind = 0;
    if (!reader.U8(&kind)) return false;
    CUIWidget* child = CreateUIWidget(kind);
    if (child == nullptr) return reader.Fail("kind code " + std::to_string(kind) + " names no widget");
    // The child belongs to this widget from now on, read in full or not.
    AddChild(child);
    // Enter comes before the descent and can refuse it. Leave runs before the result is looked at,
    // so the two stay paired when a child fails.
    if (!reader.Enter()) return false;
    const bool read = child->Read(reader, this);
    reader.Leave();
    if (!read) return false;
  }
  // Children have this link from AddChild already; for the top widget it is whatever the caller
  // passed.
  parent_ = parent;
  return true;
}

void CUIWidget::CloneInto(CUIWidget* target) {
  if (target == nullptr) return;
  // CopyTo is virtual, so each class brings over its own fields. Copies of the children are added
  // behind those the target already has.
  CopyTo(target);
  for (CUIWidget* child : children_) {
    if (child == nullptr) continue;
    CUIWidget* copy = CreateUIWidget(child->kind_);
    // A kind that cannot be created is left out together with everything below it.
    if (copy == nullptr) continue;
    child->CloneInto(copy);
    target->AddChild(copy);
  }
}

void CUIWidget::CopyTo(CUIWidget* target) {
  // The links are left alone: parent_ and children_ remain the target's own.
  if (target == nullptr || target == this) return;
  target->local_ = local_;
  target->world_ = world_;
  target->flags_ = flags_;
  target->kind_ = kind_;
  target->second_name_ = second_name_;
  target->id_ = id_;
  target->width_ = width_;
  target->height_ = height_;
  target->colour_ = colour_;
  target->visible_ = visible_;
  target->visible_hash_ = visible_hash_;
  target->update_ = update_;
  target->update_hash_ = update_hash_;
  target->visibility_mode_ = visibility_mode_;
  target->h_anchor_ = h_anchor_;
  target->v_anchor_ = v_anchor_;
  target->vertical_step_ = vertical_step_;
  target->horizontal_step_ = horizontal_step_;
  target->tag_ = tag_;
}

void CUIWidget::RemoveChild(CUIWidget* child) { children_.Remove(child); }

void CUIWidget::DeleteChildren() { children_.DeleteAll(); }

int32_t CUIWidget::IndexOfChild(const CUIWidget* parent, const CUIWidget* child) {
  if (parent == nullptr || child == nullptr) return -1;
  // Null entries are counted as well, so the index fits GetChild and FocusChild.
  int32_t index = 0;
  for (const CUIWidget* entry : parent->children_) {
    if (entry == child) return index;
    ++index;
  }
  return -1;
}

int32_t CUIWidget::IndexInParent(const CUIWidget* widget) {
  return widget != nullptr && widget->parent_ != nullptr ? IndexOfChild(widget->parent_, widget) : -1;
}

CUIWidget* CUIWidget::GetChild(const CUIWidget* widget, int32_t n) {
  if (widget == nullptr || n < 0) return nullptr;
  for (CUIWidget* child : widget->children_)
    if (n-- == 0) return child;
  return nullptr;
}

CUIList* CUIWidget::FindListChild(const CUIWidget* widget) {
  if (widget == nullptr) return nullptr;
  for (CUIWidget* child : widget->children_)
    // A widget given a list's fields by CopyTo carries kind 5 without being one.
    if (child != nullptr && child->kind_ == kKindList)
      if (CUIList* list = dynamic_cast<CUIList*>(child)) return list;
  return nullptr;
}

int32_t CUIWidget::GetListSelection(const CUIWidget* widget) {
  const CUIList* list = FindListChild(widget);
  // A missing list and a list with a negative selection both answer 0, so the result alone does
  // not tell them apart.
  return list != nullptr ? std::max(list->GetSelection(), 0) : 0;
}

void CUIWidget::FocusChild(CUIWidget* widget, int32_t n) {
  if (widget == nullptr) return;
  int32_t index = 0;
  for (CUIWidget* child : widget->children_) {
    // The other children lose the focus in the same pass, so an n of -1 clears it from all of
    // them.
    if (child != nullptr) child->SetFocus(index == n, 0, 0);
    ++index;
  }
}

void CUIWidget::FocusFirstSelectable(CUIWidget* widget) {
  if (widget == nullptr) return;
  bool found = false;
  for (CUIWidget* child : widget->children_) {
    if (child == nullptr) continue;
    // Visibility is evaluated before this child's focus changes, so a child shown while focused is
    // judged by the focus it had. The loop goes on after a match to take the focus from the rest.
    const bool take = !found && child->IsVisible(0, true) && (child->flags_ & kFlagSelectable);
    child->SetFocus(take, 0, 0);
    found = found || take;
  }
}

int32_t CUIWidget::FirstVisibleChildIndex(CUIWidget* widget) {
  if (widget == nullptr) return -1;
  int32_t index = 0;
  for (CUIWidget* child : widget->children_) {
    if (child != nullptr && child->IsVisible(0, true)) return index;
    ++index;
  }
  return -1;
}

bool CUIWidget::HasSelectableChild(CUIWidget* widget) {
  if (widget == nullptr) return false;
  for (CUIWidget* child : widget->children_)
    if (child != nullptr && child->IsVisible(0, true) && (child->flags_ & kFlagSelectable)) return true;
  return false;
}

int32_t CUIWidget::FindChildIndexByTag(const CUIWidget* widget, uint32_t tag) {
  if (widget == nullptr) return 0;
  int32_t index = 0;
  for (const CUIWidget* child : widget->children_) {
    if (child != nullptr && child->tag_ == tag) return index;
    ++index;
  }
  // Without a match the answer is the number of entries, not -1: three children without the tag
  // give 3. Callers have to check it against the count.
  return index;
}

void CUIWidget::ResetFrameCounters(CUIWidget* widget) {
  if (widget == nullptr) return;
  widget->frames_since_shown_ = 0;
  // Null entries are passed on and stopped by the test at the top.
  for (CUIWidget* child : widget->children_) ResetFrameCounters(child);
}

void CUIWidget::SetVisibleCallback(uint32_t name_hash) {
  visible_hash_ = name_hash;
  // Looked up once, when the name is set; "none" means no callback. The hash is stored even if the
  // lookup finds nothing.
  visible_ = name_hash == UINoneHash() ? nullptr : CUIRegistry::Get().FindVisible(name_hash);
}

void CUIWidget::SetUpdateCallback(uint32_t name_hash) {
  update_hash_ = name_hash;
  update_ = name_hash == UINoneHash() ? nullptr : CUIRegistry::Get().FindUpdate(name_hash);
}

void CUIWidget::SetRenderCallback(uint32_t name_hash) {
  render_hash_ = name_hash;
  render_ = name_hash == UINoneHash() ? nullptr : CUIRegistry::Get().FindRender(name_hash);
}

void CUIWidget::GrowScreenBounds(Vector3& minimum, Vector3& maximum) {
  const float* x_axis = world_.Row(0);
  const float* y_axis = world_.Row(1);
  const float* origin = world_.Row(3);
  const float w = GetWidth();
  const float h = GetHeight();
  // The corner opposite the origin, reached by going the full width and height along the axes. The
  // bounds grow from these two corners.
  const float far_x = origin[0] + w * x_axis[0] + h * y_axis[0];
  const float far_y = origin[1] + w * x_axis[1] + h * y_axis[1];
  minimum.x = std::min(minimum.x, origin[0]);
  minimum.y = std::min(minimum.y, origin[1]);
  maximum.x = std::max(maximum.x, far_x);
  maximum.y = std::max(maximum.y, far_y);
  // Children widen the bounds only if this widget has a size of its own; a container without one
  // adds just its own corners.
  if (w >= 0.001f && h >= 0.0001f)
    for (CUIWidget* child : children_)
      if (child != nullptr) child->GrowScreenBounds(minimum, maximum);
}

CUIWidget* CUIWidget::HitTest(float x, float y, float z) {
  // The bounds start inside out, so the first corner replaces them whatever its position.
  Vector3 minimum{10000000.0f, 10000000.0f, 0.0f};
  Vector3 maximum{-10000000.0f, -10000000.0f, 0.0f};
  GrowScreenBounds(minimum, maximum);
  // The comparison is strict: with bounds from 10 to 30, an x of 10 or 30 misses. This widget's
  // own visibility is not tested here; for a child, the calling parent does that.
  CUIWidget* answer = minimum.x < x && x < maximum.x && minimum.y < y && y < maximum.y ? this : nullptr;
  for (CUIWidget* child : children_) {
    if (child == nullptr) continue;
    // Children are asked even when the point misses this widget. The last visible hit wins, which
    // matches the drawing order, where later children lie on top.
    CUIWidget* hit = child->HitTest(x, y, z);
    if (hit != nullptr && hit->IsVisible(0, true)) answer = hit;
  }
  return answer;
}
