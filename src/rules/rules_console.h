#pragma once
// The combat rules' debug console commands: "Rules.Sides" (the hostile and
// curious masks of sides 0 to 2, the cover segments and the reach),
// "Rules.Sight X Y Z X Y Z" (the short-range sighting test between two
// points) and "Rules.Cover X Y Z X Y Z" (the cover level of the first point
// against a threat at the second, asked as a preview so that the cover cache
// is left as the AI left it). The side relations register them when they
// are built.
void RegisterRulesConsoleCommands();
