#pragma once
// One picture per screen shown: with a folder set (`--screen-shots DIR`),
// the second frame presented of each new front-end screen (the first the
// display shows) is written there as
// "screen-NNN-SEQ.png" (NNN the screen index, SEQ the order of showing).
#include <cstdint>
#include <string>

void SetScreenShotFolder(const std::string& folder);
const std::string& ScreenShotFolder();
// Called after each presented frame: writes the displayed frame once a new
// screen has been presented twice; nothing without a folder.
void TakeScreenShotOnChange(uint32_t screen);
uint32_t ScreenShotsWritten();
