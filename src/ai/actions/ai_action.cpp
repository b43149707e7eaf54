/*
 * Runs the shared life of an action: set up from a request, started, stepped, suspended or
 * finished, and saved or loaded. Parents and children hold handles that are looked up in the
 * action table at each use, so one that no longer resolves is simply skipped. Ends travel both
 * ways: Finish goes down to unfinished children and then reports up to the parent.
 */
#include "ai/actions/ai_action.h"

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

namespace {

// No action can have more children than the table has slots.
constexpr uint32_t kMaxChildren = CAIActionManager::kSlots;

}  // namespace

CAIAction::~CAIAction() { children.Clear(); }

bool CAIAction::IsKindRange0To1() const {
  const int kind = GetKindCode();
  return kind == 0 || kind == 1;
}

bool CAIAction::IsKindRange2To3() const {
  const int kind = GetKindCode();
  return kind == 2 || kind == 3;
}

bool CAIAction::InitFromRequest(const CAIActionRequest& request) {
  owner_unit = request.owner_unit;
  owner_team = request.owner_team;
  id = request.id;
  // Clearing FINISHED, which construction sets, makes the action live. PUSHED, NO_CANCEL and
  // SAVED_YIELDING keep their values.
  flags &= ~(kActionFinished | kActionLocal | kActionBackground | kActionYielding | kActionStarted);
  if (request.local) flags |= kActionLocal;
  flags |= kActionActive;
  finish_done_ = false;
  return true;
}

CAIActor* CAIAction::GetOwnerTeam() const { return CActorHandle::Resolve(owner_team); }

CAITeam* CAIAction::GetOwnerAITeam() const {
  CAIActor* owner = GetOwnerTeam();
  return owner != nullptr ? owner->AsTeam() : nullptr;
}

CAIActor* CAIAction::GetOwnerActor() const {
  // The team wins over the unit when both are set.
  if (CAIActor* team = GetOwnerTeam()) return team;
  return owner_unit != nullptr ? owner_unit->GetAIActor() : nullptr;
}

CAIActor* CAIAction::GetOwnerSoldier() const {
  if (owner_unit == nullptr || owner_unit->GetAIActor() == nullptr) return nullptr;
  return owner_unit->GetAIActor()->AsSoldier();
}

CAIActor* CAIAction::GetOwnerVehicle() const {
  if (owner_unit == nullptr || owner_unit->GetAIActor() == nullptr) return nullptr;
  return owner_unit->GetAIActor()->AsVehicle();
}

CAIActionHandle CAIAction::GetHandle() const { return CAIActionManager::Get().MakeHandle(this); }

bool CAIAction::Start() {
  flags |= kActionStarted;
  // HasFlag tests for either bit here, so one of the two is enough to spare the yielding actions.
  if (!HasFlag(kActionBackground | kActionPushed)) {
    if (CAIActor* owner = GetOwnerActor()) owner->FinishYieldingActions();
  }
  return true;
}

bool CAIAction::Update(float) {
  if (!HasFlag(kActionActive)) return false;
  CAIActor* owner = GetOwnerActor();
  if (owner == nullptr) {
    Finish(kFinishNormal);
    return false;
  }
  // An inactive owner only pauses the action; a missing one, above, ends it.
  if (!owner->IsActive()) return false;
  if (owner->AsSoldier() != nullptr && owner->IsOutOfAction() && !owner->KeepsActionsWhenOut()) {
    Finish(kFinishNormal);
    return false;
  }
  // Without children there is nothing to wait for, so the class must end the action itself.
  if (children.IsEmpty()) return true;
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = table.Find(handle);
    // One running child keeps the parent going; a handle that finds nothing counts as over.
    if (child != nullptr && !child->IsFinished()) return true;
  }
  Finish(kFinishNormal);
  return false;
}

