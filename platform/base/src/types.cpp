/*
 * Keeps one last-error value per thread; reading it does not reset it.
 */
#include "platform/types.h"

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }
