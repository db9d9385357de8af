// The kernel layer in one include: handles and waits, processes, dynamic libraries.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/kernel/library.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
