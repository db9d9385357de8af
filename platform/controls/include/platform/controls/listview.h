// The list view, its header control and image lists: class names, styles, messages,
// notifications, structures and the ListView_* / ImageList_* calls. Loading the controls
// library registers the two classes.
#pragma once

#include "platform/controls/common_controls.h"
#include "platform/gdi.h"
#include "platform/ui.h"

// ---- Image lists ----------------------------------------------------------------------
struct ImageListData;
using HIMAGELIST = ImageListData*;

// ILC_COLOR is zero, so it can be or-ed into the flags without effect but cannot be tested with an
// and. ILC_MASK is a separate bit and combines with one colour depth, as in ILC_COLOR32 | ILC_MASK
// = 0x0021.
constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLORDDB = 0x00FE, ILC_COLOR4 = 0x0004,
               ILC_COLOR8 = 0x0008, ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018,
               ILC_COLOR32 = 0x0020;
// ILD_BLEND50 (= ILD_SELECTED) blends the picture half and half with the foreground colour
// (the highlight colour by default); ILD_BLEND25 (= ILD_FOCUS) a quarter.
constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_BLEND25 = 0x0002,
               ILD_FOCUS = 0x0002, ILD_BLEND50 = 0x0004, ILD_SELECTED = 0x0004, ILD_BLEND = 0x0004,
               ILD_MASK = 0x0010, ILD_IMAGE = 0x0020, ILD_OVERLAYMASK = 0x0F00;
// Both have a non-zero top byte, while a COLORREF made from red, green and blue is 0x00BBGGRR, so
// neither can be mistaken for a real colour.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;
// Puts the overlay number into bits 8 to 11, the bits of ILD_OVERLAYMASK: 1 gives 0x0100 and 15
// gives 0x0F00. 16 would give 0x1000, outside the mask, so the range is not checked here and the
// caller must keep to it.
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }

struct IMAGEINFO {
  HBITMAP hbmImage = nullptr;
  HBITMAP hbmMask = nullptr;
  int Unused1 = 0, Unused2 = 0;
  RECT rcImage;
};

// The handle points to a type this header leaves incomplete, so callers can pass it around but not
// look inside. Release it with ImageList_Destroy, not with delete.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
// Adds the images of a strip (as many as its width holds); `mask` (monochrome, white where
// transparent) may be null. Answers the first new index, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// Adds a strip whose pixels of colour `mask` are transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask);
// Replaces image `i` with the icon, or adds it at the end when `i` is -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
// The -1 asks for an append, so the answer is the new image's index and no existing index moves.
inline int ImageList_AddIcon(HIMAGELIST himl, HICON icon) {
  return ImageList_ReplaceIcon(himl, -1, icon);
}
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// Removes image `i`; -1 removes them all.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Relies on -1 being the "all images" index of ImageList_Remove; the list itself stays alive and
// can be filled again.
inline BOOL ImageList_RemoveAll(HIMAGELIST himl) { return ImageList_Remove(himl, -1); }
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Image `i`'s place (rcImage); the list keeps its pictures, so the bitmaps are null.
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
// The colour the transparent pixels take with ILD_NORMAL (CLR_NONE: left as they are).
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Makes image `image` overlay number `overlay` (1..15), drawn over another with
// INDEXTOOVERLAYMASK(overlay) in the style.
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style);
// As ImageList_Draw, within cx by cy (0: the image's size), with the background `bk` for
// ILD_NORMAL (CLR_DEFAULT: the list's) and the blend colour `fg` (CLR_DEFAULT: the
// highlight colour; CLR_NONE: no blend).
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int cx, int cy, COLORREF bk,
                      COLORREF fg, UINT style);
// A strip bitmap resource of `module`, cut into images `cx` wide, `mask` its transparent
// colour (CLR_NONE: none).
HIMAGELIST ImageList_LoadBitmap(const char* module, const char* name, int cx, int grow,
                                COLORREF mask);