bool CAIAction::Finish(int interrupted) {
  // Set before the hook and the children run, so code they call back into already sees this action
  // as over.
  flags |= kActionFinished;
  if (!finish_done_) {
    finish_done_ = true;
    OnFinish(interrupted);
  }
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : children) {
    CAIAction* child = table.Find(handle);
    // The child reports back through OnChildFinished on this action while the loop is still
    // running, so an override must not unlink nodes from the list here.
    if (child != nullptr && !child->IsFinished()) child->Finish(interrupted);
  }
  if (CAIAction* owner = table.Find(parent)) owner->OnChildFinished(this, interrupted);
  return true;
}

void CAIAction::Suspend() {
  // Pair each call with Resume: a second Suspend in a row finds YIELDING clear and drops the saved
  // state.
  if (HasFlag(kActionYielding)) {
    flags |= kActionSavedYielding;
  } else {
    flags &= ~kActionSavedYielding;
  }
  flags &= ~kActionYielding;
}

void CAIAction::Resume() {
  if (HasFlag(kActionSavedYielding)) {
    flags |= kActionYielding;
  } else {
    flags &= ~kActionYielding;
  }
}

void CAIAction::AddChild(CAIActionHandle child) {
  // Listed even when the lookup below fails; the flags are handed down once, so later changes on
  // the parent do not reach the child.
  children.PushFront(child);
  CAIActionManager& table = CAIActionManager::Get();
  CAIAction* action = table.Find(child);
  if (action == nullptr) return;
  action->parent = table.MakeHandle(this);
  if (HasFlag(kActionBackground)) action->flags |= kActionBackground;
  if (HasFlag(kActionPushed)) action->flags |= kActionPushed;
}

void CAIAction::SetParentOf(CAIActionHandle child) {
  CAIActionManager& table = CAIActionManager::Get();
  if (CAIAction* action = table.Find(child)) action->parent = table.MakeHandle(this);
}

void CAIAction::DecrementCounter() {
  if (holders > 0) --holders;
}

uint32_t CAIAction::GetSyncChecksum() const {
  if (IsLocal()) return 0;
  // For example, flags 0x41 with 3 holders give 0x42.
  return flags ^ static_cast<uint32_t>(holders);
}

bool CAIAction::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, owner_unit);
      CActorHandle::Write(stream, owner_team);
      stream.WriteBits(static_cast<uint32_t>(children.Count()) & 0xFFFF, 16);
      return true;
    case 3: {
      owner_unit = ReadObjectRefAs<CGameObject>(stream);
      CActorHandle::Read(stream, owner_team);
      children.Clear();
      const uint32_t count = stream.ReadBits(16);
      if (count > kMaxChildren) return false;
      // Placeholders fix the list's length now, because pass 5 fills the existing nodes and reads
      // no count.
      for (uint32_t i = 0; i < count; ++i) children.PushBack(CAIActionHandle::None());
      return true;
    }
    case 4:
      stream.WriteBits(static_cast<uint32_t>(parent.slot), 32);
      stream.WriteBits(parent.id, 32);
      stream.WriteBits(id, 32);
      // Only the low 8 bits are kept, so holder counts up to 255 survive a save.
      stream.WriteBits(static_cast<uint32_t>(holders) & 0xFF, 8);
      stream.WriteBits(flags, 32);
      for (CAIActionHandle& child : children) child.Serialize(stream, 4);
      return true;
    case 5: {
      const uint32_t size = stream.GetSize();
      const uint32_t left = stream.GetPosition() < size ? size - stream.GetPosition() : 0;
      // The fixed fields take 4 * 32 + 8 = 136 bits and each child handle 64, so two children need
      // 264. The sum is 64-bit to avoid wrapping, and a refusal comes before any field of this
      // pass changes.
      if (136u + uint64_t{static_cast<uint32_t>(children.Count())} * 64u > left) return false;
      parent.slot = static_cast<int32_t>(stream.ReadBits(32));
      parent.id = stream.ReadBits(32);
      id = stream.ReadBits(32);
      holders = static_cast<int32_t>(stream.ReadBits(8));
      flags = stream.ReadBits(32);
      for (CAIActionHandle& child : children) child.Serialize(stream, 5);
      // A loaded action that is already over has had its end.
      finish_done_ = IsFinished();
      return true;
    }
    default:
      return true;
  }
}
