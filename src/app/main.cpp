/*
 * Starts the program by passing the command line to GameMain.
 */
#include "app/game_main.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
