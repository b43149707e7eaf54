#pragma once
// A level-of-detail object: a game object that fades out with distance from
// the camera and may carry a companion node drawn in its place while it is
// far away. Level packages place many of them as 256-byte images; the level
// render's fade pass decides their fade level.
#include <cstdint>

#include "core/containers/list.h"
#include "world/game_object.h"

inline constexpr uint32_t kTypeCLODObject = CrcStringConst("CLODObject");

class CLODObject : public CGameObject {
 public:
  // Fade word bits.
  static constexpr uint16_t kFadeActive = 0x0001;
  static constexpr uint16_t kFadeParentIsLod = 0x0002;
  static constexpr uint16_t kFadeRegistrationPending = 0x0004;
  static constexpr uint16_t kFadeScratch = 0x0008;
  static constexpr uint16_t kFadeLevelMask = 0x0FF0;  // 0 invisible, 255 opaque
  static constexpr int16_t kDefaultFadeDistance = 45;
  static constexpr uint32_t kImageBytes = 256;

  // Fading active, fade level 255, registration with the level render
  // pending.
  CLODObject();
  ~CLODObject() override;
  CLODObject(const CLODObject&) = delete;
  CLODObject& operator=(const CLODObject&) = delete;

  // The sky's list holds at most this many objects.
  static constexpr int32_t kSkyListCapacity = 128;
  // Node flags the fade reads and writes: not visible in the current view
  // (the level render's visibility pass) and culled by the fade.
  static constexpr uint32_t kNodeNotVisible = 0x1;
  static constexpr uint32_t kNodeCulled = 0x8;
  // Node flag of an object that belongs to the sky.
  static constexpr uint32_t kNodeSkyObject = 0x40000;

  // Fade word bits 0 and 3 set, bits 1 and 2 cleared, fade level 255; the
  // object at the front of the fade list and, with node flag 0x40000 while
  // the sky's list has room, at the end of that.
  void EnterLists();
  // The registration with the level render, once, for an object whose
  // registration is pending (bit 2): the companion takes the object's render
  // flags and an entry of its own; fading stays active only for props,
  // objects with a companion or node flag 0x400; an object below another
  // level-of-detail object gets an entry of its own (options 20).
  void Register();
  // With `run`, the distance fade over the fade list
  // (UpdateAllDistanceFades); without, only clears node flag 8 (culled by
  // the fade pass) on every level-of-detail object, so none stays culled.
  static void UpdateAll(bool run);
  // The distance fade of every object of the fade list against the
  // renderer's current camera (nothing without one); an object that has
  // left the fade is unlinked from the list (neither released nor changed).
  static void UpdateAllDistanceFades();
  static void UpdateAllDistanceFades(const Vector3& eye, const Vector3& forward, float zoom);
  // One object's fade step against a camera at `eye` looking along
  // `forward` with the zoom factor `zoom`: its registration first while
  // pending, then the fade level from the view depth of its bounds' centre
  // (full up to the fade distance, fading over the next 10 units, culled
  // beyond or wholly behind the camera), the culled flag 8 and the
  // companion's flags. False when the object does not fade (it leaves the
  // list); a hidden object keeps its values.
  bool UpdateDistanceFade(const Vector3& eye, const Vector3& forward, float zoom);
  // Every live level-of-detail object (newest first) and the sky's objects.
  static CList<CLODObject*>& FadeList();
  static CList<CLODObject*>& SkyList();
  // Level teardown: both lists emptied (the objects stay).
  static void ResetLists();

  // Nothing while hidden, culled (8) or flagged 1 or 0x100, unless the
  // mode carries bit 16; while fading with a level above 0, the renderer's
  // tint alpha is the fade level for the draw and is put back after.
  void Render(uint32_t mode) override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCLODObject || CGameObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCLODObject; }

  // The game-object part of the image (CGameObject::ReadImage), then the
  // fade word at 240 and the fade distance at 242; the companion node (the
  // pointer at 244) is given resolved, and one reference is taken on it.
  // False, and nothing changed, for an image shorter than 256 bytes.
  bool ReadImage(const uint8_t* image, uint32_t length, VornObject* companion);

  uint16_t FadeWord() const { return fadeWord_; }
  int32_t FadeLevel() const { return (fadeWord_ & kFadeLevelMask) >> 4; }
  int16_t FadeDistance() const { return fadeDistance_; }
  void SetFadeDistance(int16_t distance) { fadeDistance_ = distance; }
  VornObject* Companion() const { return companion_; }
  void SetCompanion(VornObject* node);

 private:
  uint16_t fadeWord_ = static_cast<uint16_t>(kFadeActive | kFadeScratch | kFadeLevelMask | kFadeRegistrationPending);
  int16_t fadeDistance_ = kDefaultFadeDistance;
  VornObject* companion_ = nullptr;
};
