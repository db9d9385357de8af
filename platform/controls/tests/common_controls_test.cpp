// The common controls driven as a user drives them (mouse and keys through the input
// queue, delays on the virtual clock), with what their parent is told, and their pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "owner_window.h"
#include "platform/clock.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

// What the parent was told: scroll codes with their position, and notices.
struct Told {
  UINT msg;
  // The scroll code, or for WM_NOTIFY the notice's code cast to int, which is why the tests cast
  // their constants the same way.
  int code;
  // The position from a scroll message, the proposed delta for UDN_DELTAPOS, and 0 for other
  // notices.
  int pos;
  HWND from;
};
// Filled by parent_proc in order of arrival. SetUp clears it, and tests clear it again before a
// part whose messages they count.
std::vector<Told> g_told;
bool g_refuse = false;              // answer UDN_DELTAPOS / TCN_SELCHANGING with "no"
const char* g_need_text = nullptr;  // the answer to TTN_NEEDTEXT (copied into the 80 bytes)
bool g_careless = false;            // fill all 80 bytes, with no NUL after the text
int g_released_pos = 0;             // a trackbar's position read when it released the capture

// The window procedure of the parent in these tests: it records scrolls and notices, and answers
// them as the globals above direct.
LRESULT parent_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The high word is taken as signed, so that negative trackbar positions come through.
      g_told.push_back(
          {msg, LOWORD(w), static_cast<int16_t>(HIWORD(w)), reinterpret_cast<HWND>(l)});
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      int pos = 0;
      if (hdr->code == UDN_DELTAPOS) pos = reinterpret_cast<NMUPDOWN*>(l)->iDelta;
      // The position is asked for while the notice is being handled, which shows whether the
      // control had already settled on its final value by then.
      if (hdr->code == NM_RELEASEDCAPTURE)
        g_released_pos = static_cast<int>(SendMessage(hdr->hwndFrom, TBM_GETPOS, 0, 0));
      // Recorded before the answer is chosen, so a refused request is in the list too.
      g_told.push_back({msg, static_cast<int>(hdr->code), pos, hdr->hwndFrom});
      if (hdr->code == TTN_NEEDTEXT && g_need_text) {
        auto* di = reinterpret_cast<NMTTDISPINFO*>(l);
        if (g_careless) std::memset(di->szText, 'x', sizeof di->szText);
        // A careful owner copies the NUL as well, 16 bytes for "Starts the disc"; a careless one
        // copies 15 and leaves the x bytes straight after them. The copy is limited to the size of
        // szText.
        std::memcpy(di->szText, g_need_text,
                    std::min(std::strlen(g_need_text) + !g_careless, sizeof di->szText));
      }
      // Non-zero means "no" for these two notices; the rest are answered with 0.
      return (hdr->code == UDN_DELTAPOS || hdr->code == TCN_SELCHANGING) && g_refuse;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

// Gives each test a fresh recording parent and the helpers to create children and look through
// what was told.
class Common : public ::testing::Test {
 protected:
  void SetUp() override {
    g_told.clear();
    g_refuse = false;
    g_need_text = nullptr;
    g_careless = false;
    parent_ = controls_test::owner_window("CommonParent", parent_proc, 100, 100, 400, 300);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use parent_
    // unchecked.
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent takes its children along, so most tests don't clean up their controls.
  void TearDown() override { DestroyWindow(parent_); }

  // Creates a visible child of the parent; for a child window the menu argument carries its id.
  HWND child(const char* cls, DWORD style, int x, int y, int cx, int cy, int id = 10,
             const char* text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr);
  }
  static POINT screen(HWND h, int x, int y) { return controls_test::screen(h, x, y); }
  static void pump() { controls_test::pump(false); }
  // Picks out one kind of message in its order of arrival, so that notices in between don't
  // disturb the indexes.
  std::vector<Told> of(UINT msg) const {
    std::vector<Told> out;
    for (const Told& t : g_told)
      if (t.msg == msg) out.push_back(t);
    return out;
  }
  bool told(UINT msg, int code) const {
    for (const Told& t : g_told)
      if (t.msg == msg && t.code == code) return true;
    return false;
  }

  HWND parent_ = nullptr;
};

// ---- Trackbar -------------------------------------------------------------------------

