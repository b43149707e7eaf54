/*
 * Counts the holders of shared events through handles that store only an event id. An id is looked
 * up in the manager at each use, so a handle whose event is gone finds nothing instead of pointing
 * at freed memory. Acquire finds or makes the event for a key and Assign moves a hold from one
 * event to another. Update finishes an event once its holders are gone and its animations rest.
 * The constructor and destructor keep the list of live events that Acquire searches.
 */
#include "cinematics/shared_event.h"

#include <list>

#include "characters/animation/anim_store.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_stream.h"

namespace {
std::list<CSharedEvent*>& LiveSharedEvents() {
  static std::list<CSharedEvent*> events;
  return events;
}

// The event a handle's id names, when it is a shared event: the holder
// count exists only there, so any other kind counts as not found.
CSharedEvent* SharedEventOf(int32_t id) {
  CCinematicEvent* event = CCinematicManager::Get().FindEvent(id);
  return event != nullptr && event->type == kEventShared ? static_cast<CSharedEvent*>(event) : nullptr;
}
}  // namespace

bool IsAnimSetInUse(const AnimSet* set) {
  if (set == nullptr) return false;
  // One track that is resident is enough to count the set as in use; an empty set is idle.
  for (int32_t i = 0; i < set->track_count; ++i)
    if (set->tracks[i].slot != kTrackNotResident) return true;
  return false;
}

bool CCinematicHandle::IsValid(const CCinematicHandle& handle) {
  return CCinematicManager::Get().FindEvent(handle.id) != nullptr;
}

CCinematicEvent* CCinematicHandle::Resolve(const CCinematicHandle& handle) {
  return CCinematicManager::Get().FindEvent(handle.id);
}

CCinematicHandle& CCinematicHandle::Assign(CCinematicHandle& target, const CCinematicHandle& source) {
  CSharedEvent* gained = SharedEventOf(source.id);
  // The new hold is taken before the old one is dropped, so assigning a handle to the event it
  // already holds goes from 1 to 2 and back to 1 and never touches zero.
  if (gained != nullptr) gained->AddHolder();
  if (CSharedEvent* lost = SharedEventOf(target.id)) lost->ReleaseHolder();
  target.id = gained != nullptr ? static_cast<int32_t>(gained->id) : -1;
  return target;
}

CCinematicHandle& CCinematicHandle::AssignEvent(CCinematicHandle& target, CCinematicEvent* event) {
  CCinematicHandle source;
  source.id = event != nullptr ? static_cast<int32_t>(event->id) : -1;
  return Assign(target, source);
}

void CCinematicHandle::Release(CCinematicHandle& handle) {
  if (CSharedEvent* event = SharedEventOf(handle.id)) event->ReleaseHolder();
}

void CCinematicHandle::FromEvent(CCinematicHandle& handle, CCinematicEvent* event) {
  if (event != nullptr && event->type == kEventShared) {
    event->AddHolder();
    handle.id = static_cast<int32_t>(event->id);
  } else {
    handle.id = -1;
  }
}

void CCinematicHandle::Write(const CCinematicHandle& handle, CBitStream& stream) {
  const bool present = CCinematicManager::Get().FindEvent(handle.id) != nullptr;
  stream.WriteBool(present);
  if (present) stream.WriteBits(static_cast<uint32_t>(handle.id), 32);
}

void CCinematicHandle::Read(CCinematicHandle& handle, CBitStream& stream) {
  // A clear presence bit means no id follows, and the handle stays as it was.
  if (!stream.ReadBool()) return;
  const int32_t id = static_cast<int32_t>(stream.ReadBits(32));
  CSharedEvent* event = SharedEventOf(id);
  if (event == nullptr) {
    handle.id = -1;
    return;
  }
  AssignEvent(handle, event);
}

CSharedEvent::CSharedEvent() {
  type = kEventShared;
  LiveSharedEvents().push_back(this);
}

CSharedEvent::~CSharedEvent() { LiveSharedEvents().remove(this); }

int32_t CSharedEvent::LiveCount() { return static_cast<int32_t>(LiveSharedEvents().size()); }

void CSharedEvent::ReleaseHolder() {
  // Kill does nothing for this class, so a count of zero ends nothing here; Update notices it and
  // waits for the animations.
  if (--holders < 1) Kill();
}

void CSharedEvent::Acquire(CCinematicHandle& out, uint32_t key_hash) {
  for (CSharedEvent* event : LiveSharedEvents()) {
    // A finished event is passed over even while it is still in the list, so its key gets a new
    // event.
    if (event->name_hash == key_hash && event->finished == 0 && event->activated) {
      event->AddHolder();
      out.id = static_cast<int32_t>(event->id);
      return;
    }
  }
  auto* event = new CSharedEvent();
  event->SetName(key_hash);
  event->Activate();
  if (!event->activated) {
    // No definition of that key: nothing would ever run or free it.
    delete event;
    out.id = -1;
    return;
  }
  event->AddHolder();
  out.id = static_cast<int32_t>(event->id);
}

void CSharedEvent::Activate() {
  CCinematicManager& manager = CCinematicManager::Get();
  // Without a definition the event never joins the pending list and activated stays false, which
  // is how Acquire learns of the failure.
  if (!manager.BindDefinition(this, false)) return;
  manager.pending.PushBack(this);
  finished = 0;
  activated = true;
}

void CSharedEvent::Update(float) {
  if (holders > 0 || finished) return;
  const bool idle = definition == nullptr ||
                    (!IsAnimSetInUse(definition->GetAnimSetA()) && !IsAnimSetInUse(definition->GetAnimSetB()));
  if (idle) Finish();
}

bool CSharedEvent::Serialize(CBitStream& stream, int pass) {
  if (!CCinematicEvent::Serialize(stream, pass)) return false;
  // The count has 8 bits, so it is clamped first: 300 holders are written as 255, where the bare
  // low bits would give 44.
  if (pass == 0) stream.WriteBits(static_cast<uint32_t>(holders > 255 ? 255 : holders < 0 ? 0 : holders), 8);
  if (pass == 1) {
    holders = static_cast<int32_t>(stream.ReadBits(8));
    activated = true;
  }
  // Fails when the pass has run beyond the end of the stream.
  return stream.GetPosition() <= stream.GetSize();
}
