// The author notice and build date that end the title line of a usage text.
#pragma once

#define BATCHKIT_NOTICE "(C) batchkit authors"
#define BATCHKIT_NOTICE_DATE BATCHKIT_NOTICE ", " __DATE__