TEST_F(Common, TrackbarKeysMoveByLineAndPageWithinTheRangeAndTellTheirCodes) {
  HWND tb = child(TRACKBAR_CLASS, TBS_AUTOTICKS, 10, 10, 200, 30);
  SendMessage(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 16));
  SendMessage(tb, TBM_SETPAGESIZE, 0, 3);
  SetFocus(tb);
  // The rows build on each other, from position 0 with a page of 3 and a line of 1: 3, 6, 7, 8,
  // then back to 5, 4, 3. The first two rows name the same code in two ways, since SB_PAGERIGHT
  // and TB_PAGEDOWN have the same value.
  struct Step {
    UINT key;
    WORD code;
    int pos;
  } steps[] = {
      {VK_NEXT, SB_PAGERIGHT, 3}, {VK_NEXT, TB_PAGEDOWN, 6},
      {VK_RIGHT, TB_LINEDOWN, 7}, {VK_DOWN, TB_LINEDOWN, 8},
      {VK_PRIOR, TB_PAGEUP, 5},   {VK_LEFT, TB_LINEUP, 4},
      {VK_UP, TB_LINEUP, 3},      {VK_END, TB_BOTTOM, 16},
      {VK_NEXT, TB_PAGEDOWN, 16},  // at the end it stays
      {VK_HOME, TB_TOP, 0},       {VK_PRIOR, TB_PAGEUP, 0},
  };
  for (const Step& s : steps) {
    g_told.clear();
    platform::ui::user_key(tb, s.key);
    pump();
    // Exactly one message for the press and one for the release, also where the position can't
    // move any further. It is an ASSERT because the next lines index the list.
    ASSERT_EQ(g_told.size(), 2u) << s.key;
    EXPECT_EQ(g_told[0].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(g_told[0].code, s.code) << s.key;
    EXPECT_EQ(g_told[0].from, tb);
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), s.pos) << s.key;
    EXPECT_EQ(g_told[1].code, TB_ENDTRACK);  // the key's release
  }
  // ticks: both ends and every 1 between them; a set tick outside the range is refused
  EXPECT_EQ(SendMessage(tb, TBM_GETNUMTICS, 0, 0), 17);
  // 17 is the first value past the end of 0 to 16.
  EXPECT_FALSE(SendMessage(tb, TBM_SETTIC, 0, 17));
  // a position set from the program is kept in the range and not told
  g_told.clear();
  // Both ends are tried: 40 is cut to 16 and -3 is raised to 0.
  SendMessage(tb, TBM_SETPOS, TRUE, 40);
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 16);
  SendMessage(tb, TBM_SETPOS, TRUE, -3);
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 0);
  EXPECT_TRUE(g_told.empty());
}

TEST_F(Common, AVerticalTrackbarOfNegativeRangeDraggedReportsItsValueOnRelease) {
  HWND tb = child(TRACKBAR_CLASS, TBS_VERT | TBS_BOTH, 20, 10, 30, 272);  // 256 px of travel
  // Each end travels in a 16-bit word, so -128 is cast to WORD and has to come back signed from
  // TBM_GETRANGEMIN.
  SendMessage(tb, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-128), 127));
  SendMessage(tb, TBM_SETPOS, TRUE, 0);
  EXPECT_EQ(SendMessage(tb, TBM_GETRANGEMIN, 0, 0), -128);
  EXPECT_EQ(SendMessage(tb, TBM_GETRANGEMAX, 0, 0), 127);
  RECT thumb;
  SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The drag has to start on the thumb itself; a press beside it would page instead.
  int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  // up by 100 px: about 100 steps towards the minimum
  platform::ui::user_drag(screen(tb, cx, cy), screen(tb, cx, cy - 100), 5);
  pump();
  int pos = static_cast<int>(SendMessage(tb, TBM_GETPOS, 0, 0));
  // 255 steps lie on 256 px of travel, so 100 px are about 99.6 steps. The tolerance of 1 allows
  // for rounding and for the thumb's centre.
  EXPECT_NEAR(pos, -100, 1);
  auto scrolls = of(WM_VSCROLL);
  // At least one tracking message, then the final position and the end of tracking.
  ASSERT_GE(scrolls.size(), 3u);
  // Written as i + 2 < size because size() is unsigned and a subtraction could wrap round.
  for (size_t i = 0; i + 2 < scrolls.size(); ++i) EXPECT_EQ(scrolls[i].code, TB_THUMBTRACK);
  EXPECT_EQ(scrolls[scrolls.size() - 2].code, TB_THUMBPOSITION);
  EXPECT_EQ(scrolls[scrolls.size() - 2].pos, pos);  // signed in the high word
  EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
  EXPECT_TRUE(told(WM_NOTIFY, static_cast<int>(NM_RELEASEDCAPTURE)));
  // The value parent_proc read inside the notice equals the final one, so the position was settled
  // before the capture notice went out.
  EXPECT_EQ(g_released_pos, pos);
  EXPECT_EQ(GetCapture(), nullptr);
  // dragged past the end it stops at the minimum
  SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The thumb has moved with the first drag, so its centre is worked out anew. The drag then ends
  // above the control, at y = -80.
  cy = (thumb.top + thumb.bottom) / 2;
  platform::ui::user_drag(screen(tb, cx, cy), screen(tb, cx, -80), 3);
  pump();
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), -128);
  EXPECT_EQ(g_released_pos, -128);
}

