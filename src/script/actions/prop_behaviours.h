#pragma once
// The mission script's hand on the level's placed objects:
//   CActivatePhysics ("[CActivatePhysicsDescriptor]") wakes the bodies of a
//     prop once its own trigger list holds;
//   CActivateAnimProp ("[CActivateAnimPropDescriptor]") stops an animated
//     prop (hidden, when asked) until its own trigger list holds, then shows
//     and plays it and sets the manual trigger of the prop's name;
//   CHideProp ("[CHidePropDescriptor]") hides or shows an object (undone
//     when it re-arms);
//   CGateBehavior ("[CGateBehaviorDescriptor]") opens or closes a gate;
//   CDamageProp ("[CDamagePropDescriptor]") damages an object;
//   CActivateCellEdge ("[CActivateCellEdgeDescriptor]") opens or restricts
//     a navigation cell edge; the last behaviour applied to an edge is the
//     one the applied list keeps (and a save restores).
//
// The two set-up kinds start when they are enabled, without the behaviour
// base's gates and keys. Objects are found by name hash in the world
// registry: the prop map (0), the level-object map (1) and the animated-prop
// map (2), in the order each kind states; a name that finds nothing leaves
// the kind without effect (logged once as a warning).
#include <cstdint>
#include <string>
#include <vector>

#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CAnimProp;
class VornObject;

// The object named `name` in the registry's maps, tried in the order given
// (0 props, 1 level objects, 2 animated props); null when none has it.
VornObject* FindPlacedObject(uint32_t name, std::initializer_list<int> maps);

// The set-up scripts' common part: their own trigger list, the condition
// built from it (swapped in place on each activation) and the callback run
// on it.
class CPropSetupScript : public CScript {
 public:
  ~CPropSetupScript() override;
  // Set-up, then the first callback on the freshly built condition.
  void Activate(bool on) override;
  // The list's condition, still held once the first callback ran: a load
  // takes the saved one in place of the one the level start built.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }
  const CTrigger& Condition() const { return condition_; }

 protected:
  virtual void SetUp() {}
  virtual uint32_t FirstCallback() const = 0;
  // The first callback ran: nothing waits on the condition any more.
  void ReleaseCondition() { condition_ = CTrigger(); }
  BehaviourTriggerList triggers_;

 private:
  CTrigger condition_;
};

class CActivatePhysics final : public CPropSetupScript {
 public:
  static const uint32_t kOnPhysicsCallback;
  // The physics manager's flags: the object's bodies and its children's.
  static constexpr uint32_t kBodyFlags = 0x21;
  const char* GetClassName() const override { return "CActivatePhysics"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnPhysics();
  uint32_t PropName() const { return prop_name_; }
  float Force() const { return force_; }

 private:
  uint32_t FirstCallback() const override { return kOnPhysicsCallback; }
  uint32_t prop_name_ = 0;
  // Read and kept; the bodies wake without a push.
  float force_ = 0.0f;
};

class CActivateAnimProp final : public CPropSetupScript {
 public:
  static const uint32_t kOnActivatePropCallback;
  static const uint32_t kOnPropDoneCallback;
  const char* GetClassName() const override { return "CActivateAnimProp"; }
  void ReadParam(const char* key, const char* value) override;
  // The script part, then whether the prop was started (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  // A loaded set-up that had not started its prop stops (and hides) it
  // again; one that had is left as the world snapshot put it.
  void OnAfterLoad() override;
  bool OnActivateProp();
  bool OnPropDone();
  bool Fired() const { return fired_ != 0; }
  CAnimProp* Prop() const { return prop_; }

 private:
  void SetUp() override;
  uint32_t FirstCallback() const override { return kOnActivatePropCallback; }
  uint32_t anim_prop_ = 0;
  CAnimProp* prop_ = nullptr;
  uint8_t loop_ = 0;
  uint8_t specify_animation_ = 0;
  uint32_t animation_ = 0;
  uint8_t hidden_from_start_ = 0;
  uint8_t fired_ = 0;
};

class CHideProp final : public CBehavior {
 public:
  CHideProp();
  const char* GetClassName() const override { return "CHideProp"; }
  void ReadParam(const char* key, const char* value) override;
  // On hides (or shows, Hide 0) and finishes; off undoes it.
  void Activate(bool on) override;
  std::string DescribeState() const override;

 private:
  uint32_t prop_ = 0;
  uint8_t hide_ = 0;
};

class CGateBehavior final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CGateBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // Either way: asks the gate to open (Open 1) or close, then finishes.
  void Activate(bool on) override;
  std::string DescribeState() const override;

 private:
  uint32_t gate_ = 0;
  uint8_t open_ = 0;
};

class CDamageProp final : public CBehavior {
 public:
  // The damage's type mask, the height above the object's position it
  // lands at and the weapon kind it is reported with.
  static constexpr uint32_t kDamageMask = 4;
  static constexpr float kDamageHeight = 1.0f;
  static constexpr int32_t kWeaponKind = 7;
  const char* GetClassName() const override { return "CDamageProp"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  std::string DescribeState() const override;

 private:
  uint32_t prop_ = 0;
  int32_t damage_ = 0;
};

class CActivateCellEdge final : public CBehavior {
 public:
  ~CActivateCellEdge() override;
  const char* GetClassName() const override { return "CActivateCellEdge"; }
  void ReadParam(const char* key, const char* value) override;
  // Either way: applies the edge's setting (an on activation first runs
  // the behaviour base's OnActivate).
  void Activate(bool on) override;
  // No base bits: one bit in the value passes, whether it is applied; a
  // loaded set bit applies it again.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  // The navigation key of "<cell>_<edge>", continued from the cell's hash.
  static uint32_t EdgeKey(uint32_t cell, int32_t edge);
  uint32_t Key() const { return EdgeKey(cell_, edge_); }
  bool Applied() const;
  // The behaviours applied last, one per edge.
  static const std::vector<CActivateCellEdge*>& AppliedList();
  // The level's reset: the list is emptied.
  static void ResetAppliedList();

 private:
  void Apply();
  uint32_t cell_ = 0;
  int32_t edge_ = 0;
  uint32_t group_ = 0;
  uint8_t ghost_ = 0;
  uint8_t humans_only_ = 0;
};
