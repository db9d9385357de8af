// The kernel layer in one include: handles and waits, shared kernel objects, threads,
// processes, global memory, dynamic libraries, power events, serial ports, the timer queue.
#pragma once

#include "platform/kernel/global_memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/library.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/power.h"
#include "platform/kernel/process.h"
#include "platform/kernel/process_watch.h"
#include "platform/kernel/serial.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timer_queue.h"