namespace platform::controls {
// The pixels of image `i` as they are kept (alpha 0 where transparent); false without it.
bool image_list_picture(HIMAGELIST himl, int i, platform::gdi::Surface& out);
}  // namespace platform::controls

// ---- Header control -------------------------------------------------------------------
constexpr const char* WC_HEADER = "SysHeader32";
// HDS_HORZ is zero, the default, so it cannot be tested for. The others are independent bits.
constexpr DWORD HDS_HORZ = 0x0000, HDS_BUTTONS = 0x0002, HDS_HIDDEN = 0x0008, HDS_FULLDRAG = 0x0080;
constexpr UINT HDM_FIRST = 0x1200;
// The numbers are the interface between sender and control. Give a new message an unused offset
// rather than renumbering these.
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0, HDM_INSERTITEM = HDM_FIRST + 1,
               HDM_DELETEITEM = HDM_FIRST + 2, HDM_GETITEM = HDM_FIRST + 3,
               HDM_SETITEM = HDM_FIRST + 4, HDM_LAYOUT = HDM_FIRST + 5, HDM_HITTEST = HDM_FIRST + 6,
               HDM_GETITEMRECT = HDM_FIRST + 7;
// HDI_WIDTH and HDI_HEIGHT are the same bit because both stand for the one field cxy.
constexpr UINT HDI_WIDTH = 0x0001, HDI_HEIGHT = 0x0001, HDI_TEXT = 0x0002, HDI_FORMAT = 0x0004,
               HDI_LPARAM = 0x0008;
// The alignment is a two-bit value, not a set of flags: compare fmt & HDF_JUSTIFYMASK with
// HDF_LEFT, HDF_RIGHT or HDF_CENTER. HDF_STRING lies outside that mask, so 0x4001 is a
// right-aligned text.
constexpr int HDF_LEFT = 0x0000, HDF_RIGHT = 0x0001, HDF_CENTER = 0x0002, HDF_JUSTIFYMASK = 0x0003,
              HDF_STRING = 0x4000;
// One structure serves both setting and reading an item. The HDI_ bits in mask say which fields
// count, so a field filled without its bit is not taken as given. hbm, iImage and iOrder have no
// HDI_ bit in this header.
struct HDITEM {
  UINT mask = 0;
  int cxy = 0;
  char* pszText = nullptr;
  HBITMAP hbm = nullptr;
  // Size of the caller's pszText buffer when a text is read; a text being set ends at its NUL
  // instead.
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
  int iImage = 0;
  int iOrder = 0;
};
// Argument of HDM_LAYOUT. The sender owns both targets and must set both pointers first: prc holds
// the area to share out, and pwpos receives the place the header should take in it.
struct HDLAYOUT {
  RECT* prc = nullptr;
  WINDOWPOS* pwpos = nullptr;
};
constexpr UINT HHT_NOWHERE = 0x0001, HHT_ONHEADER = 0x0002, HHT_ONDIVIDER = 0x0004,
               HHT_ABOVE = 0x0100, HHT_BELOW = 0x0200, HHT_TORIGHT = 0x0400, HHT_TOLEFT = 0x0800;
// The sender fills pt in the header's client coordinates; the hit test answers in flags and iItem.
// The -1 keeps "no item" apart from item 0.
struct HDHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
};
// Unsigned subtraction from zero wraps by definition, which gives the negative codes of WM_NOTIFY
// as UINT: HDN_ITEMCLICK is 4294966994, or -302 when read as a signed int. Compare codes as UINT
// to avoid mixing signs.
constexpr UINT HDN_FIRST = 0u - 300u;
// HDN_ITEMCHANGING and HDN_BEGINTRACK are refused by a non-zero answer.
constexpr UINT HDN_ITEMCHANGING = HDN_FIRST - 0, HDN_ITEMCHANGED = HDN_FIRST - 1,
               HDN_ITEMCLICK = HDN_FIRST - 2, HDN_ITEMDBLCLICK = HDN_FIRST - 3,
               HDN_DIVIDERDBLCLICK = HDN_FIRST - 5, HDN_BEGINTRACK = HDN_FIRST - 6,
               HDN_ENDTRACK = HDN_FIRST - 7, HDN_TRACK = HDN_FIRST - 8;