TEST_F(Common, APressBesideTheThumbPagesTowardsThePointerWhileHeld) {
  // Time stands still unless the test advances it, so the repeats while the button is held depend
  // on the loop below and not on the speed of the machine.
  platform::ScopedVirtualClock clock;
  HWND tb = child(TRACKBAR_CLASS, 0, 10, 10, 216, 30);  // 200 px of travel
  SendMessage(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
  SendMessage(tb, TBM_SETPAGESIZE, 0, 10);
  // The thumb's centre runs from 8 px to 208 px, so 100 px into the 200 px of travel stands for 50
  // in the range of 0 to 100.
  POINT press = screen(tb, 8 + 100, 15);  // where 50 is
  platform::ui::user_mouse(press, WM_LBUTTONDOWN);
  pump();
  // The press itself moves one page at once, before any time has passed.
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 10);
  for (int i = 0; i < 10; ++i) {
    // Advancing makes a timer due and the pump delivers it, hence both in each round.
    clock->advance(100);
    pump();
  }
  // it pages until the thumb covers the pointer, not past it
  int pos = static_cast<int>(SendMessage(tb, TBM_GETPOS, 0, 0));
  // The thumb has a width, so it may cover the pointer at 40 already or only at 50; 60 would mean
  // that it ran past.
  EXPECT_GE(pos, 40);
  EXPECT_LE(pos, 50);
  platform::ui::user_mouse(press, WM_LBUTTONUP);
  pump();
  auto scrolls = of(WM_HSCROLL);
  ASSERT_FALSE(scrolls.empty());
  // The first message is a page towards the maximum, since the pointer lies right of the thumb,
  // and the last one is the release.
  EXPECT_EQ(scrolls.front().code, TB_PAGEDOWN);
  EXPECT_EQ(scrolls.back().code, TB_ENDTRACK);
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Tab control ----------------------------------------------------------------------

TEST_F(Common, ATabChosenByTheMouseAsksThenTellsAndARefusalKeepsTheCurrentTab) {
  HWND tab = child(WC_TABCONTROL, 0, 10, 10, 300, 200);
  const char* names[] = {"General", "Picture", "Sound"};
  for (int i = 0; i < 3; ++i) {
    TCITEM it;
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = const_cast<char*>(names[i]);
    // The data differs from the index, so 101 below can come from nothing but the second item.
    it.lParam = 100 + i;
    EXPECT_EQ(
        SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)), i);
  }
  // The first tab inserted becomes the current one without being chosen.
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  RECT second;
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  // The middle of the tab as the control reports it, so the test doesn't depend on the width of
  // the font.
  POINT on_second = screen(tab, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
  // parent_proc now answers TCN_SELCHANGING with TRUE. The control has to ask, stay on tab 0 and
  // leave out TCN_SELCHANGE.
  g_refuse = true;
  platform::ui::user_mouse(on_second, WM_LBUTTONDOWN);
  platform::ui::user_mouse(on_second, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(told(WM_NOTIFY, static_cast<int>(TCN_SELCHANGING)));
  EXPECT_FALSE(told(WM_NOTIFY, static_cast<int>(TCN_SELCHANGE)));
  g_refuse = false;
  // The refused attempt is dropped from the list, so notes[0] and notes[1] belong to the second
  // click.
  g_told.clear();
  platform::ui::user_mouse(on_second, WM_LBUTTONDOWN);
  platform::ui::user_mouse(on_second, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
  auto notes = of(WM_NOTIFY);
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(notes[0].code, static_cast<int>(TCN_SELCHANGING));
  EXPECT_EQ(notes[1].code, static_cast<int>(TCN_SELCHANGE));
  // the keys move the choice; the program's choice is not told
  platform::ui::user_key(tab, VK_RIGHT);
  pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  g_told.clear();
  // TCM_SETCURSEL returns the index before, 2, and sends neither of the two notices.
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 0, 0), 2);
  EXPECT_TRUE(g_told.empty());
  // an item's text is cut to the caller's buffer; its data comes back
  char small[4];
  TCITEM got;
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = small;
  // The size includes the NUL, so four bytes hold three letters of "Picture".
  got.cchTextMax = sizeof small;
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&got)));
  EXPECT_STREQ(small, "Pic");
  EXPECT_EQ(got.lParam, 101);
  // removing a tab before the current one keeps the same tab current
  SendMessage(tab, TCM_SETCURSEL, 2, 0);
  // "Sound" was current at index 2; with "General" gone it is still current, now at index 1.
  SendMessage(tab, TCM_DELETEITEM, 0, 0);
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
  // the display area and back
  RECT r{0, 0, 300, 200};
  // FALSE turns the window's rectangle into the page area and TRUE does the reverse, so the second
  // call has to give back exactly the rectangle it started from.
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // The page starts no higher than the lower edge of the tabs.
  EXPECT_GT(r.top, second.bottom - 1);
  SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
}

