/*
 * Keeps the fading objects in a shared list and works out for each, from the camera, how opaque it
 * is and whether it is drawn at all. An object enters the list when constructed, with its
 * registration pending. The fade pass registers it on its first step, unlinks it if it turns out
 * not to fade, and otherwise stores a fade level and a culled flag. Render reads both later, so
 * the pass has to run before the draw for them to match the current camera.
 */
#include "world/lod_object.h"

#include "foundation/level/package_format.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

// A function-local static is built on first use, so an object constructed during start-up finds
// the list ready.
CList<CLODObject*>& CLODObject::FadeList() {
  static CList<CLODObject*> list;
  return list;
}
CList<CLODObject*>& CLODObject::SkyList() {
  static CList<CLODObject*> list;
  return list;
}
void CLODObject::ResetLists() {
  FadeList().Clear();
  SkyList().Clear();
}

CLODObject::CLODObject() {
  EnterLists();
  // Has to follow EnterLists, which clears the pending bit.
  fadeWord_ = static_cast<uint16_t>(fadeWord_ | kFadeRegistrationPending);
}

CLODObject::~CLODObject() {
  // The level render gives up the companion before this object drops its own reference to it.
  if (companion_ != nullptr) CLevelRender::Get().RemoveObject(companion_);
  SetCompanion(nullptr);
  // The lists hold plain pointers, so an object left in one would be visited after its end.
  FadeList().Remove(this);
  SkyList().Remove(this);
}

void CLODObject::EnterLists() {
  // The first mask clears bits 1 and 2; the second sets bits 0 and 3 and all eight level bits.
  fadeWord_ = static_cast<uint16_t>((fadeWord_ & 0xFFF9u) | 0x0FF9u);
  FadeList().PushFront(this);
  // Once the sky's list is full, further sky objects are left out of it without notice.
  if ((flags & kNodeSkyObject) != 0 && SkyList().Count() < kSkyListCapacity) SkyList().PushBack(this);
}

void CLODObject::Register() {
  constexpr uint32_t kRenderFlagA = 0x80000u;
  constexpr uint32_t kRenderFlagB = 0x100000u;
  constexpr uint32_t kOwnEntry = 0x2000000u;
  constexpr uint32_t kKeepsFading = 0x400u;
  // 1. The companion takes the render flags and an entry of its own.
  if (companion_ != nullptr) {
    if ((flags & kRenderFlagA) != 0) {
      SetFlagsRecursive(kRenderFlagA, 0);
      companion_->SetFlagsRecursive(0, kRenderFlagA);
    }
    // Flag B is not taken from the object, so step 2 still spreads it over the object's own
    // subtree.
    if ((flags & kRenderFlagB) != 0) companion_->SetFlagsRecursive(0, kRenderFlagB);
    companion_->flags |= kOwnEntry;
    CLevelRender::Get().AddObject(companion_, 16);
  }
  // 2. The render flags cover the whole subtree.
  if ((flags & kRenderFlagA) != 0) SetFlagsRecursive(0, kRenderFlagA);
  if ((flags & kRenderFlagB) != 0) SetFlagsRecursive(0, kRenderFlagB);
  // 3. Fading stays active for props, companions and flag 0x400.
  if (!((flags & kKeepsFading) != 0 || IsType(CrcStringConst("CProp")) || companion_ != nullptr))
    fadeWord_ = static_cast<uint16_t>(fadeWord_ & ~kFadeActive);
  // 4. Below another level-of-detail object?
  CGameObject* parent = Parent() != nullptr ? CGameObject::FromNode(Parent()) : nullptr;
  const bool parent_lod = parent != nullptr && parent->IsType(kTypeCLODObject);
  // Reads the active bit after step 3 may have cleared it, so an object that stopped fading gets
  // no entry here.
  const bool own_entry = (fadeWord_ & kFadeActive) != 0 && parent_lod;
  fadeWord_ = static_cast<uint16_t>(own_entry ? (fadeWord_ | kFadeScratch) : (fadeWord_ & ~kFadeScratch));
  if (parent_lod) fadeWord_ = static_cast<uint16_t>(fadeWord_ | kFadeParentIsLod);
  // 5. An entry of its own, or done.
  if (own_entry) {
    flags |= kOwnEntry;
    CLevelRender::Get().AddObject(this, (fadeWord_ & kFadeParentIsLod) != 0 ? 20u : 6u);
  }
  // Clearing the pending bit is what makes the registration run only once.
  fadeWord_ = static_cast<uint16_t>(fadeWord_ & ~(kFadeRegistrationPending | kFadeScratch));
}

void CLODObject::UpdateAll(bool run) {
  if (run) {
    UpdateAllDistanceFades();
    return;
  }
  for (CLODObject* object : FadeList()) object->flags &= ~kNodeCulled;
}

void CLODObject::UpdateAllDistanceFades() {
  CRenderer* renderer = GetRenderer();
  // The camera the level is drawn with: the current one, else the main one
  // (the program sets no current camera of its own).
  const VornCamera* camera = renderer != nullptr ? renderer->CurrentCamera() : nullptr;
  if (camera == nullptr && renderer != nullptr) camera = renderer->MainCamera();
  // Without a camera the objects keep their last fade level and flags.
  if (camera == nullptr) return;
  // Rows of the camera's world matrix: forward first, the eye last.
  const Matrix44& view = camera->world;
  const Vector3 forward{view.m[0], view.m[1], view.m[2]};
  const Vector3 eye{view.m[12], view.m[13], view.m[14]};
  // The fade divides by the zoom, so 0 is replaced by 1.
  UpdateAllDistanceFades(eye, forward, camera->zoom != 0.0f ? camera->zoom : 1.0f);
}