// hdr must stay the first member: a WM_NOTIFY handler reads lParam as an NMHDR to learn the code
// and casts to this type afterwards. pitem may be null, so check it before reading a width or text
// through it.
struct NMHEADER {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;
  HDITEM* pitem = nullptr;
};

// ---- List view ------------------------------------------------------------------------
constexpr const char* WC_LISTVIEW = "SysListView32";
// The low two bits hold one view number, not flags. LVS_LIST (3) contains the bit of LVS_REPORT
// (1), so test (style & LVS_TYPEMASK) == LVS_REPORT; a bare style & LVS_REPORT is also true for a
// list.
constexpr DWORD LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003,
                LVS_TYPEMASK = 0x0003, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008,
                LVS_SORTASCENDING = 0x0010, LVS_SORTDESCENDING = 0x0020,
                LVS_SHAREIMAGELISTS = 0x0040, LVS_NOLABELWRAP = 0x0080, LVS_AUTOARRANGE = 0x0100,
                LVS_EDITLABELS = 0x0200, LVS_OWNERDRAWFIXED = 0x0400, LVS_NOSCROLL = 0x2000,
                LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000;
// These are numbered apart from the WS_EX_ window styles and overlap them in value. They go
// through LVM_SETEXTENDEDLISTVIEWSTYLE, not through the extended style argument of CreateWindowEx.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001, LVS_EX_SUBITEMIMAGES = 0x0002,
                LVS_EX_CHECKBOXES = 0x0004, LVS_EX_HEADERDRAGDROP = 0x0010,
                LVS_EX_FULLROWSELECT = 0x0020;

// List view messages run from 0x1000 to 0x1043 here, clear of the header's range at 0x1200 and the
// tab control's at 0x1300.
constexpr UINT LVM_FIRST = 0x1000;
// The offsets have gaps, such as 15 and 22, and the values are fixed; do not close the gaps when
// adding a message.
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1,
               LVM_GETIMAGELIST = LVM_FIRST + 2, LVM_SETIMAGELIST = LVM_FIRST + 3,
               LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_GETITEM = LVM_FIRST + 5,
               LVM_SETITEM = LVM_FIRST + 6, LVM_INSERTITEM = LVM_FIRST + 7,
               LVM_DELETEITEM = LVM_FIRST + 8, LVM_DELETEALLITEMS = LVM_FIRST + 9,
               LVM_GETCALLBACKMASK = LVM_FIRST + 10, LVM_SETCALLBACKMASK = LVM_FIRST + 11,
               LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_FINDITEM = LVM_FIRST + 13,
               LVM_GETITEMRECT = LVM_FIRST + 14, LVM_GETITEMPOSITION = LVM_FIRST + 16,
               LVM_GETSTRINGWIDTH = LVM_FIRST + 17, LVM_HITTEST = LVM_FIRST + 18,
               LVM_ENSUREVISIBLE = LVM_FIRST + 19, LVM_SCROLL = LVM_FIRST + 20,
               LVM_REDRAWITEMS = LVM_FIRST + 21, LVM_EDITLABEL = LVM_FIRST + 23,
               LVM_GETEDITCONTROL = LVM_FIRST + 24, LVM_GETCOLUMN = LVM_FIRST + 25,
               LVM_SETCOLUMN = LVM_FIRST + 26, LVM_INSERTCOLUMN = LVM_FIRST + 27,
               LVM_DELETECOLUMN = LVM_FIRST + 28, LVM_GETCOLUMNWIDTH = LVM_FIRST + 29,
               LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_GETHEADER = LVM_FIRST + 31,
               LVM_GETVIEWRECT = LVM_FIRST + 34, LVM_GETTEXTCOLOR = LVM_FIRST + 35,
               LVM_SETTEXTCOLOR = LVM_FIRST + 36, LVM_GETTEXTBKCOLOR = LVM_FIRST + 37,
               LVM_SETTEXTBKCOLOR = LVM_FIRST + 38, LVM_GETTOPINDEX = LVM_FIRST + 39,
               LVM_GETCOUNTPERPAGE = LVM_FIRST + 40, LVM_GETORIGIN = LVM_FIRST + 41,
               LVM_UPDATE = LVM_FIRST + 42, LVM_SETITEMSTATE = LVM_FIRST + 43,
               LVM_GETITEMSTATE = LVM_FIRST + 44, LVM_GETITEMTEXT = LVM_FIRST + 45,
               LVM_SETITEMTEXT = LVM_FIRST + 46, LVM_SETITEMCOUNT = LVM_FIRST + 47,
               LVM_SORTITEMS = LVM_FIRST + 48, LVM_GETSELECTEDCOUNT = LVM_FIRST + 50,
               LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54,
               LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55, LVM_GETSUBITEMRECT = LVM_FIRST + 56,
               LVM_SUBITEMHITTEST = LVM_FIRST + 57, LVM_GETSELECTIONMARK = LVM_FIRST + 66,
               LVM_SETSELECTIONMARK = LVM_FIRST + 67;