TEST_F(Common, TabsThatDoNotFitGoOnMoreRowsWithTheChosenTabsRowNextToThePage) {
  HWND tab = child(WC_TABCONTROL, TCS_MULTILINE, 10, 10, 240, 160);
  const char* names[] = {"General", "Picture", "Sound",   "Drives", "Disc",
                         "Display", "Keys",    "Network", "About"};
  for (int i = 0; i < 9; ++i) {
    TCITEM it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(names[i]);
    SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  }
  int rows = static_cast<int>(SendMessage(tab, TCM_GETROWCOUNT, 0, 0));
  // How many rows there are depends on the width of the text; the test just needs more than one.
  ASSERT_GE(rows, 2);
  // Asks the control afresh on each call, because choosing a tab moves the rows.
  auto rect = [&](int i) {
    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // every row is filled to the width; the first tab's row lies next to the page
  int bottom = rect(0).bottom;
  for (int i = 0; i < 9; ++i) {
    EXPECT_LE(rect(i).right, 240);
    EXPECT_LE(rect(i).bottom, bottom);
  }
  RECT page{0, 0, 240, 160};
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  EXPECT_GT(page.top, bottom);
  // a tab of another row, chosen, brings its row down
  RECT last = rect(8);
  // Without this the click below would prove nothing: tab 8 has to lie in a higher row before it
  // is chosen.
  ASSERT_LT(last.bottom, bottom);
  POINT on_last = screen(tab, (last.left + last.right) / 2, (last.top + last.bottom) / 2);
  platform::ui::user_mouse(on_last, WM_LBUTTONDOWN);
  platform::ui::user_mouse(on_last, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 8);
  // The row of tab 8 now has the place that the row of tab 0 had, and that one has moved up.
  EXPECT_EQ(rect(8).bottom, bottom);
  EXPECT_LT(rect(0).bottom, bottom);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(tab, shot));
  // The picture is taken after the click, so it shows the rows in their changed order.
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "tabs_rows.png");
}

// ---- Up-down --------------------------------------------------------------------------

