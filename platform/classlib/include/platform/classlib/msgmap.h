// Message maps: a class lists the messages, commands and notifications it handles in a
// table between BEGIN_MESSAGE_MAP(itself, base) and END_MESSAGE_MAP(), after saying
// DECLARE_MESSAGE_MAP() in its body. A message not in a class's table is looked up in its
// base's. Handlers are named as members (&CMyDlg::OnOK) and keep their typed signatures.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Builds one static table per class, pairing a message, code and id range with a small function
// that unpacks an AFX_MSGCALL into a handler's typed arguments. BEGIN_MESSAGE_MAP opens the
// function holding the table, the ON_ macros add rows, and END_MESSAGE_MAP closes it and links the
// base class's map. Lookup starts from the virtual GetMessageMap, so it begins at the object's
// most derived table. The matched row's function gets the object and the call; its BOOL tells
// whether routing ends, and an answer travels back in the call's result.
class CCmdTarget;

// What a handler is called with; `result` receives a window message's answer.
struct AFX_MSGCALL {
  // Must hold the actual message number, since the ON_WM_CTLCOLOR row computes the control type
  // from it.
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT nID = 0;           // commands, notifications: the control or command id
  // Entries cast this back without a check, so the pointed-to type must suit the kind of row
  // matched.
  void* extra = nullptr;  // NMHDR* for notifications, CCmdUI* for updates
  // Stays 0 for handlers that answer nothing, such as OnSize or OnTimer.
  LRESULT result = 0;
};
// Answers FALSE only where a handler may decline (ON_COMMAND_EX), so routing goes on.
using AFX_HANDLER = BOOL (*)(CCmdTarget* self, AFX_MSGCALL& call);

// Entry kinds beyond plain message numbers.
constexpr UINT AFX_WM_REFLECT_BASE = 0xBC00;  // a notification handled by the control itself
// RegisterWindowMessage gives out numbers from 0xC000 up at run time, so they cannot be constants
// in the table; the row carries a pointer to the variable instead.
constexpr UINT AFX_WM_REGISTERED = 0xC000;    // the number is read from a variable
// A menu choice arrives with 0 in the high word of wParam, so the same number serves as its code.
constexpr UINT CN_COMMAND = 0;
// Real notification codes in WM_COMMAND are 16 bits wide, so this value cannot collide with one.
constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;

// One row of a table. Id ranges include both ends; a single id is stored in nID and nLastID alike,
// and rows for window messages leave both at 0.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;          // WM_COMMAND, WM_NOTIFY, a window message, a reflected or registered kind
  UINT nCode;             // the notification code (commands and notifications)
  UINT nID;               // the first id
  UINT nLastID;           // the last id of a range
  // Held as an address so that the number is read at lookup, after the program has registered the
  // message; null in other rows.
  const UINT* pnMessage;  // registered messages: where the number is
  // A lambda without captures turned into a plain function pointer; null only in the closing row.
  AFX_HANDLER pfn;
};

// The base is given as a function, not a pointer to its map, so each table is set up when first
// asked for and the order of static initialisation does not matter.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// GetThisMessageMap is static so that a derived class can name its base's map without an object;
// GetMessageMap is virtual so that an object yields its own class's. The macro leaves the access
// at protected, so members declared after it need their own access label.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Leaves a function body and an array initialiser open, so only entry macros may stand before
// END_MESSAGE_MAP. Because the rows are written inside a member function, their lambdas can call
// the class's private and protected handlers. ThisClass is the alias each row casts to.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
// The all-zero row marks the end of the table, which carries no count. The map is static, so the
// returned pointer stays valid after the call.
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, 0, nullptr, nullptr }                                           \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

// The entry's call: `body` sees `self` (the object as ThisClass) and `call`.
#define AFX_MSG_ENTRY(msg, code, id, last, pmsg, body)                            \
  {msg, code, id, last, pmsg, [](CCmdTarget* target, AFX_MSGCALL& call) -> BOOL { \
     [[maybe_unused]] auto* self = static_cast<ThisClass*>(target);               \
     [[maybe_unused]] auto& c = call;                                             \
     body                                                                         \
   }},
// The outer parentheses are needed: a call binds tighter than ->*, so without them the handler
// pointer itself would be called.
#define AFX_MSG_FN(fn) (self->*(fn))

// ---- Commands and control notifications (WM_COMMAND) --------------------------------
#define ON_COMMAND(id, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, AFX_MSG_FN(fn)(); return TRUE;)
// The handler receives the actual id: for the range 100 to 109, choosing 104 calls fn(104).
#define ON_COMMAND_RANGE(id, last, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, last, nullptr, AFX_MSG_FN(fn)(c.nID); return TRUE;)
// The handler's own BOOL is returned, so FALSE lets the search continue, where ON_COMMAND ends it
// in every case.
#define ON_COMMAND_EX(id, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, return AFX_MSG_FN(fn)(c.nID);)
#define ON_COMMAND_EX_RANGE(id, last, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, last, nullptr, return AFX_MSG_FN(fn)(c.nID);)
// The different code keeps this row apart from an ON_COMMAND row with the same id, so both can
// stand in one table.
#define ON_UPDATE_COMMAND_UI(id, fn)                               \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, nullptr, \
                AFX_MSG_FN(fn)(static_cast<CCmdUI*>(c.extra));     \
                return TRUE;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, last, fn)                     \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, last, nullptr, \
                AFX_MSG_FN(fn)(static_cast<CCmdUI*>(c.extra));       \
                return TRUE;)
