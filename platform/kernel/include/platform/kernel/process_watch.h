// Processes this one did not start: a handle to wait for the end of one (a server, a
// peer) by its id.
#pragma once

#include "platform/kernel/handles.h"

// A handle that is signalled once process `pid` has ended, for WaitForSingleObject and
// WaitForMultipleObjects; close it with CloseHandle. nullptr with ERROR_INVALID_PARAMETER
// when no such process runs. `access` and `inherit` are accepted and not used.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid);
