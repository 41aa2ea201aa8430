// stream_format.h -- the renderers' view of the rendered-item stream; the
// format itself lives below render/ and database/.
#pragma once

#include "format/stream_format.h"
