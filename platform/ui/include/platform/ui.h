// Windows and messages: 32-bit window handles that are valid across the processes of
// one ZENTARO_HOME, window classes with window procedures, a message queue per thread,
// posting and sending within a process and to other processes (each process that owns
// windows serves them on a Unix-domain socket under $ZENTARO_HOME/run/ui), timers on
// the platform clock, registered message names shared by every process.
//
// Pointers never cross processes: a message sent or posted to another process carries
// wParam and lParam as integers; WM_COPYDATA and WM_DEVICECHANGE copy their block.
//
// The calls are declared by concern in platform/ui/: types, message numbers, windows,
// queues and loops, input, test hooks. This header brings in all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/queues.h"
#include "platform/ui/scroll.h"
#include "platform/ui/test_hooks.h"
#include "platform/ui/types.h"
#include "platform/ui/windows.h"