#define ON_CONTROL(code, id, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, code, id, id, nullptr, AFX_MSG_FN(fn)(); return TRUE;)
// One handler serves several controls and tells them apart by the id it is passed.
#define ON_CONTROL_RANGE(code, id, last, fn) \
  AFX_MSG_ENTRY(WM_COMMAND, code, id, last, nullptr, AFX_MSG_FN(fn)(c.nID); return TRUE;)
// BN_CLICKED is 0, the same as CN_COMMAND, so this builds the same row as ON_COMMAND and a menu
// item with that id reaches the handler too.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// EN_UPDATE comes before the edit control redraws the changed text, EN_CHANGE after.
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
// CBN_SELCHANGE also comes while the user moves through the open list; CBN_SELENDOK comes once the
// choice is accepted.
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)

// ---- Notifications (WM_NOTIFY) --------------------------------------------------------
#define ON_NOTIFY(code, id, fn)                                          \
  AFX_MSG_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id, nullptr,     \
                AFX_MSG_FN(fn)(static_cast<NMHDR*>(c.extra), &c.result); \
                return TRUE;)
// Notification codes count down from zero, so the cast stores NM_CLICK, -2, as 0xFFFFFFFE; a
// negative constant would otherwise be refused in the braces. The handler writes its answer
// through the pointer to the call's result.
#define ON_NOTIFY_RANGE(code, id, last, fn)                                     \
  AFX_MSG_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, last, nullptr,          \
                AFX_MSG_FN(fn)(c.nID, static_cast<NMHDR*>(c.extra), &c.result); \
                return TRUE;)
// Handled by the control that sent them, before its parent sees them.
#define ON_NOTIFY_REFLECT(code, fn)                                                      \
  AFX_MSG_ENTRY(AFX_WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, nullptr, \
                AFX_MSG_FN(fn)(static_cast<NMHDR*>(c.extra), &c.result);                 \
                return TRUE;)
// The sum 0xBC00 + 0x0111 gives 0xBD11, so a reflected command never matches an ordinary
// WM_COMMAND row. The ids are 0 because the control is itself the sender.
#define ON_CONTROL_REFLECT(code, fn)                                                     \
  AFX_MSG_ENTRY(AFX_WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, AFX_MSG_FN(fn)(); \
                return TRUE;)

// ---- Window messages ------------------------------------------------------------------
#define ON_MESSAGE(msg, fn) \
  AFX_MSG_ENTRY(msg, 0, 0, 0, nullptr, c.result = AFX_MSG_FN(fn)(c.wParam, c.lParam); return TRUE;)
// Takes the variable's address, so var must be a UINT variable that lives as long as the table,
// not a constant or expression.
#define ON_REGISTERED_MESSAGE(var, fn)                                                           \
  AFX_MSG_ENTRY(AFX_WM_REGISTERED, 0, 0, 0, &var, c.result = AFX_MSG_FN(fn)(c.wParam, c.lParam); \
                return TRUE;)
// The body must end with its own semicolon, because the return follows it directly. It sets
// c.result only if the message has an answer.
#define AFX_WM(msg, body) AFX_MSG_ENTRY(msg, 0, 0, 0, nullptr, body return TRUE;)
// The casts to short keep negative coordinates: a low word of 0xFFF6 becomes -10, not 65526, as
// happens on a monitor left of the primary one.
#define AFX_PT(l) CPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)))

// The answer matters: -1 from OnCreate makes the window's creation fail.
#define ON_WM_CREATE() \
  AFX_WM(WM_CREATE, c.result = self->OnCreate(reinterpret_cast<CREATESTRUCT*>(c.lParam));)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, self->OnDestroy();)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, self->OnClose();)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, self->OnPaint();)
// A nonzero answer says that the background has been erased.
#define ON_WM_ERASEBKGND() \
  AFX_WM(WM_ERASEBKGND,    \
         c.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(c.wParam));)
#define ON_WM_SIZE()                                                                              \
  AFX_WM(WM_SIZE, self->OnSize(static_cast<UINT>(c.wParam), static_cast<short>(LOWORD(c.lParam)), \
                               static_cast<short>(HIWORD(c.lParam)));)
// The handler changes the drag rectangle in place through the pointer, and the fixed TRUE reports
// the message as processed.
#define ON_WM_SIZING()                                                                   \
  AFX_WM(WM_SIZING,                                                                      \
         self->OnSizing(static_cast<UINT>(c.wParam), reinterpret_cast<RECT*>(c.lParam)); \
         c.result = TRUE;)
