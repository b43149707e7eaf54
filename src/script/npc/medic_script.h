#pragma once
// The script of a medic: a civilian script with a post at the casualty-
// evacuation drop it serves, to which it walks back whenever it becomes
// idle; idle at its post it keeps asking for its call, and a casualty
// delivered to its drop starts the medic's evacuation action (states 17
// and 18). It never mourns the downed and does not react to gunfire while
// idle.
#include <cstdint>

#include "script/npc/civilian_script.h"

class CAISoldier;

// The medic's own states, after the civilian's.
inline constexpr int32_t kMedicCasevac = 17;
inline constexpr int32_t kMedicCasevac2 = 18;

class CMedicScript : public CCivilianScript {
 public:
  static const uint32_t kOnNearDownedCallback;
  static const uint32_t kOnIdleVOCallback;
  // The medic's call, asked for while it waits idle at its post.
  static constexpr uint32_t kIdleLine = 0x87A721A8u;
  static constexpr float kFirstCallSeconds = 8.0f;
  static constexpr float kNextCallSeconds = 0.5f;
  // Within 0.1 of the post (squared, horizontally) the medic is at it.
  static constexpr float kAtPostSquared = 0.01f;

  CMedicScript();

  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CMedicScript"; }
  int GetClassIndex() const override { return ClassIndex(); }
  // The civilian's, then pass 4/5 the post: its id, and with one its
  // position and facing. A post id read without its vectors is refused.
  void Serialize(CBitStream& stream, int pass) override;

  CEntityScript* AsMedicScript() override { return this; }
  void EnterIdle(const CCivilianStateRecord& record) override;
  void EnterDown(const CCivilianStateRecord& record) override { CCivilianScript::EnterDown(record); }
  void ResumeState(const CCivilianStateRecord& record) override;
  void LeaveState() override;
  bool OnNearDowned() override { return false; }
  virtual void EnterCasevac(const CCivilianStateRecord& record);
  virtual void EnterCasevac2(const CCivilianStateRecord& record);
  virtual bool OnIdleVO();

  // The drop the medic serves (-1 or less: none), where it stands and what
  // it faces there (null: where it stands now, what it looks at now).
  void SetPost(int32_t drop_id, const Vector3* position, const Vector3* facing);
  // A casualty was delivered to the medic's drop: the action starts now
  // from idle (3) or none (0), else when the medic resumes.
  void StartCasevac();

  int32_t PostIndex() const { return m_postIndex; }
  const Vector3& PostPosition() const { return m_postPosition; }
  const Vector3& PostFacing() const { return m_postFacing; }
  // Whether the script stands within 0.1 of its post.
  bool AtPost() const;

  // The casualty-evacuation manager's hand-over: the medic's script takes
  // the drop as its post when it has none and starts; a medic without a
  // medic script gets the action queued directly. False when nothing was
  // started or remembered.
  static bool QueueEvacuation(CAISoldier* medic, uint32_t drop_id);

 private:
  // Queues the evacuation action for the post's drop and waits for it.
  void StartEvacuation(int32_t state);

  int32_t m_postIndex = -1;
  Vector3 m_postPosition{0.0f, 0.0f, 0.0f};
  Vector3 m_postFacing{0.0f, 0.0f, 1.0f};
};
