#pragma once
// One picture per screen shown: with a folder set (`--screen-shots DIR`),
// the second frame presented of each new front-end screen (the first the
// display shows) is written there as
// "screen-NNN-SEQ.png" (NNN the screen index, SEQ the order of showing).
//
// With the folder set, the console's "Screen.Shot NAME" also writes the
// frame displayed at the end of the frame it runs in as NAME.png there: a
// picture of a moment of play.
#include <cstdint>
#include <string>

void SetScreenShotFolder(const std::string& folder);
const std::string& ScreenShotFolder();
// Called after each presented frame: writes the displayed frame once a new
// screen has been presented twice; nothing without a folder.
void TakeScreenShotOnChange(uint32_t screen);
uint32_t ScreenShotsWritten();
// Writes the frame displayed as `file_name` in the folder and logs "WHAT
// pictured in PATH"; false (nothing written) without a folder or when the
// write fails (logged).
bool WriteFolderPicture(const std::string& file_name, const char* what);
// Asks for the picture of this frame under `name` (letters, digits, '-' and
// '_', at most 48 of them: never a path). False, with the reason, when there
// is no folder or the name is not one.
bool RequestNamedScreenShot(const std::string& name, std::string* why);
// Registers "Screen.Shot" with the debug console.
void RegisterScreenShotConsoleCommand();
