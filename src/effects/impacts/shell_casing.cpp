// Shell cases do not fly yet: a case lies where it was ejected and keeps its
// place in the level's budget.
#include "effects/impacts/shell_casing.h"

#include "core/debug/stand_in.h"

CShellCasing::CShellCasing(const Vector3& port, const Matrix44& weapon, const Matrix44&, float speed)
    : world_(weapon), speed_(speed) {
  NoteStandIn("CShellCasing::CShellCasing");
  world_.m[12] = port.x;
  world_.m[13] = port.y;
  world_.m[14] = port.z;
}

bool CShellCasing::Update(float seconds, bool overBudget) {
  if (overBudget) {
    ++budgetFlags_;
    if (countdown_ < 0.0f) countdown_ = kExpirySeconds;
  }
  if (countdown_ < 0.0f) return true;
  countdown_ -= seconds;
  return countdown_ > 0.0f;
}

void CShellCasing::Release() {
  if (--refs_ <= 0) delete this;
}
