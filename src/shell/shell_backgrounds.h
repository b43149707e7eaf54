#pragma once
// The front end's render callbacks: widgets of the layout that name one are
// drawn by it instead of by their own drawing. "BackGroundScroll" slides
// its image by 1/2000 of the texture's width per drawn frame; the others
// draw the widget plainly, after clearing to black ("BackGroundRender"),
// with the credits scroll ("CreditsRender", "BiosRender") or with the
// loading screen's bar over the page ("LoginRender", "StartMenuRender").
class CUIWidget;
class CUIDrawContext;

// The widget's own drawing, then its children's with their render
// callbacks skipped, all the way down.
void DrawWidgetPlain(CUIWidget* widget, CUIDrawContext* context);

// The scroll position (u, v); it lives for the whole run.
struct BackgroundScroll {
  float u = 0.0f;
  float v = 0.0f;
};
BackgroundScroll& ShellBackgroundScroll();
