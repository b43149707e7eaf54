// The command cursor's hover kinds and hints: what lies under the cursor
// (no-go areas of the mission script, navigation features, casualties,
// talk targets) and the HUD
// hint chosen for it, shown once it has held for two frames.
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_feature_query.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_world.h"
#include "hud/hud_controller.h"
#include "hud/hud_hint.h"
#include "hud/hud_markers.h"
#include "hud/hud_settings.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"
#include "rules/rules_services.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/cursor_target_pick.h"

namespace {
// The hint of a hover kind while the cursor is up.
uint32_t HintOfKind(uint32_t kind) {
  switch (kind) {
    case 2:
      return 1;
    case 4:
      return 3;
    case 5:
      return 2;
    case 6:
      return 4;
    case 18:
      return 5;
    case 19:
      return 6;
    default:
      return 0;
  }
}

constexpr int32_t kHealthCarried = 3;

}  // namespace

void CCommandCursor::ClassifyHover() {
  hover_kind = kHoverGround;
  nav_feature = nullptr;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  CAITeam* team = GetSelectedTeam();
  const CCore* reference = unit;
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader != nullptr && leader->core != nullptr) reference = leader->core;
  // A drop of the fire-team leader's faction under the cursor: supplies (14),
  // evacuation (13) or both (15).
  if (team != nullptr) {
    const uint32_t faction = leader != nullptr && leader->core != nullptr ? leader->core->GetFaction() : 0u;
    const CCasevacDrop* drop = CCasevacManager::Get().FindDropNear(faction, position);
    supply_drop = drop;
    if (drop != nullptr) {
      if (drop->resupplies != 0) {
        hover_kind = drop->evacuates != 0 ? kHoverDropBoth : kHoverSupplyDrop;
        return;
      }
      if (drop->evacuates != 0) {
        hover_kind = kHoverEvacuationDrop;
        return;
      }
      supply_drop = nullptr;
    }
  }
  // The NPC scripts' hold.
  if (const CNPCStateManager::State* state = CNPCStateManager::Get().CurrentState()) {
    if (state->Holds()) {
      hover_kind = kHoverScriptHold;
      return;
    }
  }
  if (reference != nullptr && reference->GetAIActor() != nullptr) {
    const CGameObject* object = reference->GetAIActor()->GetUnit();
    if (IsInTemporaryNoGo(position, object)) {
      hover_kind = kHoverTemporaryNoGo;
      return;
    }
    if (IsInPermanentNoGo(position, object)) {
      hover_kind = kHoverPermanentNoGo;
      return;
    }
  }
  // The navigation feature nearest the cursor: corner, door, none, cover,
  // window and wall give kinds 1, 2, 0, 4, 3 and 6.
  NavFeatureResult feature;
  if (!FindNearestNavFeature(CNavWorld::Get(), region, committed_position, &feature)) return;
  static constexpr uint32_t kFeatureKinds[6] = {1, 2, 0, 4, 3, 6};
  nav_feature = feature.feature;
  feature_reachable = feature.reachable ? 1 : 0;
  const uint16_t flags = feature.feature->CellFlags();
  cover_low = (flags & 0x80u) != 0 ? 1 : 0;
  hover_kind = kFeatureKinds[feature.type];
  // A corner is low-wall cover when its wall is a low one, else nothing.
  if (hover_kind == 1)
    hover_kind = (flags & nav_cell_flag::kLowWall) != 0 && feature.feature->HeightValue() < 9.9f ? 5 : 0;
}

void CCommandCursor::UpdateHover() {
  ClassifyHover();
  // Casualties: the player's soldiers that are down near the cursor.
  const HUDSettingsRecord& s = HUDSettings;
  casualty_id = 0;
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  if (casevac_enabled && controlled != nullptr && controlled->GetAIActor() != nullptr) {
    const uint32_t faction = controlled->GetFaction();
    const CCore* casualty =
        FindCursorUnit(committed_position, s.DeadOrInjuredRadius,
                       [faction](const CCore& core) {
                         const CAIActor* soldier = core.GetAIActor()->AsSoldier();
                         // One already being carried away is no casualty to
                         // pick up.
                         return soldier != nullptr && core.GetFaction() == faction && soldier->IsOutOfAction() &&
                                !soldier->IsDead() &&
                                static_cast<const CAISoldier*>(soldier)->CharacterHealthState() != kHealthCarried;
                       },
                       false);
    if (casualty != nullptr) {
      kind_under_casualty = hover_kind;
      casualty_id = casualty->GetAIActor()->unique_id;
      hover_kind = kHoverCasualty;
    }
  }
  // Talk targets: a listed soldier near the cursor over plain ground.
  talk_unit_id = 0;
  if (hover_kind <= 1) {
    for (const CursorTalkTarget& target : talk_targets) {
      const uint32_t unit_id = target.unit_id;
      const CCore* core = FindCursorUnit(committed_position, s.CursorInteractDist,
                                         [unit_id](const CCore& c) {
                                           return c.GetAIActor()->unique_id == unit_id && c.GetAIActor()->IsActive();
                                         },
                                         false);
      if (core == nullptr) continue;
      talk_unit_id = unit_id;
      hover_kind = kHoverTalk;
      break;
    }
  }
  on_navigation = region != nullptr ? 1 : 0;
  UpdateHint();
}

void CCommandCursor::UpdateHint() {
  uint32_t hint = 0;
  if (mode == kCursorOff) {
    // The move menu's special entry, refined by a script entry's kind when
    // the controlled unit stands ready (state 2).
    CCursorTargetOwner* entry = nullptr;
    bool skip_casualty = false;
    if (GetMoveMenuText(&entry) != 0) {
      hint = 17;
      const CCore* unit = CHUDController::Get().ControlledUnit();
      if (entry != nullptr && unit != nullptr && unit->GetSpawnState() == kCoreInWorld) {
        const uint32_t kind = entry->TargetKind();
        if (kind == 11) {
          const uint32_t text = entry->TargetText(unit);
          hint = text == CrcStringConst("GameObject.ScoreZone")      ? 15
                 : text == CrcStringConst("GameObject.DespawnNode") ? 7
                                                                     : 16;
        } else if (kind == 13) {
          hint = 14;
        } else if (kind == 14 || kind == 15) {
          hint = 15;
        } else if (kind == 16) {
          hint = 13;
        } else if (kind == 17) {
          hint = 12;
        }
        skip_casualty = kind >= 14;
      }
    }
    if (!skip_casualty && hover_kind == kHoverCasualty) hint = 8;
    if (hint != 8 && hint != 13 && hover_kind >= 13 && hover_kind <= 15) hint = 9 + (hover_kind - 13);
  } else {
    hint = HintOfKind(hover_kind == kHoverCasualty ? kind_under_casualty : hover_kind);
  }
  shown_hint = hint == hint_index ? hint : 0;
  hint_index = hint;
  ShowHUDHint(shown_hint);
  CHUDMarkers::Get().SetMode(static_cast<int32_t>(shown_hint));
}
