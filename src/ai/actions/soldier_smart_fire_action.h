#pragma once
// A soldier's fire order done well: optionally into cover first, optionally
// to a spot with a line of sight, then fire at the point. The action only
// queues its children (a take-cover, a line-of-sight and a fire action) and
// lives until they have ended. The order is acknowledged by voice, or
// refused by voice when the soldier may not take orders.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAISoldierSmartFireAction final
    : public TAIAction<CAISoldierSmartFireAction, CAISoldierSmartFireActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierSmartFireAction";
  // Voice-over events: the order taken, the order refused.
  static constexpr uint32_t kVOAccepted = 0x5D8E2787u;
  static constexpr uint32_t kVORefused = 0x42941681u;
  // Request options.
  static constexpr uint32_t kOptStanding = 0x1;
  static constexpr uint32_t kOptEdgeSide = 0x2;
  static constexpr uint32_t kOptHeightGiven = 0x4;
  static constexpr uint32_t kOptForward8 = 0x8;
  static constexpr uint32_t kOptAimAtPoint = 0x10;
  static constexpr uint32_t kOptGetLOS = 0x20;
  static constexpr uint32_t kOptForward40 = 0x40;
  static constexpr uint32_t kOptExtraGiven = 0x80;
  static constexpr uint32_t kOptNoLOSChild = 0x100;
  static constexpr uint32_t kOptTakeCover = 0x200;
  // Cover state bits: ordinary cover taken; close cover (fired over) taken.
  static constexpr uint32_t kCoverOrdinary = 0x1;
  static constexpr uint32_t kCoverClose = 0x2;
  // The height handed to the children when none is given.
  static constexpr float kDefaultHeight = -1.5f;
  // The radius of the cover search.
  static constexpr float kCoverSearch = 5.0f;
  // Fire variants: from ordinary cover, from close cover, where he stands.
  enum Variant : uint32_t { kVariantNone = 0, kVariantA = 1, kVariantB = 2, kVariantC = 3 };

  // Posts the acknowledgement, or the refusal (false) when the soldier may
  // not take an order; an owner without an AI soldier answers false without
  // a word.
  bool Setup();
  // Queues the children; a fire child that cannot be queued ends the action
  // with result 1.
  bool Start() override;
  // Passes 4 / 5: the cover handle and the cover state.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The fire variant for the cover state and the fire mode.
  static Variant ChooseVariant(uint32_t cover_state, uint32_t fire_mode);

  CAIActionHandle cover_action;
  uint32_t cover_state = 0;
  // What the start queued, for the log and the tests (not saved).
  CAIActionHandle sight_action;
  CAIActionHandle fire_action;
  Variant variant = kVariantNone;

 private:
  CAISoldier* Soldier() const;
  void PostVoice(uint32_t event) const;
};
