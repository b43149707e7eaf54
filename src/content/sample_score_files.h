#pragma once
// The sample data's score files, written into each package's resident files:
// "score.ini" (section "[SCORE]", the weights of most statistics; a few keys
// are left out and weigh 0) and "feats.csv" (every feat with its text key,
// image key, kind keyword and colour, a comment and a repeated line whose
// second copy wins).
#include <string>

class LevelPackageWriter;

std::string SampleScoreIni();
std::string SampleFeatsCsv();
// The text key of a feat's name in the sample files ("feat." and its name).
std::string SampleFeatTextKey(const char* feat);
void AddSampleScoreFiles(LevelPackageWriter& writer);
