// The rich edit control, read-only as the suite uses it: a text whose characters carry
// formats (face, size, colour, underline), laid out in lines that wrap at the control's
// width where the language allows (between Japanese characters too), with selection,
// positions of characters and characters at points, line scrolling and copying.
//
// Positions count characters (code points of the text); CR LF counts as two. A line ends
// after CR, LF or CR LF, or where it wraps.
#pragma once

#include "platform/controls/edit.h"
#include "platform/gdi/types.h"
#include "platform/ui/types.h"

constexpr const char* RICHEDIT_CLASS = "RichEdit20A";
// Shows the selection also while the control has no focus.
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr const char* RICHEDIT_CLASSA = RICHEDIT_CLASS;

constexpr UINT EM_EXGETSEL = 0x0400 + 52, EM_EXLINEFROMCHAR = 0x0400 + 54,
               EM_EXSETSEL = 0x0400 + 55, EM_GETCHARFORMAT = 0x0400 + 58,
               EM_HIDESELECTION = 0x0400 + 63, EM_SETCHARFORMAT = 0x0400 + 68,
               EM_SETOPTIONS = 0x0400 + 77, EM_GETOPTIONS = 0x0400 + 78,
               EM_GETSELTEXT = 0x0400 + 62;

struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};

constexpr DWORD CFM_BOLD = 0x00000001, CFM_ITALIC = 0x00000002, CFM_UNDERLINE = 0x00000004,
                CFM_STRIKEOUT = 0x00000008, CFM_SIZE = 0x80000000, CFM_COLOR = 0x40000000,
                CFM_FACE = 0x20000000, CFM_OFFSET = 0x10000000, CFM_CHARSET = 0x08000000;
constexpr DWORD CFE_BOLD = 0x0001, CFE_ITALIC = 0x0002, CFE_UNDERLINE = 0x0004,
                CFE_STRIKEOUT = 0x0008, CFE_AUTOCOLOR = 0x40000000;
// EM_SETCHARFORMAT / EM_GETCHARFORMAT: the default format, the selection's, every character's.
constexpr WPARAM SCF_DEFAULT = 0x0000, SCF_SELECTION = 0x0001, SCF_ALL = 0x0004;

struct CHARFORMAT {
  UINT cbSize = sizeof(CHARFORMAT);
  DWORD dwMask = 0;
  DWORD dwEffects = 0;
  LONG yHeight = 0;  // twips
  LONG yOffset = 0;
  COLORREF crTextColor = 0;
  BYTE bCharSet = 0;
  BYTE bPitchAndFamily = 0;
  char szFaceName[32] = {};
};
using CHARFORMATA = CHARFORMAT;

constexpr LPARAM ECO_AUTOWORDSELECTION = 0x00000001, ECO_AUTOVSCROLL = 0x00000040,
                 ECO_AUTOHSCROLL = 0x00000080, ECO_NOHIDESEL = 0x00000100,
                 ECO_READONLY = 0x00000800, ECO_WANTRETURN = 0x00001000, ECO_SAVESEL = 0x00008000,
                 ECO_SELECTIONBAR = 0x01000000;
constexpr WPARAM ECOOP_SET = 1, ECOOP_OR = 2, ECOOP_AND = 3, ECOOP_XOR = 4;
