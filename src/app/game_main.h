#pragma once
// The program's entry, callable from tests with an argument list.
int GameMain(int argc, char** argv);