void CLODObject::UpdateAllDistanceFades(const Vector3& eye, const Vector3& forward, float zoom) {
  CList<CLODObject*>& list = FadeList();
  for (auto* node = list.Head(); node != nullptr;) {
    // Taken before the step because the node may be unlinked below.
    auto* next = node->next;
    if (!node->value->UpdateDistanceFade(eye, forward, zoom)) list.RemoveNode(node);
    node = next;
  }
}

// With fade distance 45, radius 2 and zoom 1, a depth of 47 or less is full. A depth of 52 is 5
// beyond, which gives alpha 0.5 and level 127, as 127.5 is cut off. Past 57 the object is culled.
bool CLODObject::UpdateDistanceFade(const Vector3& eye, const Vector3& forward, float zoom) {
  constexpr float kFadeBand = 10.0f;
  // 1.-2.
  if ((fadeWord_ & kFadeRegistrationPending) != 0) Register();
  // Tested after Register, which may just have ended the fading; false makes the caller unlink the
  // object.
  if ((fadeWord_ & kFadeActive) == 0) return false;
  // 3. A hidden object keeps what its last step gave it.
  if ((flags & kFlagHidden) != 0) return true;
  // 4.-5.
  const Vector4 centre = GetWorldCenter();
  const float dx = centre.x - eye.x;
  const float dy = centre.y - eye.y;
  const float dz = centre.z - eye.z;
  // The distance along the view direction only: moving sideways does not change it, and it is
  // negative behind the camera.
  const float depth = dx * forward.x + dy * forward.y + dz * forward.z;
  const float radius = box.radius;
  // A larger zoom brings objects nearer: at zoom 2 a depth of 104 counts as 52. Subtracting the
  // radius measures from the near side of the bounds.
  const float beyond = depth / zoom - radius - static_cast<float>(fadeDistance_);
  // 6.-7.
  const bool culled = beyond > kFadeBand || depth < -radius;
  const bool full = !culled && beyond <= 0.0f;
  float alpha = 1.0f;
  if (culled) alpha = 0.0f;
  else if (!full) alpha = 1.0f - beyond * 0.1f;
  const auto level = static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) & 0xFFu;
  fadeWord_ = static_cast<uint16_t>((fadeWord_ & ~kFadeLevelMask) | (level << 4));
  // 8. Below another level-of-detail object: its visibility is the parent's.
  if ((fadeWord_ & kFadeParentIsLod) != 0 && Parent() != nullptr && Parent()->IsType(kTypeVornObject)) {
    const uint32_t parent_flags = static_cast<const VornObject*>(Parent())->flags;
    flags = (flags & ~kNodeNotVisible) | (parent_flags & kNodeNotVisible);
  }
  // 9. The companion is drawn while the object is not fully near.
  if (companion_ != nullptr) {
    // The companion is hidden only while the object is full, so within the fade band both can be
    // drawn.
    if (full) companion_->flags |= kNodeCulled;
    else companion_->flags &= ~kNodeCulled;
    // Copied after step 8, so the companion also gets a visibility that came from the parent.
    companion_->flags = (companion_->flags & ~kNodeNotVisible) | (flags & kNodeNotVisible);
  }
  // 10.
  if (culled) flags |= kNodeCulled;
  else flags &= ~kNodeCulled;
  return true;
}

void CLODObject::Render(uint32_t mode) {
  if ((mode & 0x10000u) == 0 && (flags & (kNodeNotVisible | kFlagHidden | kNodeCulled | 0x100u)) != 0) return;
  CRenderer* renderer = GetRenderer();
  const int32_t level = FadeLevel();
  if (renderer != nullptr && (fadeWord_ & kFadeActive) != 0 && level != 0) {
    // The tint is shared renderer state, so it is put back after the draw. Only the top byte
    // changes: level 127 puts 0x7F there and keeps the colour.
    const uint32_t saved = renderer->TintColour();
    renderer->SetTintColour((saved & 0x00FFFFFFu) | (static_cast<uint32_t>(level) << 24));
    VornObject::Render(mode);
    renderer->SetTintColour(saved);
    return;
  }
  VornObject::Render(mode);
}

// The new node gains its reference before the old one loses its own, in case releasing the old one
// would end the new one.
void CLODObject::SetCompanion(VornObject* node) {
  if (node == companion_) return;
  if (node != nullptr) node->AddRef();
  if (companion_ != nullptr) companion_->Release();
  companion_ = node;
}

bool CLODObject::ReadImage(const uint8_t* image, uint32_t length, VornObject* companion) {
  if (image == nullptr || length < kImageBytes) return false;
  if (!CGameObject::ReadImage(image, length)) return false;
  // Replaces the whole word, including the active and pending bits set at construction, so the
  // image decides whether the object fades and registers.
  fadeWord_ = LoadLE16(image + 240);
  fadeDistance_ = static_cast<int16_t>(LoadLE16(image + 242));
  SetCompanion(companion);
  return true;
}
