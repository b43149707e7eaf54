#pragma once
// Whether a ray meets a triangle (Moeller-Trumbore): the ray from `origin`
// along `direction`, the triangle's three corners as x, y, z each. Both faces
// count. A meeting counts when its distance, in lengths of `direction`, lies
// strictly between 0 and `reach`; `distance` (when given) receives it.
bool RayMeetsTriangle(const float origin[3], const float direction[3], float reach, const float triangle[9],
                      float* distance = nullptr);
