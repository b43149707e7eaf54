#pragma once
// The renderer's side of the polygon soup: the two segment operations of
// VornPolySoup (RayCast and RayHitsAny, declared with the interface in
// render/poly_soup.h) and the preparation of a polygon list.
#include <cstdint>

#include "core/math/polygon_list.h"

// Merges bit-identical vertices of the list (DedupeVertices with three floats
// per vertex, no tolerant floats, under 53-bit precision), cuts the vertex
// array to the merged count and renumbers every polygon's vertex indices
// (leading words are left alone). Returns the polygon count; -1, leaving the
// list unchanged, when the sizes run past the index stream or an index names
// a vertex that does not exist.
int32_t BuildPolySoup(PolygonList* list);

// Prepares a polygon list's records: merges its vertices (BuildPolySoup),
// then starts each polygon at its first corner whose two edges, to the next
// corner and to the one after, are longer than 1e-4 and more than about 5.7
// degrees apart (the normalised edges' cross product squared above 0.01);
// a polygon without such a corner keeps its order. The merge compares
// positions bit for bit, so the processor's precision cannot change it.
// Returns the polygon count, or -1 (the list unchanged) as BuildPolySoup.
int32_t PolygonListMergeAndOrder(PolygonList* list);
