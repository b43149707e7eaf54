#pragma once
// Console commands of the score keeper: "Score.Stats" (each faction
// record's statistics that are not 0, its total and the two game-wide
// counters), "Score.Log" (every score action) and "Score.Feats" (the feats
// awarded to each score target, after awarding them anew).
class CConsole;

void RegisterScoreConsoleCommands(CConsole& console);
