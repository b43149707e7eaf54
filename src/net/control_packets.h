#pragma once
// Control packets between the consoles of a network game that carry no
// payload.

// Control packet 13: tells the other consoles that the movie on screen was
// skipped. Outside a network game nothing is sent and the skip counts here
// at once.
void SendMovieSkippedPacket();
// Takes the movie-skipped flag (set by packet 13, from here or a peer).
bool TakeMovieSkipped();
