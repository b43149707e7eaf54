#pragma once
// The request of a soldier's take-cover action: what cover is wanted, where
// to look and from what.
#include <cstdint>

#include "ai/actions/ai_action_request.h"
#include "ai/actions/search_region.h"
#include "core/containers/list.h"

class CAISoldierTakeCoverActionRequest : public CAIActionRequest {
 public:
  // Cover kinds: any cell, only tall cells, only low cells.
  static constexpr uint32_t kAnyCover = 0;
  static constexpr uint32_t kTallCover = 1;
  static constexpr uint32_t kLowCover = 2;
  // Modes.
  static constexpr uint32_t kModeNone = 0;
  static constexpr uint32_t kModeAway = 1;
  static constexpr uint32_t kModeToward = 2;
  static constexpr uint32_t kModeToward2 = 3;
  static constexpr uint32_t kModeForward = 4;
  static constexpr uint32_t kModeBackward = 5;
  static constexpr uint32_t kModeFromPosition = 6;
  // Flags.
  static constexpr uint32_t kKept = 0x1;
  static constexpr uint32_t kMustFire = 0x2;
  static constexpr uint32_t kChooseOnly = 0x4;
  static constexpr uint32_t kNoSearch = 0x8;
  static constexpr uint32_t kStandAtTall = 0x10;
  static constexpr uint32_t kFallbackIsSuccess = 0x20;
  static constexpr uint32_t kFromGiven = 0x40;
  static constexpr uint32_t kFallbackGiven = 0x80;
  static constexpr uint32_t kFacingGiven = 0x100;
  static constexpr uint32_t kThreatGiven = 0x200;
  static constexpr uint32_t kHidden = 0x400;
  static constexpr uint32_t kAllFlags = 0x7FF;
  // The most spacing points a saved request may hold.
  static constexpr int32_t kMaxSpacing = 256;

  CAISoldierTakeCoverActionRequest() = default;
  // Each pointer given sets its presence flag; a flag argument counts by its
  // lowest bit.
  CAISoldierTakeCoverActionRequest(const CAIActor* owner, const CAISearchRegion& region, uint32_t choose_only,
                                   const Vector3* from, const CList<Vector3>* spacing, uint32_t cover_kind,
                                   uint32_t no_search, uint32_t stand_at_tall, uint32_t fallback_is_success,
                                   const Vector3* fallback, const Vector3* facing, uint32_t kept,
                                   uint32_t must_fire, const Vector3* threat, uint32_t mode, uint32_t hidden,
                                   float max_distance, uint32_t constraint_mask);
  CAISoldierTakeCoverActionRequest(const CAISoldierTakeCoverActionRequest& other) : CAIActionRequest(other) {
    *this = other;
  }
  CAISoldierTakeCoverActionRequest& operator=(const CAISoldierTakeCoverActionRequest& other);
  // The base request, the spacing points, the region, then (passes 4 / 5)
  // cover kind, from, fallback, facing and threat positions, mode, maximum
  // distance, flags and constraint mask.
  bool Serialize(CBitStream& stream, int pass) override;
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }

  uint32_t cover_kind = kAnyCover;
  Vector3 from{0.0f, 0.0f, 0.0f};
  CList<Vector3> spacing;
  Vector3 fallback{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  Vector3 threat{0.0f, 0.0f, 0.0f};
  uint32_t mode = kModeNone;
  CAISearchRegion region;
  float max_distance = 0.0f;
  uint32_t constraint_mask = 0;
  uint32_t flags = 0;
};
