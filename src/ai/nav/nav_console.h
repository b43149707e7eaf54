#pragma once
// The navigation's debug console commands: "Nav.Info", "Nav.At X Y Z" (the
// region, nearest wall and class at a point) and "Nav.Segment X Y Z X Y Z"
// (the first wall a segment hits) and "Nav.Path X Y Z X Y Z [road] [zone X Y
// Z RADIUS]" (the path between two points, optionally round a zone). The
// world registers them when it is built.
void RegisterNavConsoleCommands();
