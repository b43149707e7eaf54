#pragma once
// The triangles of a primitive's index list, as corner positions read from
// its vertices: for picking against meshes and breaking them into pieces.
#include <vector>

#include "core/math/math_types.h"

class CRenderPrimitive;

// Appends three corners for each triangle the primitive's indices make: a
// list takes each whole triple (an index run that ends short of a triple
// adds nothing), a strip and a fan every triangle of three different
// vertices; other kinds, and primitives without indices, make none. An
// index past the vertices reads as the origin. The primitive is locked
// while it is read (false, nothing added, when it cannot be).
bool CollectPrimitiveTriangles(CRenderPrimitive* primitive, std::vector<Vector3>* corners);
