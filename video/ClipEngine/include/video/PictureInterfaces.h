// The control interfaces of the suite's two picture filters and their class ids, as the
// filters themselves declare them.
#pragma once

#include "filters/image_effects.h"
#include "filters/picture_enhance.h"
