// The edit control ("Edit"): text typed at the caret, selection, limit, read-only.
#pragma once

#include "platform/ui.h"

// Edits. Lengths and limits are bytes of the multibyte (CP932) form, as the programs
// count them; selection positions are bytes of the UTF-8 text.
constexpr DWORD ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8, ES_PASSWORD = 0x20,
                ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800,
                ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
               EM_GETLINECOUNT = 0x00BA, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5,
               EM_SETLIMITTEXT = 0x00C5, EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5,
               EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_EMPTYUNDOBUFFER = 0x00CD, WM_UNDO = 0x0304;
// Lines and the view. The edit's EM_POSFROMCHAR answers MAKELONG(x, y) of the character
// (wParam); EM_CHARFROMPOS takes MAKELPARAM(x, y) and answers MAKELONG(character, line).
constexpr UINT EM_SCROLLCARET = 0x00B7, EM_LINESCROLL = 0x00B6, EM_LINEINDEX = 0x00BB,
               EM_LINELENGTH = 0x00C1, EM_LINEFROMCHAR = 0x00C9, EM_GETFIRSTVISIBLELINE = 0x00CE,
               EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;
constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
               EN_MAXTEXT = 0x0501;
