/*
 * Answers script conditions about cinematics from the current state of the cinematic manager, or
 * of GetSpecialAsset for the special asset, and keeps no result between evaluations. The triggers
 * with an id share one base that saves it, and each decides for itself what a missing event means.
 * Those without an id add nothing to what the base expression saves.
 */
#include "script/cinematic_triggers.h"

#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_event.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_stream.h"
#include "script/script_registries.h"
#include "script/trigger_module_state.h"

REGISTER_EXPRESSION_FACTORY(CCinematicTrigger)
REGISTER_EXPRESSION_FACTORY(CCinematicKilledTrigger)
REGISTER_EXPRESSION_FACTORY(CCinematicPausedTrigger)
REGISTER_EXPRESSION_FACTORY(COngoingDialogTrigger)
REGISTER_EXPRESSION_FACTORY(CSpecialAssetTrigger)
REGISTER_EXPRESSION_FACTORY(CCinematicLoadedTrigger)
REGISTER_EXPRESSION_FACTORY(CBordersActiveTrigger)
REGISTER_EXPRESSION_FACTORY(CFadingTrigger)
REGISTER_EXPRESSION_FACTORY(CEventCameraMovingTrigger)

namespace {
constexpr uint32_t kSavedIdBits = 16;
}  // namespace

void CCinematicIdTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    // Only ids from 0 to 65535 come back unchanged: 70000 would be read as 4464.
    stream.WriteBits(static_cast<uint32_t>(id_) & 0xFFFFu, kSavedIdBits);
  } else if (pass == 5) {
    id_ = static_cast<int32_t>(stream.ReadBits(kSavedIdBits));
  }
}

CTrigger CCinematicTrigger::Create(int32_t event_id) { return CTrigger(new CCinematicTrigger(event_id)); }
// The -1 only fills the id until pass 5 of Serialize reads the saved one; the other id triggers
// load the same way.
CExpression* CCinematicTrigger::CreateForLoad(CBitStream&) { return new CCinematicTrigger(-1); }
// Finding no event is the true case here, unlike CCinematicLoadedTrigger, which needs the event to
// be present.
bool CCinematicTrigger::Evaluate(float) { return CCinematicManager::Get().FindEvent(id_) == nullptr; }

CTrigger CCinematicKilledTrigger::Create(int32_t event_id) { return CTrigger(new CCinematicKilledTrigger(event_id)); }
CExpression* CCinematicKilledTrigger::CreateForLoad(CBitStream&) { return new CCinematicKilledTrigger(-1); }
// The sign test comes first, so IsFlagSet is not asked about a negative id.
bool CCinematicKilledTrigger::Evaluate(float) { return id_ >= 0 && CCinematicManager::Get().IsFlagSet(id_); }

CTrigger CCinematicPausedTrigger::Create(int32_t event_id) { return CTrigger(new CCinematicPausedTrigger(event_id)); }
CExpression* CCinematicPausedTrigger::CreateForLoad(CBitStream&) { return new CCinematicPausedTrigger(-1); }

CTrigger COngoingDialogTrigger::Create(int32_t dialogue_id) { return CTrigger(new COngoingDialogTrigger(dialogue_id)); }
CExpression* COngoingDialogTrigger::CreateForLoad(CBitStream&) { return new COngoingDialogTrigger(-1); }
bool COngoingDialogTrigger::Evaluate(float) {
  // The sign test must come before the cast, which would turn -1 into 4294967295.
  return id_ >= 0 && CCinematicManager::Get().IsDialogOngoing(static_cast<uint32_t>(id_));
}

CTrigger CSpecialAssetTrigger::Create() { return CTrigger(new CSpecialAssetTrigger()); }
CExpression* CSpecialAssetTrigger::CreateForLoad(CBitStream&) { return new CSpecialAssetTrigger(); }
bool CSpecialAssetTrigger::Evaluate(float) {
  // The call needs somewhere to put the word, but only the returned bool decides.
  uint32_t word = 0;
  return GetSpecialAsset(word);
}

CTrigger CCinematicLoadedTrigger::Create(int32_t event_id) { return CTrigger(new CCinematicLoadedTrigger(event_id)); }
CExpression* CCinematicLoadedTrigger::CreateForLoad(CBitStream&) { return new CCinematicLoadedTrigger(-1); }
bool CCinematicLoadedTrigger::Evaluate(float) {
  const CCinematicEvent* event = CCinematicManager::Get().FindEvent(id_);
  // Each test guards the next, as the event may be gone or have no definition. The trigger turns
  // false again once the event is no longer found, even if its data had loaded.
  return event != nullptr && event->definition != nullptr && event->definition->IsLoaded();
}

CTrigger CBordersActiveTrigger::Create() { return CTrigger(new CBordersActiveTrigger()); }
CExpression* CBordersActiveTrigger::CreateForLoad(CBitStream&) { return new CBordersActiveTrigger(); }
// Any amount above 0 counts, so the trigger is already true when the borders are only partly in,
// such as at 0.1.
bool CBordersActiveTrigger::Evaluate(float) { return CCinematicManager::Get().letterbox_blend > 0.0f; }

CTrigger CFadingTrigger::Create() { return CTrigger(new CFadingTrigger()); }
CExpression* CFadingTrigger::CreateForLoad(CBitStream&) { return new CFadingTrigger(); }
bool CFadingTrigger::Evaluate(float) { return CCinematicManager::Get().IsFading(); }

CTrigger CEventCameraMovingTrigger::Create() { return CTrigger(new CEventCameraMovingTrigger()); }
CExpression* CEventCameraMovingTrigger::CreateForLoad(CBitStream&) { return new CEventCameraMovingTrigger(); }
