#include "app/game_main.h"

int GameMain(int, char**) { return 0; }