TEST_F(Common, AnUpDownStepsItsBuddyWithinTheRangeAskingTheParentFirst) {
  platform::ScopedVirtualClock clock;
  // Has to be created right before the up-down, because UDS_AUTOBUDDY takes the previous sibling.
  HWND edit = child("Edit", 0, 10, 10, 80, 20, 11, "1");
  HWND ud = child(UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0,
                  0, 16, 20, 12);
  // The buddy was found during creation, with no message from the test.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
  // placed at the buddy's right, the buddy narrowed by its width
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  EXPECT_EQ(ur.left, er.right);
  // The width of 80 is shared out, 64 for the edit and 16 for the arrows. The control's own
  // position of 0, 0 and its height of 20 give way to the edit's place and height.
  EXPECT_EQ(er.right - er.left + ur.right - ur.left, 80);
  EXPECT_EQ(ur.bottom - ur.top, er.bottom - er.top);
  // The low word is the upper end, so this is the range 1 to 200.
  SendMessage(ud, UDM_SETRANGE, 0, MAKELPARAM(200, 1));
  auto buddy = [&] {
    char t[32] = "";
    GetWindowText(edit, t, sizeof t);
    return std::string(t);
  };
  // one Up: 1 -> 2, asked (delta +1), then told, then the release
  POINT up = screen(ud, 8, 3);
  platform::ui::user_mouse(up, WM_LBUTTONDOWN);
  platform::ui::user_mouse(up, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(buddy(), "2");
  // The list hasn't been cleared since SetUp, so the count also shows that creating the control
  // and setting its range told the parent nothing. The clock stands still between press and
  // release, so no repeat comes in.
  ASSERT_EQ(g_told.size(), 3u);
  EXPECT_EQ(g_told[0].code, static_cast<int>(UDN_DELTAPOS));
  EXPECT_EQ(g_told[0].pos, 1);
  EXPECT_EQ(g_told[1].msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(g_told[1].code, SB_THUMBPOSITION);
  EXPECT_EQ(g_told[1].pos, 2);
  EXPECT_EQ(g_told[2].code, SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
  // a refusal changes nothing
  g_refuse = true;
  // The key goes to the edit, not to the up-down; UDS_ARROWKEYS makes the control watch its
  // buddy's keys.
  platform::ui::user_key(edit, VK_UP);
  pump();
  EXPECT_EQ(buddy(), "2");
  g_refuse = false;
  // the typed number is read back first; the end of the range holds
  SetWindowText(edit, "199");
  // The first key reads 199 and gives 200; the second would give 201 and is held at 200.
  platform::ui::user_key(edit, VK_UP);
  platform::ui::user_key(edit, VK_UP);
  pump();
  EXPECT_EQ(buddy(), "200");
  EXPECT_EQ(LOWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 200);
  // what is not a number within the range is an error for UDM_GETPOS
  SetWindowText(edit, "abc");
  // "abc" fails to parse and "500" parses but exceeds 200; both set the high word.
  EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0);
  SetWindowText(edit, "500");
  EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0);
  // held down: after 2 s the steps are of 5 (the default accel table)
  SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(1, 0));
  EXPECT_EQ(buddy(), "1");
  // From here on the list holds just the notices of the long press.
  g_told.clear();
  platform::ui::user_mouse(up, WM_LBUTTONDOWN);
  pump();
  // 30 rounds of 100 ms make 3 s, past the 2 s entry of the accel table and short of the 5 s one,
  // so the last step is 5 and not 20.
  for (int i = 0; i < 30; ++i) {
    clock->advance(100);
    pump();
  }
  platform::ui::user_mouse(up, WM_LBUTTONUP);
  pump();
  std::vector<int> deltas;
  // For UDN_DELTAPOS the recorded pos is the delta that the control proposed.
  for (const Told& t : of(WM_NOTIFY)) deltas.push_back(t.pos);
  // One step comes at the press, the next after 500 ms and then one each 100 ms, so 3 s give far
  // more than ten.
  ASSERT_GE(deltas.size(), 10u);
  EXPECT_EQ(deltas.front(), 1);
  EXPECT_EQ(deltas.back(), 5);
}

TEST_F(Common, AnUpDownWrapsWithWrapAndShowsThousandsUnlessTold) {
  // Each row is one Up key from a start position. 998 gives 999, still three digits and so without
  // a separator; 1499 gives 1,500 unless UDS_NOTHOUSANDS is set.
  struct Case {
    DWORD style;
    int from;
    const char* after_up;
  } cases[] = {
      {UDS_WRAP, 10, "0"},  // past the upper end to the lower
      {0, 10, "10"},        // held at the end
      {0, 998, "999"},     {UDS_NOTHOUSANDS, 1499, "1500"}, {0, 1499, "1,500"},
  };
  for (const Case& c : cases) {
    HWND edit = child("Edit", 0, 10, 10, 80, 20, 11);
    HWND ud = child(UPDOWN_CLASS, c.style | UDS_SETBUDDYINT | UDS_ARROWKEYS, 90, 10, 16, 20, 12);
    // No UDS_AUTOBUDDY here, so the buddy is set by message, and before the position, which is
    // then shown in it.
    SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The range has to come before the position: within the default limits of 0 and 100, a start
    // of 998 would be cut to 100. The upper end of 10 makes the first two rows start at the end.
    SendMessage(ud, UDM_SETRANGE32, 0, c.from >= 998 ? 5000 : 10);
    SendMessage(ud, UDM_SETPOS32, 0, c.from);
    // For the start of 1499 the edit shows "1,499", so the step also depends on the separator
    // being accepted when the text is read back.
    platform::ui::user_key(edit, VK_UP);
    pump();
    char t[32] = "";
    GetWindowText(edit, t, sizeof t);
    EXPECT_STREQ(t, c.after_up) << c.from << " style " << c.style;
    // The up-down goes first and gives the edit its own procedure back; the next row then starts
    // with two new windows.
    DestroyWindow(ud);
    DestroyWindow(edit);
  }
}

