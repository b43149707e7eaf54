/*
 * Defines the one tuning record, every field at its built-in value.
 */
#include "cinematics/camera_tuning.h"

CameraTuning g_CameraTuning;
