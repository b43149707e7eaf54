#pragma once
// The debug aids each frame of "Shell" and "Game" draws over its picture:
// the debug queues (DebugDrawFlush), the tuning overlay and the console when
// open, in the "CONSOLE" font.
void DrawDebugScreen();

// What a build that wants the aids does at start-up (the --show-console
// option): enables and opens the console.
void ShowDebugConsole();