// ---- Progress bar ---------------------------------------------------------------------

TEST_F(Common, AProgressBarKeepsItsPositionInTheRangeAndStepsRoundToTheStart) {
  HWND pb = child(PROGRESS_CLASS, 0, 10, 10, 200, 16);
  // The answer packs the former range into two words, low end 0 and high end 100, which is thus
  // the default.
  EXPECT_EQ(SendMessage(pb, PBM_SETRANGE32, 0, 200), MAKELONG(0, 100));  // the range before
  SendMessage(pb, PBM_SETSTEP, 30, 0);
  // The rows build on each other in a range of 0 to 200: 150, then 180 with a step of 30, then
  // 210, which is 10 past the end and starts again at 10. Adding 500 stops at 200, and -5 is
  // raised to 0.
  struct Op {
    UINT msg;
    WPARAM w;
    int pos;
  } ops[] = {
      {PBM_SETPOS, 150, 150},   {PBM_STEPIT, 0, 180},
      {PBM_STEPIT, 0, 10},  // 210 starts again at 10
      {PBM_DELTAPOS, 500, 200}, {PBM_SETPOS, static_cast<WPARAM>(-5), 0},
  };
  for (const Op& op : ops) {
    SendMessage(pb, op.msg, op.w, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), op.pos) << op.msg;
  }
  PBRANGE r;
  // With TRUE the return value is the low end, while the structure gets both.
  EXPECT_EQ(SendMessage(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 0);
  EXPECT_EQ(r.iHigh, 200);
}

// ---- Tooltip --------------------------------------------------------------------------

class Tooltip : public Common {
 protected:
  // Adds a tip with two tools to the fixture: the button, whose text the owner supplies on
  // request, and a bare rectangle of the parent with a fixed text.
  void SetUp() override {
    Common::SetUp();
    button_ = child("Button", BS_PUSHBUTTON, 10, 10, 80, 24, 21, "Play");
    // The parent owns this popup, so destroying the parent in TearDown destroys the tip as well.
    tip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                          0, parent_, nullptr, nullptr);
    TOOLINFO ti;
    // With this flag uId holds a window handle, and the whole button is the tool.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(button_);
    // The text isn't stored but asked for with TTN_NEEDTEXT, which parent_proc answers from
    // g_need_text.
    ti.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    TOOLINFO area;
    area.hwnd = parent_;
    area.uId = 7;
    // In client coordinates of the parent and clear of the button, which spans 10 to 90 by 10 to
    // 34.
    area.rect = RECT{200, 100, 300, 150};
    area.lpszText = const_cast<char*>("Volume");
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&area));
  }
  // The mouse at client point (x, y) of `w`; its messages relayed to the tip, as the
  // owner's pre-translation does.
  void mouse(HWND w, int x, int y, UINT action = WM_MOUSEMOVE) {
    platform::ui::user_mouse(screen(w, x, y), action);
    MSG m;
    // Done here and not by pump(), since each mouse message has to reach the tip before it is
    // dispatched. The limit on the rounds keeps a window that posts without end from hanging the
    // test.
    for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
      // This span holds the move and the left, right and middle button messages.
      if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK)
        SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      DispatchMessage(&m);
    }
  }
  void wait(platform::VirtualClock& clock, uint64_t ms) {
    // Moving the clock first makes the timers due; the pump then delivers them.
    clock.advance(ms);
    pump();
  }
  HWND button_ = nullptr, tip_ = nullptr;
};