// Bits for LVITEM's mask. They are not interchangeable with the column bits: LVIF_TEXT is 0x0001,
// which in an LVCOLUMN mask means LVCF_FMT.
constexpr UINT LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008,
               LVIF_INDENT = 0x0010, LVIF_DI_SETITEM = 0x1000;
// One state word holds flags in the low bits, an overlay number in bits 8 to 11 and a state image
// number in bits 12 to 15. 0x2103 is state image 2, overlay 1, selected and focused. The overlay
// bits sit where ILD_OVERLAYMASK has them, so they can be or-ed into a draw style unshifted.
constexpr UINT LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002, LVIS_CUT = 0x0004,
               LVIS_DROPHILITED = 0x0008, LVIS_OVERLAYMASK = 0x0F00, LVIS_STATEIMAGEMASK = 0xF000;
// 2 gives 0x2000 and 15 gives 0xF000, the top of LVIS_STATEIMAGEMASK; 16 would fall outside it.
// Pass LVIS_STATEIMAGEMASK as the state mask when setting one, or the old number's bits could
// remain mixed with the new.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// Both are negative, so they cannot collide with an image index, which starts at 0.
constexpr int I_IMAGECALLBACK = -1, I_IMAGENONE = -2;
// An item whose text is LPSTR_TEXTCALLBACK (or image I_IMAGECALLBACK) is asked of the parent
// with LVN_GETDISPINFO each time it is needed.

struct LVITEM {
  // LVIF_ bits naming the fields that count. It starts at zero, so a caller that fills fields for
  // an insert or a set must also name them here.
  UINT mask = 0;
  int iItem = 0;
  // 0 is the item itself, shown in the first column; 1 and up are the texts of the further
  // columns.
  int iSubItem = 0;
  UINT state = 0;
  // Which bits of state are meant. Bits outside it are left as they are, so a state of 0 with a
  // mask of LVIS_SELECTED deselects the item and leaves its focus alone.
  UINT stateMask = 0;
  char* pszText = nullptr;
  // Room in pszText, with the NUL, when a text is read. It starts at 0, so a reader must set it
  // together with the buffer.
  int cchTextMax = 0;
  // The default 0 is a real image index, so it is LVIF_IMAGE in mask that tells a chosen image
  // from an untouched field.
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};

// Bits for LVCOLUMN's mask, numbered differently from the LVIF_ and HDI_ bits: text is 0x0004
// here, 0x0001 for an item and 0x0002 for a header item.
constexpr UINT LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002,
              LVCFMT_JUSTIFYMASK = 0x0003;
// LVM_SETCOLUMNWIDTH: the widest item's text, or also the header's (the last column: the
// rest of the client area).
constexpr int LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;
// Used both to set and to read a column, with the LVCF_ bits in mask choosing the fields. iImage
// and iOrder have no LVCF_ bit in this header.
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
};

