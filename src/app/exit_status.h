#pragma once
// The program's exit statuses, one rule for every run:
//   0  the run did what was asked;
//   1  an input the run needs is missing or cannot be read: the data root,
//      a file an option names, a file of the disc (the disk-error screen),
//      or the save storage, when the player leaves to free room on it;
//   2  a bad option;
//   3  a level the run was asked to play could not be loaded: a start
//      command whose name is refused, whose package is missing or damaged,
//      or whose level never starts (this takes the place of 1 while the
//      start command's level is still to start), and a level chosen in the
//      front end that could not be loaded;
//   4  the player left for the system dashboard (the network-error screen,
//      the account creation);
//   5  the player left for the downloader title;
//   6  the player left for the title update.
inline constexpr int kExitDone = 0;
inline constexpr int kExitInputUnreadable = 1;
inline constexpr int kExitBadOption = 2;
inline constexpr int kExitLevelNotLoaded = 3;
inline constexpr int kExitDashboard = 4;
inline constexpr int kExitDownloader = 5;
inline constexpr int kExitTitleUpdate = 6;

// The start command's level: expected once start-up has taken a start
// command, started when a "Game" state's Enter completes.
void ExpectStartCommandLevel(bool expected);
void NoteLevelStarted();
// True while a start command's level is expected and has not started.
bool StartCommandLevelPending();
// The status of a run that stops for an input it cannot read: 3 while the
// start command's level is pending, else 1.
int UnreadableInputExitStatus();
