#pragma once
// Mission objectives: the places and tasks that the HUD markers, the GPS map,
// the cursor information and the objectives screen show to the player. The
// manager lists every live objective without owning it; creators add their
// objective after filling it and remove it before freeing it.
#include <cstdint>
#include <list>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"

class CBitStream;
class CGameObject;

// The group hash that stands for every unit.
inline constexpr uint32_t kObjectiveGroupAny = CrcStringConst("Any");

class CObjective {
 public:
  virtual ~CObjective() = default;
  virtual uint32_t GetName() const = 0;
  virtual Vector3 GetPosition() const = 0;
  virtual bool IsActive() const = 0;
  virtual void SetActive(bool active) = 0;
  virtual uint32_t GetDescription() const = 0;
  virtual uint32_t GetShortDescription() const = 0;
  virtual uint32_t GetGroup() const = 0;
  virtual bool IsSecondary() const = 0;
  // Whether the objective concerns the unit (which may be null).
  virtual bool IsForUnit(const CGameObject* unit) const = 0;
};

// An objective whose fields its creator fills after construction. Its name
// is "GenericObject_" followed by the next value of a counter that restarts
// at every level start and travels in the objectives' snapshot share, so a
// name saved by an object is found again after a load.
class CGenericObjective : public CObjective {
 public:
  CGenericObjective();
  uint32_t GetName() const override { return name; }
  Vector3 GetPosition() const override { return position; }
  bool IsActive() const override { return active != 0; }
  void SetActive(bool value) override { active = value ? 1 : 0; }
  uint32_t GetDescription() const override { return description; }
  uint32_t GetShortDescription() const override { return short_description; }
  uint32_t GetGroup() const override { return group; }
  bool IsSecondary() const override { return secondary != 0; }
  // True for the group "Any"; otherwise the group manager's answer for the
  // unit's core.
  bool IsForUnit(const CGameObject* unit) const override;

  // The counter behind the names: the value of the last name given.
  static uint32_t NameCounter();
  static void SetNameCounter(uint32_t value);

  uint32_t name = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint32_t description = 0;
  uint32_t short_description = 0;
  uint32_t group = kObjectiveGroupAny;
  uint8_t active = 0;
  uint8_t secondary = 0;
};

// The objective a spawn node shows while carried flags score there: it
// concerns only a unit commanded by a player whose flag-carrier mark is set.
class CScoreZoneObjective final : public CGenericObjective {
 public:
  bool IsForUnit(const CGameObject* unit) const override;
};

// Most positions the objective texts are published for ("ObjectiveText1"
// onward); each has a buffer of its own that lives for the whole run.
inline constexpr int kObjectiveTextSlots = 32;
inline constexpr int kObjectiveTextCapacity = 256;

class CObjectiveManager {
 public:
  static CObjectiveManager& Get();
  CObjectiveManager(const CObjectiveManager&) = delete;
  CObjectiveManager& operator=(const CObjectiveManager&) = delete;

  void Add(CObjective* objective);
  // Unlinks the first entry holding the pointer (the objective is not
  // freed); the current index is kept within the list. Always true.
  bool Remove(CObjective* objective);
  CObjective* FindByName(uint32_t name_hash) const;
  void DeactivateAll();
  void DeactivateByName(uint32_t name_hash);
  // The number of active objectives ("HasObjectives" / "HasNoObjectives").
  int32_t CountFlagged() const;
  // The long-text key of the objective at the current index, 0 when none.
  uint32_t GetCurrentDescription() const;
  int32_t Count() const { return static_cast<int32_t>(objectives_.size()); }
  CObjective* At(int32_t index) const;

  // The selection, stepped over the objectives that qualify (active and for
  // the player's unit).
  void SelectFirst();
  void SelectNext();
  void SelectPrevious();
  // The objectives screen's buttons: back or start ask to leave, left and
  // right step the selection; only the first press is acted on.
  void HandleMenuInput();
  // Binds the long text of each objective that concerns the player's unit to
  // "ObjectiveText<n>" (n its list position from 1).
  void PublishTexts();
  // Per frame: selects an objective when none is, and lets the display
  // follow its request.
  void Update();
  // Ignored while a recording plays back.
  void SetDisplayRequest(bool show, bool immediate);
  // Level teardown: the list emptied (objectives not freed), the flags
  // cleared and the selection dropped.
  void Reset();
  void ClearLevel();
  // Level start: generic objective names count from 1 again.
  void StartLevel();
  // Whole-world snapshot share: pass 4 writes the generic-objective name
  // counter (32 bits), pass 5 reads it back.
  void Serialize(CBitStream& stream, int pass);

  // The unit the player controls (the HUD controller's), used by the
  // qualifying test.
  static const CGameObject* PlayerUnit();
  // Whether the player's leader may take a display now: the selected fire
  // team's leader rides or carries, or is free for a new order's display, or
  // the player drives a vehicle (the objectives and the reporting menu ask).
  static bool DisplayMayShow();

  int32_t current_index = -1;
  bool leave_requested = false;
  uint8_t highlight = 0;
  uint8_t display_requested = 0;
  uint8_t display_shown = 0;
  // Raised when a new objective waits to be shown in the objectives overlay.
  uint8_t new_objective = 0;

 private:
  CObjectiveManager() = default;
  bool Qualifies(const CObjective* objective) const;
  std::list<CObjective*> objectives_;
};

// Frees the objectives the debug console added (objectives_console.cpp).
void ReleaseConsoleObjectives();