TEST_F(Tooltip, ATipShowsAfterTheInitialDelayAndHidesOnLeaveAPressAndTheAutoPop) {
  platform::ScopedVirtualClock clock;
  g_need_text = "Starts the disc";
  EXPECT_EQ(SendMessage(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  mouse(button_, 20, 10);
  // 499 ms and then 1 ms more pin the delay to exactly the 500 ms reported above.
  wait(*clock, 499);
  EXPECT_FALSE(IsWindowVisible(tip_));
  wait(*clock, 1);
  ASSERT_TRUE(IsWindowVisible(tip_));
  // The tool was added with a callback text, so the tip had to ask the owner before it could show.
  EXPECT_TRUE(told(WM_NOTIFY, static_cast<int>(TTN_NEEDTEXT)));
  EXPECT_TRUE(told(WM_NOTIFY, static_cast<int>(TTN_SHOW)));
  // under the cursor, never over it
  RECT wr;
  GetWindowRect(tip_, &wr);
  POINT cursor = screen(button_, 20, 10);
  EXPECT_GT(wr.top, cursor.y);
  // moving within the tool keeps it; leaving to the parent hides it
  mouse(button_, 40, 12);
  EXPECT_TRUE(IsWindowVisible(tip_));
  // The point (150, 150) lies outside both tools. No time passes here, so the tip hides on the
  // relayed move itself and not by a timer.
  mouse(parent_, 150, 150);
  EXPECT_FALSE(IsWindowVisible(tip_));
  EXPECT_TRUE(told(WM_NOTIFY, static_cast<int>(TTN_POP)));
  // the rectangle tool: shown after the delay, then put away by the auto-pop delay
  mouse(parent_, 250, 120);
  wait(*clock, 500);
  EXPECT_TRUE(IsWindowVisible(tip_));
  // The mouse rests on the tool all the while, so it is the auto-pop delay that hides the tip.
  wait(*clock, 5000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  // a press puts it away and it does not come back while the mouse stays
  mouse(button_, 20, 10);
  wait(*clock, 500);
  ASSERT_TRUE(IsWindowVisible(tip_));
  mouse(button_, 20, 10, WM_LBUTTONDOWN);
  mouse(button_, 20, 10, WM_LBUTTONUP);
  EXPECT_FALSE(IsWindowVisible(tip_));
  // Twice the initial delay, enough for a second showing if the press had merely restarted the
  // wait.
  wait(*clock, 1000);
  EXPECT_FALSE(IsWindowVisible(tip_));
  // deactivated: nothing shows
  SendMessage(tip_, TTM_ACTIVATE, FALSE, 0);
  // The same point showed a tip earlier in this test, so it is the deactivation that keeps it
  // away.
  mouse(parent_, 250, 120);
  wait(*clock, 1000);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(Tooltip, ALeaveThatIsNotRelayedStillHidesTheTip) {
  platform::ScopedVirtualClock clock;
  g_need_text = "Starts the disc";
  mouse(button_, 20, 10);
  wait(*clock, 500);
  ASSERT_TRUE(IsWindowVisible(tip_));
  // A window outside the parent, which spans 100 to 500 by 100 to 400 on the screen, so the mouse
  // leaves both tools and their owner.
  HWND other = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 600, 100, 50, 50, nullptr,
                              nullptr, nullptr);
  platform::ui::user_mouse(POINT{620, 120}, WM_MOUSEMOVE);
  pump();  // not relayed
  // The tip has had no message about the move, so it has to find out by itself within 100 ms.
  wait(*clock, 100);
  EXPECT_FALSE(IsWindowVisible(tip_));
  // It has no owner, so TearDown would leave it behind.
  DestroyWindow(other);
}

TEST_F(Tooltip, TheOwnersTextIsReadWithinTheEightyByteBuffer) {
  platform::ScopedVirtualClock clock;
  struct Case {
    const char* answer;
    size_t length;
  } cases[] = {{"Starts the disc", 15}, {"", 0}};
  // The owner now fills all 80 bytes with x and writes its text over them without a NUL, so
  // nothing in the buffer marks where the text ends.
  g_careless = true;
  for (const Case& c : cases) {
    g_need_text = c.answer;
    TOOLINFO ti;
    char text[200];
    // At 200 bytes the caller's buffer is larger than the 80 of the notice, so it isn't what
    // limits the length checked below.
    std::memset(text, 'z', sizeof text);
    ti.hwnd = parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(button_);
    ti.lpszText = text;
    SendMessage(tip_, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
    // the owner's text ends at its NUL if it wrote one; without one, at the buffer's end
    std::string got = text;
    // The empty answer has no text of its own to compare; its result is all x.
    if (c.length) {
      EXPECT_EQ(got.substr(0, c.length), c.answer);
    }
    // 15 letters and 65 x make 80, and the empty answer gives 80 x. A longer result would mean
    // that bytes after the notice's buffer were read.
    EXPECT_EQ(got.size(), sizeof(NMTTDISPINFO::szText));
  }
  // an owner that answers nothing shows no tip
  g_careless = false;
  // parent_proc leaves szText alone when this is null, so the tip has no text to show.
  g_need_text = nullptr;
  mouse(button_, 20, 10);
  wait(*clock, 500);
  EXPECT_FALSE(IsWindowVisible(tip_));
}

// ---- Pictures -------------------------------------------------------------------------

DialogTemplate every_common_control() {
  DialogTemplate d;
  d.caption = "Common controls";
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 220;
  d.cy = 150;
  d.font = "MS Shell Dlg";
  d.point_size = 8;
  // The order matters twice: the edit 103 comes right before the up-down 104, which takes it as
  // its buddy, and the tab control comes last so that it lies beneath the rest. The up-down's
  // position of 0, 0 is replaced when it places itself beside the edit.
  d.items = {
      {101, TRACKBAR_CLASS, "", TBS_AUTOTICKS | WS_TABSTOP, 0, 12, 25, 140, 20},
      {102, TRACKBAR_CLASS, "", TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP, 0, 170, 25, 24,
       80},
      {103, "Edit", "", ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE, 12, 55, 40, 12},
      {104, UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0,
       0, 0, 10, 12},
      {105, PROGRESS_CLASS, "", 0, 0, 12, 80, 140, 10},
      {106, PROGRESS_CLASS, "", PBS_SMOOTH, 0, 12, 95, 140, 10},
      {100, WC_TABCONTROL, "", 0, 0, 5, 5, 210, 140},  // under the others
  };
  return d;
}

TEST_F(Common, EveryCommonControlInADialog) {
  DialogTemplate t = every_common_control();
  HWND dlg = CreateDialogIndirectParam(
      &t, nullptr, [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; },
      0);
  ASSERT_NE(dlg, nullptr);
  const char* names[] = {"Picture", "Sound", "Options"};
  for (int i = 0; i < 3; ++i) {
    TCITEM it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(names[i]);
    SendDlgItemMessage(dlg, 100, TCM_INSERTITEM, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&it));
  }
  // The second tab is chosen, and the sliders and bars below stand away from their ends, so that
  // the picture shows the chosen and the partly filled states.
  SendDlgItemMessage(dlg, 100, TCM_SETCURSEL, 1, 0);
  SendDlgItemMessage(dlg, 101, TBM_SETRANGE, FALSE, MAKELPARAM(0, 16));
  SendDlgItemMessage(dlg, 101, TBM_SETPOS, TRUE, 8);
  SendDlgItemMessage(dlg, 102, TBM_SETRANGE, FALSE, MAKELPARAM(static_cast<WORD>(-128), 127));
  SendDlgItemMessage(dlg, 102, TBM_SETTICFREQ, 32, 0);
  SendDlgItemMessage(dlg, 102, TBM_SETPOS, TRUE, -64);
  SendDlgItemMessage(dlg, 104, UDM_SETRANGE, 0, MAKELPARAM(200, 1));
  // The edit shows this 42 through the up-down, which writes it into its buddy.
  SendDlgItemMessage(dlg, 104, UDM_SETPOS, 0, MAKELPARAM(42, 0));
  // The bars keep their default range of 0 to 100, so these values are percentages.
  SendDlgItemMessage(dlg, 105, PBM_SETPOS, 60, 0);
  SendDlgItemMessage(dlg, 106, PBM_SETPOS, 35, 0);
  ShowWindow(dlg, SW_SHOW);
  pump();
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(dlg, shot));
  testkit::expect_golden(shot,
                         std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "common_controls.png");
  // Created without an owner, so the fixture's TearDown wouldn't remove it.
  DestroyWindow(dlg);
}

TEST_F(Tooltip, TheTipsPicture) {
  platform::ScopedVirtualClock clock;
  g_need_text = "Starts the disc";
  mouse(button_, 20, 10);
  // Exactly the initial delay, so the tip has just appeared and is far from its auto-pop time.
  wait(*clock, 500);
  ASSERT_TRUE(IsWindowVisible(tip_));
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(tip_, shot));
  // The picture depends on the text set above, because the button's tool gets its text from the
  // owner.
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "tooltip.png");
}

}  // namespace
