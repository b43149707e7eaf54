#pragma once
// The command cursor's pick of the object under it, made once per drawn
// frame from the level draw with the frame's camera.
struct VornCamera;

// When its countdown has run out and nothing blocks it (pause, cinematic
// overlay, the HUD's input block, the scripts' block), picks the object
// under the command cursor for the camera.
void PickCursorTarget(const VornCamera* camera);
