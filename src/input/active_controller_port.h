#pragma once
// The controller port the player chose by pressing START on the start
// screen: the port whose loss the front end watches for. None (-1) until
// the first START; it stays chosen while the pad is pulled.
int ChosenControllerPort();
void SetActiveControllerPort(int port);
// Forgets the chosen port (tests, and a new run of the start screen).
void ClearActiveControllerPort();
