// The static control ("Static"): a label, or an image holder; notifies clicks with SS_NOTIFY.
#pragma once

#include "platform/ui.h"

// Statics.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BITMAP = 0xE,
                SS_ENHMETAFILE = 0xF, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11,
                SS_ETCHEDFRAME = 0x12, SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100,
                SS_CENTERIMAGE = 0x200;
// The picture of an SS_ICON, SS_BITMAP or SS_ENHMETAFILE static: the handle in (and the
// previous one out); STM_SETIMAGE's wParam is IMAGE_BITMAP, IMAGE_ICON or IMAGE_ENHMETAFILE
// (a metafile is played stretched over the client area). Pictures the control loaded
// itself (its text named a resource of the current module: "#142" or "STARTMARK") are its
// own and go with it; pictures given to it stay the caller's.
constexpr UINT STM_SETICON = 0x0170, STM_GETICON = 0x0171, STM_SETIMAGE = 0x0172,
               STM_GETIMAGE = 0x0173;
constexpr UINT IMAGE_ENHMETAFILE = 3;
