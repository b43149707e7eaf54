#pragma once
// The level's render world as the game frame drives it: the occluder depth
// pass, visibility, the per-frame update and drawing, and its unload.
#include <cstdint>

class CLevelRender {
 public:
  static CLevelRender& Get();

  // Draws the occluders into depth (colour writes locked off by the caller).
  void DrawOccluderDepth();
  void BeginFrame() { DrawOccluderDepth(); }
  void CollectVisibilityResults();
  void UpdateVisibility();
  void Cull() { CollectVisibilityResults(); }
  void Prepare() { UpdateVisibility(); }
  void FrameUpdate(float step_seconds);
  void DrawFrame(float step_seconds);
  void Update(float step_seconds) { FrameUpdate(step_seconds); }
  void Draw(float step_seconds) { DrawFrame(step_seconds); }
  void Unload();
  void Reset();

  // The level's clear colour (ARGB).
  uint32_t clear_colour = 0xFF000000u;
  // Two per-frame counters, cleared by each drawn frame.
  uint32_t frame_counters[2] = {0, 0};
  uint32_t loaded_objects = 0;

 private:
  CLevelRender() = default;
};
