#pragma once
// What the AI's debug-console commands share.
class CAISoldier;
class CConsole;

// The AI soldier of the soldier character named by the command's argument
// (a name or a hash written as 0x and eight hex digits), or null.
CAISoldier* ConsoleSoldierNamed(CConsole& console, int arg);