#define ON_WM_MOVE()                                                 \
  AFX_WM(WM_MOVE, self->OnMove(static_cast<short>(LOWORD(c.lParam)), \
                               static_cast<short>(HIWORD(c.lParam)));)
#define ON_WM_SHOWWINDOW() \
  AFX_WM(WM_SHOWWINDOW,    \
         self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));)
#define ON_WM_ACTIVATE()                                                                        \
  AFX_WM(WM_ACTIVATE,                                                                           \
         self->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), \
                          HIWORD(c.wParam));)
#define ON_WM_SETFOCUS() \
  AFX_WM(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));)
#define ON_WM_KILLFOCUS() \
  AFX_WM(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));)
// The position is only 16 bits, so ranges above 32767 need the position read from the scroll bar
// itself. It has meaning just for the thumb codes. lParam is zero when the window's own scroll bar
// sends the message.
#define AFX_SCROLL(msg, fn)                                                    \
  AFX_WM(msg, self->fn(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), \
                       reinterpret_cast<CScrollBar*>(                          \
                           CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))));)
#define ON_WM_HSCROLL() AFX_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL(WM_VSCROLL, OnVScroll)
#define AFX_MOUSE(msg, fn) AFX_WM(msg, self->fn(static_cast<UINT>(c.wParam), AFX_PT(c.lParam));)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
// Comes in place of the second button-down message, and only to windows whose class has
// CS_DBLCLKS.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
// Splits lParam into the repeat count and the flags. Bit 30, set when the key was already down,
// therefore shows up as bit 14 of the flags, 0x4000.
#define AFX_KEY(msg, fn) \
  AFX_WM(msg, self->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
#define ON_WM_KEYDOWN() AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY(WM_CHAR, OnChar)
// The point is in screen coordinates. The keyboard sends 0xFFFF in both words, which the sign
// extension turns into (-1, -1).
#define ON_WM_CONTEXTMENU()                                                                      \
  AFX_WM(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                             AFX_PT(c.lParam));)
// Sent before the change, so the handler can still alter it by editing the structure;
// WM_WINDOWPOSCHANGED only reports the outcome.
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_WM(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam));)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam));)
#define ON_WM_GETMINMAXINFO() \
  AFX_WM(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam));)
// wParam is passed whole, and the system uses its low four bits itself, so handlers compare nID &
// 0xFFF0 with the SC_ codes.
#define ON_WM_SYSCOMMAND() \
  AFX_WM(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam);)
#define ON_WM_DEVICECHANGE()                                                           \
  AFX_WM(WM_DEVICECHANGE, c.result = self->OnDeviceChange(static_cast<UINT>(c.wParam), \
                                                          static_cast<uintptr_t>(c.lParam));)
#define ON_WM_POWERBROADCAST() \
  AFX_WM(WM_POWERBROADCAST,    \
         c.result = self->OnPowerBroadcast(static_cast<UINT>(c.wParam), c.lParam);)
// The data belongs to the sender and is valid only during the call, so a handler copies what it
// wants to keep.
#define ON_WM_COPYDATA()                                                                 \
  AFX_WM(WM_COPYDATA,                                                                    \
         c.result = self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                     reinterpret_cast<COPYDATASTRUCT*>(c.lParam));)
#define ON_WM_DRAWITEM()                                           \
  AFX_WM(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(c.wParam), \
                                       reinterpret_cast<DRAWITEMSTRUCT*>(c.lParam));)
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, c.result = self->OnNcHitTest(AFX_PT(c.lParam));)
// A TRUE answer stops further processing, so the cursor the handler set stays.
#define ON_WM_SETCURSOR()                                                                 \
  AFX_WM(WM_SETCURSOR,                                                                    \
         c.result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                      LOWORD(c.lParam), HIWORD(c.lParam));)
// The high word is signed: 120 is one notch forward and 0xFF88 reads as -120, one notch back. The
// point is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                     \
  AFX_WM(WM_MOUSEWHEEL,                                                                        \
         c.result = self->OnMouseWheel(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), \
                                       AFX_PT(c.lParam));)
// (These two need platform/classlib/menu.h.)
#define ON_WM_INITMENU() \
  AFX_WM(WM_INITMENU, self->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)));)
#define ON_WM_INITMENUPOPUP()                                                        \
  AFX_WM(WM_INITMENUPOPUP,                                                           \
         self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), \
                               LOWORD(c.lParam), HIWORD(c.lParam));)
// One row stands for the family from WM_CTLCOLORMSGBOX, 0x0132, to WM_CTLCOLORSTATIC, 0x0138, so
// lookup must bring them all to this first number. The subtraction gives the control type, 6 for a
// static control, and the brush returned becomes the answer.
#define ON_WM_CTLCOLOR()                                                                       \
  AFX_MSG_ENTRY(                                                                               \
      WM_CTLCOLORMSGBOX, 0, 0, 0, nullptr,                                                     \
      c.result = reinterpret_cast<LRESULT>(self->OnCtlColor(                                   \
          CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),                                    \
          CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), c.message - WM_CTLCOLORMSGBOX)); \
      return TRUE;)
