// A full test screen: every kind of item of a definition file with its pictures, written
// into a folder, and a host class that records the screen's events.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bmp.h"
#include "panelkit/MainScreen.h"
#include "platform/classlib/wnd.h"

namespace panelkit_test {

namespace fs = std::filesystem;

// Words are separated by tabs, so the indents and gaps must stay tabs. The tests rely on several
// details of the order: the slot buttons are numbered 3, 1, 2 to tell file order from number
// order, and SLOTBUTTON_ALL stands both before and after them so that the later formats must win.
// For CD/DVD the narrow hint L:0 precedes the general ALL:-1, because the first match is taken.
// Only CD/DVD has a DRAG line, so MD cannot be dragged.
inline const char* const kFullScreen = R"(// The test screen: every item the library knows.
BG
	BMP	"bg.bmp"
END
COLOR	NORMAL	255,255,255
COLOR	SELECT	0,255,255
COLOR	GRAY	128,128,128
PROGRAMMARGIN	180
DEVICE
	NAME	"CD/DVD"
	VIEW	AUDIO
	POSITION	20,20
	VIEW	LUNCHER
	POSITION	10,300
	VIEW	TIMER
	POSITION	10,20
	L	ICON	"dev.bmp"
	L	ICONANIME	"anim0.bmp"
	L	ICONANIME	"anim1.bmp"
	L	DEVICENAME	"label.bmp"
	S	ICON	"dev.bmp"
	S	ICONANIME	"anim0.bmp"
	S	ICONANIME	"anim1.bmp"
	S	ANIMESPEED	200
	S	DEVICENAME	"label.bmp"
	TOOLHINT	L:0	"CD idle"
	TOOLHINT	ALL:-1	"CD %s %d"
	DRAG	"MD"	0,1	0,1
END
DEVICE
	NAME	"MD"
	VIEW	AUDIO
	POSITION	200,20
	VIEW	LUNCHER
	POSITION	60,300
	VIEW	TIMER
	POSITION	10,80
	L	ICON	"dev.bmp"
	L	ICONANIME	"anim0.bmp"
	L	DEVICENAME	"label.bmp"
	L	DEVICENAME	"label2.bmp"
	S	ICON	"dev.bmp"
	S	ICONANIME	"anim0.bmp"
	S	DEVICENAME	"label.bmp"
	S	DEVICENAME	"label2.bmp"
END
DEVICE
	NAME	"SPEAKER"
	VIEW	TIMER
	POSITION	10,140
	S	ICON	"dev.bmp"
	S	ICONANIME	"anim0.bmp"
END
CALENDAR
	NAME	"CAL"
	VIEW	AUDIO
	VISIBLE	FALSE
	VIEW	LUNCHER
	VISIBLE	FALSE
	VIEW	TIMER
	POSITION	100,60
	SIZE	399,243
	BMPTEXT	"digit"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
	BMPWEEK	"week.bmp"
END
CALENDARSCROLLBUTTON
	KIND	UP
	VIEW	TIMER
	POSITION	100,320
	ICON	"button.bmp"
	ICONANIME	"anim0.bmp"
END
CALENDARSCROLLBUTTON
	KIND	DOWN
	VIEW	TIMER
	POSITION	130,320
	ICON	"button.bmp"
END
CALENDARBALLOONHELP
	FRAME	L	SURFACE	"balloon.bmp"
	FRAME	L	SHADOW	"balloon.bmp"
	FRAME	R	SURFACE	"balloon.bmp"
	ICON	CDDVD	"button.bmp"
END
TRASH
	VIEW	TIMER
	POSITION	160,320
	ICON	"button.bmp"
	ICONANIME	"anim0.bmp"
END
CHANGE
	VIEW	TIMER
	POSITION	190,320
	ICON	"button.bmp"
END
NEWMAKE
	NAME	"NEW"
	VIEW	TIMER
	POSITION	220,320
	ICON	"button.bmp"
END
SLOTBUTTON_ALL	TOOLHINT	"never"	"never"
SLOTBUTTON
	VIEW	TIMER
	POSITION	300,320
	ICON	"button.bmp"
	SLOTNO	3
END
SLOTBUTTON
	VIEW	TIMER
	POSITION	330,320
	ICON	"button.bmp"
	SLOTNO	1
END
SLOTBUTTON
	VIEW	TIMER
	POSITION	360,320
	ICON	"button.bmp"
	SLOTNO	2
END
SLOTBUTTON_ALL	TOOLHINT	"Slot %d"	"Slot %d: %s"
GOTODAYBUTTON
	VIEW	TIMER
	POSITION	250,320
	ICON	"button.bmp"
END
DRAGINGITEMFRAME
END
TOP
	LINEPOINT	"dot.bmp"
END
)";

