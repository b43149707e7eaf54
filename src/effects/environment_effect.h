#pragma once
// The base of the world's small timed effects (explosions, weapon lasers,
// tracers, birds, window shards, ...) and the two effect lists that the impact
// manager keeps for the level.
//
// An effect is made in engine memory by its owner, appended to one of the
// lists (which then owns it), updated once per game frame and drawn; it is
// destroyed by the update pass when its Update answers false, or by the
// level's teardown. An update may append effects (an effect appended to the
// list being walked is updated in the same pass) but must not remove any.
#include <cstdint>

#include "core/containers/list.h"
#include "core/memory/allocator.h"

struct VornCamera;

class CEnvironmentEffect : public CMemObject {
 public:
  CEnvironmentEffect() = default;
  CEnvironmentEffect(const CEnvironmentEffect&) = delete;
  CEnvironmentEffect& operator=(const CEnvironmentEffect&) = delete;
  virtual ~CEnvironmentEffect() = default;

  // Advances the effect by the frame's game seconds; false when it is
  // finished and may be destroyed.
  virtual bool Update(float seconds) = 0;
  // Draws the effect for the current camera; nothing in the base.
  virtual void Draw(const VornCamera* camera);
};

// An owning list of effects.
class CEnvironmentEffectList {
 public:
  CEnvironmentEffectList() = default;
  ~CEnvironmentEffectList() { DeleteAll(); }
  CEnvironmentEffectList(const CEnvironmentEffectList&) = delete;
  CEnvironmentEffectList& operator=(const CEnvironmentEffectList&) = delete;

  // Appends at the tail; the list owns the effect from then on. Null is
  // ignored.
  void PushBack(CEnvironmentEffect* effect);
  // Updates every effect in list order; an effect whose update answers false
  // is unlinked and destroyed.
  void UpdateAll(float seconds);
  void DrawAll(const VornCamera* camera);
  // Destroys every effect and empties the list.
  void DeleteAll();
  int32_t Count() const { return list_.Count(); }
  bool Contains(const CEnvironmentEffect* effect) const;
  // The effects in list order.
  const CList<CEnvironmentEffect*>& Effects() const { return list_; }
  // Unlinks and destroys the effects the predicate picks.
  template <class Pick>
  void DeleteWhere(Pick pick) {
    for (CListNode<CEnvironmentEffect*>* node = list_.Head(); node != nullptr;) {
      CEnvironmentEffect* effect = node->value;
      node = node->next;
      if (!pick(effect)) continue;
      list_.Remove(effect);
      delete effect;
    }
  }

 private:
  CList<CEnvironmentEffect*> list_;
};
