#pragma once
// Builds the level-loading part of a data root from its sources (the data
// tool and the tests use it):
//
//   campaigns/NAME.campaign  ->  Campaigns/NAME.cam, listed in Campaigns/Campaigns.ini
//   levels/NAME/objects.txt  ->  the level object file of Chapters/NAME.pak
//   levels/NAME/loading/*    ->  files of that package's loading directory
//   levels/NAME/resident/*   ->  files of its resident directory
//   levels/NAME/streams/X.txt  ->  its resident file "X.stream", a recorded
//                                 drive (content/vehicle_stream_writer.h)
//   levels/NAME/collision.mesh  ->  its triangle section (header offset
//                               0x1C0) and its loading file "level.mopp"
//                               (content/level_collision_source.h)
//   levels/NAME/navigation.txt  ->  its "level.cell" and its table of
//                                   navigation outlines (content/nav_source.h)
//   levels/NAME/scene.txt    ->  its scene nodes, game objects and named
//                                templates (sample_scene.h)
//   shell/loading/*, shell/resident/*  ->  Chapters/Shell.pak
//   levels/NAME/texts/*, levels/NAME/voiceover.txt, shell/texts/*
//                            ->  the package's text-key table, voice-over
//                                table and language files (sample_texts.h)
//   textures/*.texture       ->  main.tex, the texture pack every package
//                                load reads; levels/NAME/textures.txt and
//                                shell/textures.txt list the textures each
//                                package waits for (sample_textures.h)
//   levels/NAME/package.txt, shell/package.txt
//                            ->  the package's palettes, lights and font list
//                                (below)
//
// A campaign description has one instruction a line ('#' starts a comment
// line): "language NAME", "separate N", "chapter", "level NAME [chapter N]
// [flags N]", "faction NAME" (of the last level), "slot NAME A B [closed]"
// (of the last faction), "text KEY WORDS..." (the same text in every
// language). Level object descriptions are in level_object_file_source.h.
//
// A package description has one instruction a line ('#' starts a comment
// line): "palettes N" (N palette records), "light R G B A X Y Z RANGE WORD"
// (a point light), "ambient R G B A", "sun R G B A DX DY DZ", "fill R G B A DX
// DY DZ" (the global lights), "font NAME" (a font the package names).
#include <filesystem>
#include <string>
#include <vector>

#include "content/campaign_writer.h"

struct DataRootReport {
  int campaigns = 0;
  int packages = 0;
};

// Reads a campaign description; false with a reason naming the line.
bool ParseCampaignDescription(const std::string& text, const std::string& fileName, CampaignFileSpec* layout,
                              std::string* error);

// Writes everything listed above from `source` into `out`. False with a
// reason when a source is malformed or a file cannot be written.
bool BuildLevelDataRoot(const std::filesystem::path& source, const std::filesystem::path& out, DataRootReport* report,
                        std::string* error);
