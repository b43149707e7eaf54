#pragma once
// Corpses: when a dead character is retired, a static copy of its body stays
// where it lay for five minutes, fifteen at most at a time, and a fly swarm
// gathers over it. An explosion blows a corpse apart unless a script's
// rule item lies free next to it. Corpses are presentation: they take no
// object ids and nothing of the game reads them.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "render/scene_node.h"

class CHuman;

class CCorpse : public VornObject {
 public:
  static constexpr float kLifetime = 300.0f;
  static constexpr int32_t kBudget = 15;
  // A rule item closer than this keeps a corpse.
  static constexpr float kHoldDistance = 2.5f;

  // The corpse of `id` lying at `position` with `body` (one reference taken;
  // may be null), its timer at kLifetime. Not yet listed: see Add.
  CCorpse(uint32_t id, const Vector3& position, VornObject* body);
  ~CCorpse() override;

  // The corpse of a dead character: a fly source over its body, then a
  // static copy of the body, listed. A null character makes nothing.
  static CCorpse* Create(CHuman* character);
  // Lists a corpse (newest last) and adds its body to the level render.
  static void Add(CCorpse* corpse);
  // The frame step: the oldest beyond the budget go at once, the others
  // when their timer has run out and nothing holds them.
  static void UpdateAll(float seconds);
  // True when an active rule item lying free (carried by nobody) is within
  // kHoldDistance of the corpse.
  static bool IsHeld(const CCorpse& corpse);
  // Unlists and deletes one corpse.
  static void Remove(CCorpse* corpse);
  // Level teardown: every corpse goes, before the engine heap is reset.
  static void RemoveAll();
  static CList<CCorpse*>& List();
  // Characters retired this level, by name: given a corpse, or torn apart
  // by a blast. A retired character gets no corpse again; the level's
  // teardown forgets them with the corpses.
  static void NoteRetired(uint32_t character_name);
  static bool IsRetired(uint32_t character_name);

  uint32_t id = 0;
  Vector3 position{};
  VornObject* body = nullptr;  // counted reference
  float timer = kLifetime;
};