// These are slot numbers, not flags: a list view takes one image list for each, so setting several
// needs several calls.
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
// The state filters have the values of the matching LVIS_ bits, while LVNI_ABOVE and LVNI_BELOW
// choose a direction. LVNI_ALL is zero: no state is asked for.
constexpr UINT LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002, LVNI_CUT = 0x0004,
               LVNI_DROPHILITED = 0x0008, LVNI_ABOVE = 0x0100, LVNI_BELOW = 0x0200;
// These codes travel inside the RECT that receives the answer, in its left member; see
// ListView_GetItemRect.
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;

// LVHT_NOWHERE: inside the client area but on no item (the empty area below the last row).
constexpr UINT LVHT_NOWHERE = 0x0001, LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004,
               LVHT_ONITEMSTATEICON = 0x0008, LVHT_ONITEM = 0x000E, LVHT_ABOVE = 0x0008,
               LVHT_BELOW = 0x0010, LVHT_TORIGHT = 0x0020, LVHT_TOLEFT = 0x0040;
// The caller sets pt in client coordinates and the control fills the rest. Decide by iItem rather
// than flags alone: 0x0008 is both LVHT_ONITEMSTATEICON and LVHT_ABOVE.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

// These choose what is compared: the item's lParam, or its text with psz, whole or as a beginning
// with LVFI_PARTIAL. LVFI_WRAP lets the search go on from the top.
constexpr UINT LVFI_PARAM = 0x0001, LVFI_STRING = 0x0002, LVFI_PARTIAL = 0x0008, LVFI_WRAP = 0x0020;
// Argument of LVM_FINDITEM, which has no ListView_ call below, so it is sent directly. flags
// decides whether psz or lParam is read.
struct LVFINDINFO {
  UINT flags = 0;
  const char* psz = nullptr;
  LPARAM lParam = 0;
  POINT pt;
  UINT vkDirection = 0;
};

// The comparer of LVM_SORTITEMS: the two items' data and the caller's value; negative when
// the first comes first.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

// Wraps below zero as HDN_FIRST does: LVN_COLUMNCLICK is -108 as a signed int. The base differs
// from those of the header, tab and tooltip codes, so one handler can tell them apart by code.
constexpr UINT LVN_FIRST = 0u - 100u;
// LVN_ITEMCHANGING and LVN_BEGINLABELEDIT are refused by a non-zero answer; LVN_ENDLABELEDIT
// keeps the text when the answer is non-zero (pszText is null when the edit was cancelled).
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1,
               LVN_INSERTITEM = LVN_FIRST - 2, LVN_DELETEITEM = LVN_FIRST - 3,
               LVN_DELETEALLITEMS = LVN_FIRST - 4, LVN_BEGINLABELEDIT = LVN_FIRST - 5,
               LVN_ENDLABELEDIT = LVN_FIRST - 6, LVN_COLUMNCLICK = LVN_FIRST - 8,
               LVN_BEGINDRAG = LVN_FIRST - 9, LVN_BEGINRDRAG = LVN_FIRST - 11,
               LVN_GETDISPINFO = LVN_FIRST - 50, LVN_SETDISPINFO = LVN_FIRST - 51,
               LVN_KEYDOWN = LVN_FIRST - 55;

