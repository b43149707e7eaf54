#pragma once
// The program's start: launch data, the one-time engine start-up, the add-on
// command file, the legal screen and the main loop.
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/disk_error.h"  // kContentRoot

// Runs the main flow and returns 0 when the main loop ends. With
// `frame_limit` above 0, after that many frames a running level hands back
// to the front end and the program then quits. `console_commands` are debug
// console lines, each "COMMAND" or "FRAME:COMMAND" (app/console_schedule.h):
// a frame's commands run right before that main-loop frame; the others once
// start-up is done, or with a start command right after the level's first
// frame.
int RunProgram(uint32_t frame_limit, const std::vector<std::string>& console_commands = {});

// Registers the debug console entries: "Game.Restart", "Game.Quit" (the
// front end's quit choice), "Game.Pause" and the cinematics' switches and
// commands.
void RegisterAppConsoleCommands();

// The program ends cleanly, as the quit choice does, when the host asks it
// to stop (interrupt or terminate signal).
void InstallQuitSignals();
bool QuitSignalled();

// The one-time start-up of the engine and of the singletons that must exist
// before the front end. Parts guarded as first-call-only stay so when called again.
void InitEngine();

// Reads "Addon\command.ini" from the disc root; its first line becomes the
// start command when it is not empty and begins with a printable character.
bool ReadAddonCommandFile();

// Draws the legal picture for the downloader flag and the console's region,
// and takes the legal-screen time stamp unless in downloader mode.
void ShowLegalScreen(bool downloader);

// Name of the legal picture section shown for the given launch and region.
const char* LegalImageName(bool downloader, uint32_t region);
