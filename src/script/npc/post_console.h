#pragma once
// Registers "Script.Posts" with the debug console (post_console.cpp).
void RegisterPostConsoleCommands();
