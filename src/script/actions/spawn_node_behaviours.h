#pragma once
// The behaviour kinds that act on spawn nodes: which nodes an encounter
// uses (CAddSpawnNode, CRemoveSpawnNode, CMultiAddSpawnNode,
// CMultiRemoveSpawnNode), which nodes are usable (CActivateSpawnNode,
// CDeactivateSpawnNode), which can be destroyed
// (CSetDestructableSpawnNodes), and the capturable node
// (CCreateCapturableSpawnNode: its initial owner at the level start, its
// whole set-up each time it fires). Every kind replaces Activate (the
// activated flag is not stored) and acts on true; each "OnStart" callback
// does the work without the flag checks.
#include <cstdint>

#include "core/containers/list.h"
#include "script/npc/behaviour/behavior.h"

struct CSpawnNode;

class CSpawnNodeBehavior : public CBehavior {
 public:
  void Activate(bool on) override;
  virtual bool OnStart() = 0;

 protected:
  // The node of the name; logged under the key when none has it.
  CSpawnNode* FindNode(uint32_t name, const char* key) const;
};

class CAddSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CAddSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
  uint32_t encounter_ = 0;
};

class CRemoveSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CRemoveSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
  uint32_t encounter_ = 0;
};

class CMultiAddSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CMultiAddSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
  CList<uint32_t> encounters_;
};

class CMultiRemoveSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CMultiRemoveSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
  CList<uint32_t> encounters_;
};

class CActivateSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CActivateSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
};

class CDeactivateSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CDeactivateSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  uint32_t node_ = 0;
};

class CSetDestructableSpawnNodes final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CSetDestructableSpawnNodes"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnStart() override;

 private:
  CList<uint32_t> nodes_;
};

class CCreateCapturableSpawnNode final : public CSpawnNodeBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CCreateCapturableSpawnNode"; }
  void ReadParam(const char* key, const char* value) override;
  // The pair {node, owner} on the spawn manager's list of initial owners
  // (nobody's node while a trigger is to set it up).
  void OnLoaded() override;
  // The difficulty gates, then the set-up.
  bool OnStart() override;

 private:
  void SetUp(CSpawnNode& node);

  uint32_t node_ = 0;
  uint32_t initial_owner_ = 0;
  uint32_t capture_area_ = 0;
  uint32_t capture_group_ = 0;
  uint8_t capturable_ = 0;
  uint8_t casevac_ = 0;
  uint8_t despawn_ = 0;
  uint8_t destructible_ = 0;
  int32_t attrition_amount_ = 0;
  float attrition_delay_ = 0.0f;
  int32_t change_on_capture_ = 0;
  int32_t change_on_loss_ = 0;
  int32_t initial_reserves_ = 0;
  uint8_t score_zone_ = 0;
  uint8_t show_score_objective_ = 0;
  uint32_t score_message_ = 0;
  uint8_t despawn_on_score_ = 1;
  uint32_t prop_ = 0;
  uint32_t destroyed_trigger_ = 0;
  uint32_t captured_trigger_ = 0;
  uint8_t always_on_map_ = 0;
};
