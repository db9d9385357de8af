// The class library's message boxes and string formatting: the caption is the program's
// title; by id, the text comes from the current module's string table.
#pragma once

#include "platform/controls/message_box.h"
#include "platform/cstring.h"

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = UINT(-1));
// "%1" in string `id` replaced by `s1`.
void AfxFormatString1(CString& out, UINT id, const char* s1);
