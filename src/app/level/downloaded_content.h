#pragma once
// The directory of the downloaded campaign selected for play; empty when the
// level comes from the disc.
#include "core/text/fixed_string.h"

extern CFixedString<64> DownloadedCampaignDirectory;
