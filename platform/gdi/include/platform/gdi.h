// Drawing: device contexts, objects, bitmaps, blits, lines, shapes, mapping, fonts and
// text, metafiles, in the shape of the calls the suite was written against. The calls are declared
// by concern in platform/gdi/; this header brings in all of them.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/text.h"
#include "platform/gdi/types.h"
