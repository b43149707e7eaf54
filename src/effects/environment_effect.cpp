#include "effects/environment_effect.h"

void CEnvironmentEffect::Draw(const VornCamera*) {}

void CEnvironmentEffectList::PushBack(CEnvironmentEffect* effect) {
  if (effect != nullptr) list_.PushBack(effect);
}

void CEnvironmentEffectList::UpdateAll(float seconds) {
  // The successor is read only after the update returned, so effects that an
  // update appends are updated in this pass too.
  for (CListNode<CEnvironmentEffect*>* node = list_.Head(); node != nullptr;) {
    CEnvironmentEffect* effect = node->value;
    if (effect->Update(seconds)) {
      node = node->next;
      continue;
    }
    node = node->next;
    list_.Remove(effect);
    delete effect;
  }
}

void CEnvironmentEffectList::DrawAll(const VornCamera* camera) {
  for (CEnvironmentEffect* effect : list_) effect->Draw(camera);
}

void CEnvironmentEffectList::DeleteAll() {
  while (CListNode<CEnvironmentEffect*>* node = list_.Head()) {
    CEnvironmentEffect* effect = node->value;
    list_.RemoveNode(node);
    delete effect;
  }
}

bool CEnvironmentEffectList::Contains(const CEnvironmentEffect* effect) const {
  return list_.Find(const_cast<CEnvironmentEffect*>(effect)) != nullptr;
}