// The pictures the test screen names, into `folder`.
inline void WritePictures(const fs::path& folder) {
  auto solid = [](int, int) { return 255; };
  // One dark colour all over, so that white pixels in a test can only come from an item.
  write_file(folder / "bg.bmp", bmp_bytes(8, 8, 24, [](int x, int y) { return 0x203040u; }));
  write_mask(folder / "dev.bmp", 30, 24, solid);
  // The two frames fill opposite halves, so one pixel tells which is showing. With MD at x 60, a
  // test reads x 61 (column 1) and x 85 (column 25).
  write_mask(folder / "anim0.bmp", 30, 24, [](int x, int) { return x < 15 ? 255 : 0; });
  write_mask(folder / "anim1.bmp", 30, 24, [](int x, int) { return x >= 15 ? 255 : 0; });
  write_mask(folder / "label.bmp", 20, 6, solid);
  // Four pixels wider than label.bmp, which lets a test recognise the alternate label by its
  // width.
  write_mask(folder / "label2.bmp", 24, 6, solid);
  write_mask(folder / "button.bmp", 20, 20, solid);
  write_mask(folder / "balloon.bmp", 140, 50, solid);
  write_mask(folder / "dot.bmp", 4, 4, solid);
  write_mask(folder / "week.bmp", 14, 9, solid);
  // BMPTEXT names only the stem "digit"; the files are digit0.bmp to digit9.bmp and
  // digitslash.bmp.
  for (char c = '0'; c <= '9'; ++c)
    write_mask(folder / (std::string("digit") + c + ".bmp"), 6, 9, solid);
  write_mask(folder / "digitslash.bmp", 5, 9, solid);
}

// One record type serves all callbacks, and what tells which of the other fields were filled. The
// callbacks fill it by position, so the order of the fields must not change.
struct Event {
  std::string what;
  std::string name;
  CPoint point;
  CTime begin, end;
  // A copy, so it stays valid after the callback's pointer is gone.
  CGProg prog;
};

class TestScreen : public CGMainScreen {
 public:
  // The base constructor builds the screen before events exists and before the overrides below
  // take effect, so a callback made during construction would not be recorded.
  TestScreen(CWnd* parent, CRect rect, CString file, CString folder)
      : CGMainScreen(nullptr, parent, rect, &file, &folder) {}
  void OnClick(CString name, UINT, CPoint p) override { events.push_back({"click", name, p}); }
  void OnRButtonDown(CString name, UINT, CPoint p) override {
    events.push_back({"rdown", name, p});
  }
  void OnDropOut(CString target, UINT, CPoint p, CString dragged) override {
    // Target first: "MD<CD/DVD" means that CD/DVD was dropped onto MD.
    events.push_back({"drop", target + "<" + dragged, p});
  }
  void OnCalendar_DropOut(CString device, CTime b, CTime e) override {
    events.push_back({"caldrop", device, CPoint(), b, e});
  }
  bool OnCalendar_ProgChange(CGProg* p) override {
    events.push_back({"change", "", CPoint(), {}, {}, *p});
    return acceptChange;
  }
  bool OnCalendar_ProgDelete(CGProg* p) override {
    events.push_back({"delete", "", CPoint(), {}, {}, *p});
    return acceptDelete;
  }
  void OnNewmake_DropOut(CString device) override { events.push_back({"newdrop", device}); }
  void OnCalendar_DayLButtonDblClk(CTime day) override {
    events.push_back({"daydbl", "", CPoint(), day, day});
  }
  std::vector<Event> events;
  // The answer given to the library; a test can set it to false to play a host that refuses the
  // change.
  bool acceptChange = true;
  bool acceptDelete = true;
};

// A host window and a screen built in it from a definition text.
class Host {
 public:
  explicit Host(const fs::path& folder, const std::string& definition = kFullScreen,
                CRect rect = CRect(0, 0, 640, 480)) {
    // The pictures, the definition file and the parent window must all exist before the screen is
    // built, as its constructor loads and creates everything at once. Hosts built one after
    // another may share a folder, since each overwrites screen.ini.
    WritePictures(folder);
    write_file(folder / "screen.ini", definition);
    parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 660, 500, nullptr, nullptr);
    screen = std::make_unique<TestScreen>(&parent, rect, (folder / "screen.ini").string().c_str(),
                                          (folder.string() + "/").c_str());
  }
  ~Host() {
    // The screen must go while its parent window still exists. Left to the member's own
    // destruction, it would go only after DestroyWindow had taken the child windows away.
    screen.reset();
    parent.DestroyWindow();
  }
  // Asked for anew on each call, because a second BG block replaces the window. Null when the
  // screen has none.
  HWND window() const { return screen->GetpCWnd() ? screen->GetpCWnd()->m_hWnd : nullptr; }
  void move(int x, int y, UINT flags = 0) { send(WM_MOUSEMOVE, flags, x, y); }
  void down(int x, int y) { send(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
  void up(int x, int y) { send(WM_LBUTTONUP, 0, x, y); }
  void click(int x, int y) {
    move(x, y);
    down(x, y);
    up(x, y);
  }
  // For example, drag(15, 305, 65, 305) in view 1 takes CD/DVD, placed at 10,300, onto MD at
  // 60,300.
  void drag(int x0, int y0, int x1, int y1) {
    move(x0, y0);
    down(x0, y0);
    // The first move past the zone starts the drag, the next one is the first of it.
    move(x1, y1, MK_LBUTTON);
    move(x1, y1, MK_LBUTTON);
    up(x1, y1);
  }
  // SendMessage returns only after the window has handled the message, so the events of a click or
  // drag can be checked right after the call. The coordinates are relative to the screen's window,
  // not to the parent.
  void send(UINT msg, UINT flags, int x, int y) {
    ::SendMessage(window(), msg, flags, MAKELPARAM(WORD(x), WORD(y)));
  }
  CWnd parent;
  std::unique_ptr<TestScreen> screen;
};

}  // namespace panelkit_test
