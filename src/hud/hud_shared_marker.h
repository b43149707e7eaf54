#pragma once
// The HUD's shared world marker: one ring model ("cursor_amber") the HUD
// places in the scene to point at a spot (the console's HUD.Marker and the
// ping). The HUD initialisation attaches its model, the HUD update eases it,
// the HUD's world pass draws it and the HUD teardown lets the model go.
#include "hud/world_marker.h"

// The marker itself (static: it lives for the whole run).
CWorldMarker& HUDSharedMarker();
// Attaches the marker's model and sets it spinning, invisible.
void InitHUDSharedMarker();
// Puts the marker at a point and fades it in from a larger scale.
void PlaceHUDSharedMarker(float x, float y, float z);
void UpdateHUDSharedMarker(float seconds);
// True when the model was drawn.
bool DrawHUDSharedMarker();
// How many times the model was drawn in the run (the log and tests).
uint32_t HUDSharedMarkerDraws();
// The marker back to rest, its model released.
void ReleaseHUDSharedMarker();
