#pragma once
// The physics kit: the platform's rigid-body physics, in the terms the game's
// physics layer uses (start-up and error reports, group filter, shapes and
// meshes, bodies, constraints, the world, queries and phantoms). Built over
// Bullet 3.24 in single precision; no type of the library appears in these
// headers, so another library could stand behind them.
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_error_report.h"
#include "platform/physics/kit_filter.h"
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
