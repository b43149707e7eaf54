#pragma once
// The fixed orders in which every subsystem is built once at start-up and
// reset between two application states.
#include <cstdint>

void RunInitSubsystems();
void RunTeardownSubsystems();

// Number of inter-state teardowns run so far (logged and read by tests).
uint32_t TeardownCount();

// "Shell", "Game", or the hash in hexadecimal, for log lines.
const char* StateDisplayName(uint32_t name_hash);