// hdr comes first so that the structure can be reached from the NMHDR pointer. To catch an item
// becoming selected, test that uNewState has LVIS_SELECTED and uOldState does not; the new state
// alone is also set when another bit, such as the focus, changed.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
};
using NM_LISTVIEW = NMLISTVIEW;
// NM_CLICK, NM_DBLCLK, NM_RCLICK from a list view: the item and sub-item under the point.
struct NMITEMACTIVATE {
  // The fields up to lParam repeat NMLISTVIEW in type and order, with uKeyFlags added at the end.
  // Keep the two in step, since handlers commonly read a click through either type.
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
// For LVN_GETDISPINFO, item.mask says what is wanted and iItem and iSubItem for which cell; the
// parent writes the answer into the same item. Label editing notifications carry their text in it
// too.
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
using LV_DISPINFO = NMLVDISPINFO;
// wVKey is a virtual key code, not a character, so compare it with the VK_ constants.
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
using LV_KEYDOWN = NMLVKEYDOWN;

// WM_DRAWITEM's CtlType for owner-drawn (LVS_OWNERDRAWFIXED) list view rows and headers.
constexpr UINT ODT_HEADER = 100, ODT_LISTVIEW = 102;

// ---- The ListView_* calls -------------------------------------------------------------
namespace platform::controls::lv {
// Turns a typed pointer, const or not, into a message argument. The type is lost on the way, so
// nothing checks that the structure fits the message; the typed parameters of the calls below do
// that.
template <typename T>
inline LPARAM lp(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
}  // namespace platform::controls::lv

// Like the calls after it, this goes through SendMessage, which returns after the control has
// handled the message. That is why the calls below may pass pointers to local structures.
inline int ListView_GetItemCount(HWND h) {
  return static_cast<int>(SendMessage(h, LVM_GETITEMCOUNT, 0, 0));
}
// Set mask, iItem and iSubItem before the call, and for a text also pszText and cchTextMax; the
// answer comes back in the same structure.
inline BOOL ListView_GetItem(HWND h, LVITEM* it) {
  return static_cast<BOOL>(SendMessage(h, LVM_GETITEM, 0, platform::controls::lv::lp(it)));
}
inline BOOL ListView_SetItem(HWND h, const LVITEM* it) {
  return static_cast<BOOL>(SendMessage(h, LVM_SETITEM, 0, platform::controls::lv::lp(it)));
}
// Use the answered index for what follows, not it->iItem: a sorting style can place the item
// elsewhere. It is -1 on failure, so check it before setting sub-item texts.
inline int ListView_InsertItem(HWND h, const LVITEM* it) {
  return static_cast<int>(SendMessage(h, LVM_INSERTITEM, 0, platform::controls::lv::lp(it)));
}
// Later items move up by one, so delete several from the highest index down: removing 2 and then 5
// would take away what was item 6.
inline BOOL ListView_DeleteItem(HWND h, int i) {
  return static_cast<BOOL>(SendMessage(h, LVM_DELETEITEM, static_cast<WPARAM>(i), 0));
}
inline BOOL ListView_DeleteAllItems(HWND h) {
  return static_cast<BOOL>(SendMessage(h, LVM_DELETEALLITEMS, 0, 0));
}
// The search begins after start, so -1 includes item 0. Feed each answer back as the next start to
// walk the selected items, until -1 says there are no more.
inline int ListView_GetNextItem(HWND h, int start, UINT flags) {
  return static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}
// The code goes in through r->left, which the answer then overwrites, so it must be written again
// for each call, as happens here. A null r skips the store and is passed on.
inline BOOL ListView_GetItemRect(HWND h, int i, RECT* r, int code) {
  if (r) r->left = code;
  return static_cast<BOOL>(
      SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), platform::controls::lv::lp(r)));
}
// Two inputs share the rectangle: the sub-item in top and the LVIR_ code in left. Note the
// argument order, code before r, the reverse of ListView_GetItemRect; the types differ, so a swap
// does not compile.
inline BOOL ListView_GetSubItemRect(HWND h, int i, int sub, int code, RECT* r) {
  if (r) r->top = sub, r->left = code;
  return static_cast<BOOL>(
      SendMessage(h, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), platform::controls::lv::lp(r)));
}
inline int ListView_HitTest(HWND h, LVHITTESTINFO* info) {
  return static_cast<int>(SendMessage(h, LVM_HITTEST, 0, platform::controls::lv::lp(info)));
}
// Unlike ListView_HitTest, this is the call to use when the column matters: it also fills
// info->iSubItem.
inline int ListView_SubItemHitTest(HWND h, LVHITTESTINFO* info) {
  return static_cast<int>(SendMessage(h, LVM_SUBITEMHITTEST, 0, platform::controls::lv::lp(info)));
}
// With partial_ok non-zero an item that is partly in view counts as visible and need not be
// scrolled; with FALSE it must be in view whole.
inline BOOL ListView_EnsureVisible(HWND h, int i, BOOL partial_ok) {
  return static_cast<BOOL>(SendMessage(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), partial_ok));
}
// A negative dx becomes a large unsigned WPARAM and returns to its value when the control narrows
// it to int, so scrolling back works.
inline BOOL ListView_Scroll(HWND h, int dx, int dy) {
  return static_cast<BOOL>(SendMessage(h, LVM_SCROLL, static_cast<WPARAM>(dx), dy));
}
// Null when editing did not start, for instance because the parent refused LVN_BEGINLABELEDIT. The
// edit window belongs to the list view and goes away when editing ends, so do not keep the handle.
inline HWND ListView_EditLabel(HWND h, int i) {
  return reinterpret_cast<HWND>(SendMessage(h, LVM_EDITLABEL, static_cast<WPARAM>(i), 0));
}
inline HWND ListView_GetEditControl(HWND h) {
  return reinterpret_cast<HWND>(SendMessage(h, LVM_GETEDITCONTROL, 0, 0));
}
// The answer is a window of its own, which takes the HDM_ messages; the list view still owns it.
inline HWND ListView_GetHeader(HWND h) {
  return reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
}
inline int ListView_InsertColumn(HWND h, int i, const LVCOLUMN* c) {
  return static_cast<int>(
      SendMessage(h, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), platform::controls::lv::lp(c)));
}
inline BOOL ListView_DeleteColumn(HWND h, int i) {
  return static_cast<BOOL>(SendMessage(h, LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0));
}
inline BOOL ListView_GetColumn(HWND h, int i, LVCOLUMN* c) {
  return static_cast<BOOL>(
      SendMessage(h, LVM_GETCOLUMN, static_cast<WPARAM>(i), platform::controls::lv::lp(c)));
}
inline BOOL ListView_SetColumn(HWND h, int i, const LVCOLUMN* c) {
  return static_cast<BOOL>(
      SendMessage(h, LVM_SETCOLUMN, static_cast<WPARAM>(i), platform::controls::lv::lp(c)));
}
inline int ListView_GetColumnWidth(HWND h, int i) {
  return static_cast<int>(SendMessage(h, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
}
// The width travels in the low word: 120 is 0x0078 and LVSCW_AUTOSIZE (-1) is 0xFFFF. The control
// must read that word as signed to recognise the two automatic widths, and a width must fit in 16
// bits.
inline BOOL ListView_SetColumnWidth(HWND h, int i, int cx) {
  return static_cast<BOOL>(
      SendMessage(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(cx, 0)));
}
inline int ListView_GetStringWidth(HWND h, const char* s) {
  return static_cast<int>(SendMessage(h, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(s)));
}
// Answers the list that was in the slot before, null if none, so that the caller can still dispose
// of it.
inline HIMAGELIST ListView_SetImageList(HWND h, HIMAGELIST himl, int which) {
  return reinterpret_cast<HIMAGELIST>(
      SendMessage(h, LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(himl)));
}
inline HIMAGELIST ListView_GetImageList(HWND h, int which) {
  return reinterpret_cast<HIMAGELIST>(
      SendMessage(h, LVM_GETIMAGELIST, static_cast<WPARAM>(which), 0));
}
// it.mask stays empty because the message itself says that the state is meant; state and stateMask
// carry the change, and the item index goes in wParam.
inline void ListView_SetItemState(HWND h, int i, UINT state, UINT mask) {
  LVITEM it;
  it.state = state;
  it.stateMask = mask;
  SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(i), platform::controls::lv::lp(&it));
}
inline UINT ListView_GetItemState(HWND h, int i, UINT mask) {
  return static_cast<UINT>(SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), mask));
}
// size counts the NUL. No length is answered, so give text a defined content beforehand if a
// failed call must be noticed.
inline void ListView_GetItemText(HWND h, int i, int sub, char* text, int size) {
  LVITEM it;
  it.iSubItem = sub;
  it.pszText = text;
  it.cchTextMax = size;
  SendMessage(h, LVM_GETITEMTEXT, static_cast<WPARAM>(i), platform::controls::lv::lp(&it));
}
// The cast is needed because LVITEM also serves for reading and so has a writable pointer.
// LPSTR_TEXTCALLBACK may be passed in place of a text.
inline void ListView_SetItemText(HWND h, int i, int sub, const char* text) {
  LVITEM it;
  it.iSubItem = sub;
  it.pszText = const_cast<char*>(text);
  SendMessage(h, LVM_SETITEMTEXT, static_cast<WPARAM>(i), platform::controls::lv::lp(&it));
}
// The value goes in wParam and the comparer in lParam. The comparer gets the items' lParam data,
// not their indexes, so items need distinct data from LVIF_PARAM first. Indexes kept from before
// the sort may then name other items.
inline BOOL ListView_SortItems(HWND h, PFNLVCOMPARE compare, LPARAM value) {
  return static_cast<BOOL>(
      SendMessage(h, LVM_SORTITEMS, static_cast<WPARAM>(value), reinterpret_cast<LPARAM>(compare)));
}
inline UINT ListView_GetSelectedCount(HWND h) {
  return static_cast<UINT>(SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0));
}
// The mark is the item a range selection starts from, -1 when there is none; it is separate from
// the focus and from the selected state.
inline int ListView_GetSelectionMark(HWND h) {
  return static_cast<int>(SendMessage(h, LVM_GETSELECTIONMARK, 0, 0));
}
inline int ListView_SetSelectionMark(HWND h, int i) {
  return static_cast<int>(SendMessage(h, LVM_SETSELECTIONMARK, 0, i));
}
inline int ListView_GetTopIndex(HWND h) {
  return static_cast<int>(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
}
// Together with ListView_GetTopIndex this gives the rows in view: top 40 with 20 per page is rows
// 40 to 59, though a short list may end sooner.
inline int ListView_GetCountPerPage(HWND h) {
  return static_cast<int>(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
}
// The zero mask means that the whole set is replaced: with 0x0021 in force, passing 0x0020 turns
// the grid lines off. The answer is the previous set.
inline DWORD ListView_SetExtendedListViewStyle(HWND h, DWORD style) {
  return static_cast<DWORD>(
      SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}
// Changes just the styles in mask: mask 0x0001 with style 0x0001 adds grid lines, with style 0
// removes them, and full row selection stays as it was.
inline DWORD ListView_SetExtendedListViewStyleEx(HWND h, DWORD mask, DWORD style) {
  return static_cast<DWORD>(
      SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, static_cast<LPARAM>(style)));
}
inline DWORD ListView_GetExtendedListViewStyle(HWND h) {
  return static_cast<DWORD>(SendMessage(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}
// CLR_NONE widens to a positive number where LPARAM is 64 bits, so the receiver must narrow it to
// COLORREF before comparing.
inline BOOL ListView_SetBkColor(HWND h, COLORREF c) {
  return static_cast<BOOL>(SendMessage(h, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c)));
}
inline BOOL ListView_SetTextColor(HWND h, COLORREF c) {
  return static_cast<BOOL>(SendMessage(h, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)));
}
// Sets the colour behind the texts, apart from that of the control's empty area, so a new
// background usually needs both calls.
inline BOOL ListView_SetTextBkColor(HWND h, COLORREF c) {
  return static_cast<BOOL>(SendMessage(h, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c)));
}
// Both ends are included, so one row is redrawn with first equal to last. The rows are marked for
// painting; UpdateWindow makes it happen at once.
inline BOOL ListView_RedrawItems(HWND h, int first, int last) {
  return static_cast<BOOL>(SendMessage(h, LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
}
