#pragma once
// Explosive targets and the explosives that destroy them (the demolition
// mode). A target offers itself to the command cursor while enabled; a unit
// whose team carries an explosive plants one there (after the target's plant
// cinematic, when it has one). The explosive goes off after its fuse, or when
// its report-menu entry is chosen; each detonation inside a target's area
// counts, and the target is destroyed at the count it requires.
#include <cstdint>

#include "core/containers/list.h"
#include "input/order_cursors.h"
#include "world/mode_object.h"

inline constexpr uint32_t kExplosiveTargetKey = CrcStringConst("GameObject.PlantExplosive");
inline constexpr uint32_t kExplosiveInventoryKey = CrcStringConst("code.inventory.explosive");
// The cursor and HUD keys of an armed and an unarmed explosive.
inline constexpr uint32_t kArmedExplosiveKey = 0xA39F42A3u;
inline constexpr uint32_t kUnarmedExplosiveKey = 0xC65BDFFCu;
// An armed loose explosive nearer than this to a target blocks a new plant.
inline constexpr float kPlantedExplosiveSpacing = 8.0f;
// The explosion kind of a detonation.
inline constexpr int32_t kExplosiveBlastKind = 8;
// The reach of a loose explosive's cursor target.
inline constexpr float kLooseExplosiveReach = 400.0f;
// The fuse of an explosive dropped by a game message.
inline constexpr float kMessageExplosiveFuse = 10.0f;
// The height a detonation may lie above or below a target's area.
inline constexpr float kDetonationHeightTolerance = 2.0f;

class CExplosiveTarget final : public CModeItem, public CCursorTargetOwner {
 public:
  CExplosiveTarget(int32_t object_id, bool made_while_loading);
  ~CExplosiveTarget() override;

  bool Serialize(CBitStream& stream, int pass) override;
  void Update(float seconds) override;
  void Reset() override;
  void Enable() override;
  void Disable() override;
  void Use(CCore* core) override;
  bool CanUse(const CCore* core) const override;
  uint32_t GetTypeKey() const override { return kExplosiveTargetKey; }
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 13 * 32 + 4; }

  // A detonation at the point: counted when it lies in the cursor area; the
  // last one required destroys the target.
  void CountDetonation(const Vector3& at);
  // The explosive of the unit's team put down at the unit and armed.
  void Plant(CCore* core);
  // The distance to the nearest armed loose explosive in the cursor area
  // (10000 for none).
  float NearestArmedExplosive() const;
  bool IsDestroyed() const { return detonations_required > 0 && detonations >= detonations_required; }

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override;
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return kExplosiveTargetKey; }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  CCore* planting_unit = nullptr;
  uint32_t owner_faction = kModeAnyFaction;
  uint32_t plant_cinematic = 0;
  uint32_t report_menu_name = 0;
  uint32_t planted_message = 0;
  uint32_t reserved = 0;
  uint32_t target_active_trigger = 0;
  uint32_t target_destroyed_trigger = 0;
  uint32_t cursor_area = 0;
  uint32_t view_area = 0;
  int32_t detonations_required = 1;
  int32_t detonations = 0;
  int32_t cinematic_id = -1;
  float detonation_timer = 0.0f;
  uint8_t use_detonation_timer = 0;
  uint8_t deplete_inventory = 1;
  uint8_t can_disarm = 0;
  uint8_t run_to_position = 0;

 private:
  // The cursor-area box of the level, or null.
  const class CLevelBoxRecord* CursorBox() const;
  void ArmCursorTarget();
};

class CExplosiveItem final : public CModeItem, public CCursorTargetOwner {
 public:
  CExplosiveItem(int32_t object_id, bool made_while_loading);
  ~CExplosiveItem() override;

  bool Serialize(CBitStream& stream, int pass) override;
  void Update(float seconds) override;
  void Reset() override;
  void Disable() override;
  // An armed explosive is disarmed; an unarmed one armed for the report menu.
  void Use(CCore* core) override;
  bool CanUse(const CCore* core) const override { return core != nullptr && disarmable != 0; }
  uint32_t GetTypeKey() const override { return armed != 0 ? kArmedExplosiveKey : kUnarmedExplosiveKey; }
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 4 * 32 + 3; }
  void Drop() override;
  uint32_t GetInventoryKey() const override { return kExplosiveInventoryKey; }

  // Into the container (null: none), its cursor targets gone.
  void Attach(CModeContainer* container);
  // Armed for detonation from the report menu entry of that key, offered to
  // the core's faction.
  void ArmForReport(CCore* core, uint32_t report_name);
  void ArmWithFuse(CCore* core, float seconds);
  // Goes off (armed and enabled only): an explosion for the unit (null: the
  // arming unit), counted by every explosive target, then disabled.
  void Detonate(CCore* core);

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override;
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return GetTypeKey(); }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  CCore* arming_unit = nullptr;
  float fuse = 0.0f;
  uint32_t reserved = 0;
  uint32_t report_menu_name = 0;
  uint32_t detonation_trigger = 0;
  uint8_t fuse_running = 0;
  uint8_t armed = 0;
  uint8_t disarmable = 0;

 private:
  void RemoveReportEntry();
};

// The manual trigger a report-menu entry of the key sets for the item of the
// id: the key's hash continued with "_trig" and the decimal id.
uint32_t ExplosiveDetonationTrigger(uint32_t report_name, int32_t item_id);

// The explosives module's parameters: ten words, then seven bytes.
struct ExplosivesParams {
  uint32_t words[10] = {};
  uint8_t bytes[7] = {};
};
// Field by field, in order.
void CopyExplosivesParams(ExplosivesParams& to, const ExplosivesParams& from);

// A disabled object of the list, drawn from the scripts' generator (one
// step); null when every one is enabled.
CModeObject* PickRandomInactive(const CList<CModeObject*>& objects);

// The explosive a "drop an armed explosive" game command made: placed at
// the point, dropped there and, while enabled, armed by nobody with a 10 s
// fuse.
void ArmDroppedExplosive(CExplosiveItem& explosive, const Vector3& at);
