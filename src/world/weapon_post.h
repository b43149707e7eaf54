#pragma once
// A weapon post: offers an emplaced weapon to the command cursor, so that a
// soldier on his own can be sent to man it. The level start makes one for
// every prop with a mounted weapon.
#include <cstdint>

#include "input/order_cursors.h"
#include "world/mode_object.h"

class CMountedWeapon;
class CProp;

inline constexpr uint32_t kEmplacedWeaponKey = CrcStringConst("GameObject.EmplacedWeapon");
inline constexpr uint32_t kDismountWeaponKey = CrcStringConst("GameObject.DismountWeapon");
// The cursor's and the unit's reach of a post.
inline constexpr float kWeaponPostCursorRadius = 3.0f;
inline constexpr float kWeaponPostUnitRadius = 30.0f;

class CWeaponPost final : public CModeItem, public CCursorTargetOwner {
 public:
  CWeaponPost(int32_t object_id, bool made_while_loading);
  ~CWeaponPost() override;

  bool Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  // Stores the point and offers it to the cursor (radius 3.0, unit 30.0).
  void SetPosition(const Vector3& at) override;
  // An AI soldier with a member script, alone in his team, a bound weapon
  // that shows, and the post a free destination for him.
  bool CanUse(const CCore* core) const override;
  // The unit's order stops; an equip-stationary action for the weapon is
  // queued on channel 99.
  void Use(CCore* core) override;
  uint32_t GetTypeKey() const override;
  // Binds the prop's weapon (a prop without one binds nothing).
  bool Bind(CProp* prop);

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override { return kModeTargetIdBase + id; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return GetTypeKey(); }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  CMountedWeapon* weapon = nullptr;
  // The prop that carries the weapon (found again from the weapon on load).
  CProp* prop = nullptr;
};

// The level start: one post for each prop with a mounted weapon. The count
// made.
int CreateWeaponPosts();
