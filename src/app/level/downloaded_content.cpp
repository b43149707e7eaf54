#include "app/level/downloaded_content.h"

CFixedString<64> DownloadedCampaignDirectory;
