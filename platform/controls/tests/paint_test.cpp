// The basic controls painted: one dialog holding each kind, in the English and the
// Japanese dialog font, against golden pictures; an owner-drawn button asks its parent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../../ui/tests/peer.h"
#include "platform/clipboard.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/resource_file.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace {

// Builds dialogs and windows in memory, drives them with messages or simulated mouse and keys, and
// checks captured pixels, answers and notifications. In the tests built on the full template,
// every_control lays out the controls under these ids, fill gives them content once the dialog
// exists, and pump runs the waiting messages before the picture is taken. The dialog procedures
// and the timer callback are plain functions that capture nothing, so they reach a test's local
// data through global pointers which the test sets before the messages can arrive.
enum : int {
  kGroup = 100,
  kCheck,
  kCheck3,
  kRadio1,
  kRadio2,
  kLabel,
  kEtched,
  kEdit,
  kList,
  kCombo,
  kOwner
};

// The pointers are borrowed, so the strings must outlive the template and fill calls that read
// them. The item count is fixed at three, and the combo box test divides its list's height by that
// number.
struct Texts {
  const char *caption, *group, *check, *radio1, *radio2, *label, *edit, *ok, *cancel, *items[3];
};

// Positions and sizes are dialog units, so the same layout grows or shrinks with the font passed
// in. The order of the add calls is the order of the items, which is also the tab order.
DialogTemplate every_control(const Texts& t, const char* font, int points) {
  DialogTemplate d;
  d.caption = t.caption;
  // WS_VISIBLE is left out here, so a test can fill the dialog first and show it afterwards with
  // ShowWindow.
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.x = 0;
  d.y = 0;
  d.cx = 200;
  d.cy = 130;
  d.font = font;
  d.point_size = points;
  auto add = [&](int id, const char* cls, const char* text, DWORD style, int x, int y, int cx,
                 int cy, DWORD ex = 0) {
    DialogItem it;
    it.id = id;
    it.class_name = cls;
    it.text = text;
    it.style = style | WS_VISIBLE;
    it.ex_style = ex;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy;
    d.items.push_back(it);
  };
  add(kGroup, "Button", t.group, BS_GROUPBOX, 5, 5, 90, 62);
  add(kCheck, "Button", t.check, BS_AUTOCHECKBOX | WS_TABSTOP, 12, 16, 78, 10);
  add(kCheck3, "Button", t.check, BS_AUTO3STATE | WS_TABSTOP, 12, 28, 78, 10);
  // WS_GROUP starts a radio group here and the next button leaves it out, so the two exclude each
  // other: checking one clears the other when the user clicks.
  add(kRadio1, "Button", t.radio1, BS_AUTORADIOBUTTON | WS_GROUP, 12, 40, 78, 10);
  add(kRadio2, "Button", t.radio2, BS_AUTORADIOBUTTON, 12, 52, 78, 10);
  add(kLabel, "Static", t.label, SS_LEFT, 102, 7, 90, 8);
  add(kEdit, "Edit", t.edit, ES_LEFT | WS_TABSTOP, 102, 18, 90, 12, WS_EX_CLIENTEDGE);
  // The height of a drop-down combo box covers its opened list, so 34 + 60 = 94 may reach past the
  // top of the list box at 52.
  add(kCombo, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 102, 34, 90, 60);
  add(kList, "ListBox", "", WS_TABSTOP, 102, 52, 90, 40, WS_EX_CLIENTEDGE);
  add(kEtched, "Static", "", SS_ETCHEDHORZ, 5, 100, 190, 2);
  add(IDOK, "Button", t.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 108, 50, 14);
  add(IDCANCEL, "Button", t.cancel, BS_PUSHBUTTON | WS_TABSTOP, 60, 108, 50, 14);
  add(kOwner, "Button", "", BS_OWNERDRAW, 5, 72, 90, 20);
  return d;
}

// Null means that nothing is recorded. The entries are copies made during WM_DRAWITEM; their
// device contexts are good only during that message, so afterwards only plain fields such as the
// type and id may be read.
std::vector<DRAWITEMSTRUCT>* g_drawn;

// Paints an owner-drawn button as one flat rectangle and records the request when a test is
// listening. It also serves dialogs that have no such button.
INT_PTR owner_proc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    if (g_drawn) g_drawn->push_back(*di);
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 128));
    FillRect(di->hDC, &di->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest leaves
  // them to default handling.
  return msg == WM_INITDIALOG;
}

// Stops when the queue is empty or after 10000 messages, so a window that keeps posting to itself
// cannot hang the test. Without TranslateMessage, key messages run here give no WM_CHAR.
void pump() {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
}

// Needs a dialog that already exists, because everything goes in by message. Neither list has a
// sort style, so the indexes follow the order of the array: the list box gets item 1, the second,
// and the combo box item 0, the first.
void fill(HWND dlg, const Texts& t) {
  for (const char* item : t.items) {
    SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendDlgItemMessage(dlg, kList, LB_SETCURSEL, 1, 0);
  SendDlgItemMessage(dlg, kCombo, CB_SETCURSEL, 0, 0);
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  // The third state exists only for a three-state button, which is why kCheck3 is BS_AUTO3STATE
  // and kCheck is not.
  CheckDlgButton(dlg, kCheck3, BST_INDETERMINATE);
  CheckDlgButton(dlg, kRadio2, BST_CHECKED);
}

TEST(ControlsPainted, ADialogOfEveryBasicControlInTheEnglishAndTheJapaneseFont) {
  std::vector<DRAWITEMSTRUCT> drawn;
  // Set before any dialog is made, so that the first paint request is already recorded.
  g_drawn = &drawn;
  const Texts english{
      "Every control", "Options", "Repeat", "Shuffle", "In order",
      "Title:",        "Morning", "OK",     "Cancel",  {"Track one", "Track two", "Track three"}};
  const Texts japanese{"すべてのコントロール",
                       "設定",
                       "繰り返し",
                       "シャッフル",
                       "順番",
                       "タイトル:",
                       "朝の音楽",
                       "OK",
                       "キャンセル",
                       {"曲 1", "曲 2", "曲 3"}};
  struct Case {
    const char* golden;
    const Texts* texts;
    const char* font;
    int points;
  } cases[] = {{"dialog_english", &english, "MS Shell Dlg", 8},
               {"dialog_japanese", &japanese, "MS UI Gothic", 9}};
  for (const Case& c : cases) {
    DialogTemplate t = every_control(*c.texts, c.font, c.points);
    HWND dlg = CreateDialogIndirectParam(&t, nullptr, owner_proc, 0);
    ASSERT_NE(dlg, nullptr);
    // Filled while still hidden, so the captured picture shows the final items and check marks.
    fill(dlg, *c.texts);
    ShowWindow(dlg, SW_SHOW);
    pump();
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(dlg, shot));
    // the template gives the client area in dialog units: 200 x 130 at the font's base units
    RECT client;
    GetClientRect(dlg, &client);
    RECT units{0, 0, 200, 130};
    // Horizontal units are quarters and vertical units eighths of the font's base units. With base
    // units of 6 x 13, for example, 200 x 130 becomes 200 * 6 / 4 = 300 by 130 * 13 / 8 = 211
    // pixels.
    MapDialogRect(dlg, &units);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    // the dialog's face, a control's own picture and the owner's
    POINT in_client{2, 2};
    // The picture covers the whole window, caption and frame included, so a client point goes to
    // screen coordinates first and then has the window's corner subtracted.
    ClientToScreen(dlg, &in_client);
    RECT wr;
    GetWindowRect(dlg, &wr);
    // The mask drops the top byte, leaving red, green and blue as 0xRRGGBB.
    EXPECT_EQ(shot.at(in_client.x - wr.left, in_client.y - wr.top) & 0xFFFFFF, 0xC0C0C0u);
    // This has to stop the test when it fails, since back() on an empty vector is undefined.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(drawn.back().CtlID, static_cast<UINT>(kOwner));
    testkit::expect_golden(
        shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / (std::string(c.golden) + ".png"));
    DestroyWindow(dlg);
    // Emptied so that the Japanese round cannot pass on requests left from the English one.
    drawn.clear();
  }
  g_drawn = nullptr;
}

TEST(ControlsPainted, PictureStaticsShowTheBitmapOrIconTheirTextNamesOrTheyAreGiven) {
  // a module whose resources hold a 20x10 bitmap (red left, blue right) and an icon of
  // 32 and 16 pixels (green, its top-left pixel transparent)
  namespace res = platform::res;
  // Makes a bitmap file's bytes from a colour function. Pixels are pushed row by row from the top,
  // and the picture goes through a temporary file because write_bmp takes a path. The bytes are
  // read into memory before the directory is removed.
  auto bmp_bytes = [](int w, int h, auto px) {
    platform::gdi::Surface s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.pixels.push_back(px(x, y));
    auto dir = testkit::make_temp_dir();
    EXPECT_EQ(platform::gdi::write_bmp((dir / "b.bmp").string(), s, 24), platform::gdi::kImageOk);
    std::ifstream in(dir / "b.bmp", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove_all(dir);
    return bytes;
  };
  auto icon = [&](int n) {
    // Only (0, 0) makes x + y zero, so a single magenta pixel marks the transparent corner and the
    // remainder is green.
    return bmp_bytes(n, n, [](int x, int y) { return x + y == 0 ? 0xFFFF00FFu : 0xFF00FF00u; });
  };
  auto dir = testkit::make_temp_dir();
  // The bitmap is stored under a name and the icon under the number 128, matching the texts
  // "STARTMARK" and "#128" of the statics below.
  ASSERT_TRUE(res::write_resource_file(
      (dir / "pics.zres").string(),
      {{res::kBitmap, LANGID_ENGLISH_US, 0, "STARTMARK",
        bmp_bytes(20, 10, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF0000FFu; })},
       {res::kIcon, LANGID_ENGLISH_US, 128, "",
        res::encode_icon({{0, 0, icon(32)}, {0, 0, icon(16)}})}},
      nullptr));
  ASSERT_TRUE(res::load_module_file("PictureStatics", (dir / "pics.zres").string()));
  // Stays in force until the test ends, so the dialog's statics and the later LoadBitmap with a
  // null module both look in this module.
  res::ModuleScope scope("PictureStatics");

  DialogTemplate d;
  d.style = WS_POPUP | DS_SETFONT;
  d.cx = 100;
  d.cy = 60;
  // The first two statics ask for 5 x 5 units, which is not the size of their pictures, so the
  // size checks below can tell that they were resized.
  d.items.push_back(DialogItem{10, "Static", "STARTMARK", SS_BITMAP, 0, 4, 4, 5, 5});
  d.items.push_back(DialogItem{11, "Static", "#128", SS_ICON, 0, 40, 4, 5, 5});
  d.items.push_back(DialogItem{12, "Static", "", SS_BITMAP, 0, 4, 30, 30, 20});
  HWND dlg = CreateDialogIndirectParam(&d, nullptr, owner_proc, 0);
  ASSERT_NE(dlg, nullptr);
  // a picture static takes its picture's size
  RECT r;
  GetClientRect(GetDlgItem(dlg, 10), &r);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 10);
  GetClientRect(GetDlgItem(dlg, 11), &r);
  // The icon holds a 32 and a 16 pixel image; the static is expected to take the larger one.
  EXPECT_EQ(r.right, 32);
  // one given by the program stays the program's
  HBITMAP given = LoadBitmap(nullptr, "STARTMARK");
  // The answer is the picture held before, here none. The handle stays with the test, which
  // deletes it at the end.
  EXPECT_EQ(
      SendDlgItemMessage(dlg, 12, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(given)), 0);
  EXPECT_EQ(SendDlgItemMessage(dlg, 12, STM_GETIMAGE, IMAGE_BITMAP, 0),
            reinterpret_cast<LRESULT>(given));
  ShowWindow(dlg, SW_SHOW);
  pump();
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(dlg, shot));
  // Reads a pixel given in a control's own coordinates. The dialog has neither caption nor border,
  // so its client area starts at the picture's corner and no offset is needed.
  auto at = [&](int id, int x, int y) {
    POINT p{x, y};
    MapWindowPoints(GetDlgItem(dlg, id), dlg, &p, 1);
    return shot.at(p.x, p.y) & 0xFFFFFF;
  };
  EXPECT_EQ(at(10, 0, 0), 0xFF0000u);
  EXPECT_EQ(at(10, 19, 9), 0x0000FFu);
  EXPECT_EQ(at(11, 0, 0), 0xC0C0C0u);  // the icon's transparent pixel shows the face
  EXPECT_EQ(at(11, 1, 0), 0x00FF00u);
  EXPECT_EQ(at(11, 31, 31), 0x00FF00u);
  EXPECT_EQ(at(12, 0, 0), 0xFF0000u);
  EXPECT_EQ(at(12, 25, 5), 0xC0C0C0u);  // beyond the bitmap
  // Destroyed before the bitmap is queried, so a static that freed a picture it was given would
  // make GetObject fail.
  DestroyWindow(dlg);
  BITMAP bm;
  EXPECT_TRUE(GetObject(given, sizeof bm, &bm));  // still the program's
  DeleteObject(given);
  std::filesystem::remove_all(dir);
}

TEST(ControlsPainted, BitmapButtonsShowTheirPictureInPlaceOfTheirText) {
  // a 12x8 red picture with a blue top-left pixel, to see where it lands
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen rather than the memory context, because a new memory context
  // holds a monochrome bitmap and would give a monochrome picture.
  HBITMAP pic = CreateCompatibleBitmap(screen, 12, 8);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, pic);
  // Right and bottom edges are excluded, so the corner rectangle covers exactly one pixel.
  RECT all{0, 0, 12, 8}, corner{0, 0, 1, 1};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &all, red);
  FillRect(mem, &corner, blue);
  // The bitmap must leave this context before the buttons use it, since a bitmap can be selected
  // into only one context at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  DialogTemplate d;
  d.style = WS_POPUP | DS_SETFONT;
  d.cx = 120;
  d.cy = 60;
  d.items.push_back(
      DialogItem{20, "Button", "Push", BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 0, 4, 4, 40, 14});
  d.items.push_back(DialogItem{21, "Button", "Check", BS_AUTOCHECKBOX | BS_BITMAP | WS_TABSTOP, 0,
                               4, 24, 60, 10});
  d.items.push_back(DialogItem{22, "Button", "Icon", BS_PUSHBUTTON | BS_ICON, 0, 60, 4, 40, 14});
  HWND dlg = CreateDialogIndirectParam(&d, nullptr, owner_proc, 0);
  ASSERT_NE(dlg, nullptr);
  // Both buttons share one bitmap, which works only because neither takes ownership of it.
  for (int id : {20, 21})
    EXPECT_EQ(SendDlgItemMessage(dlg, id, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pic)),
              0);
  EXPECT_EQ(SendDlgItemMessage(dlg, 20, BM_GETIMAGE, IMAGE_BITMAP, 0),
            reinterpret_cast<LRESULT>(pic));
  EXPECT_EQ(SendDlgItemMessage(dlg, 20, BM_GETIMAGE, IMAGE_ICON, 0), 0);  // not an icon
  EXPECT_EQ(SendDlgItemMessage(dlg, 20, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(pic)),
            reinterpret_cast<LRESULT>(pic));  // the one it had
  EXPECT_EQ(SendDlgItemMessage(dlg, 22, BM_GETIMAGE, IMAGE_ICON, 0),
            0);  // none given: its face only
  ShowWindow(dlg, SW_SHOW);
  pump();
  // Captures the control alone, so coordinates are its own, and takes a new picture on each call,
  // so a state change between two calls is seen.
  auto pixel = [&](int id, int x, int y) {
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(GetDlgItem(dlg, id), shot));
    return shot.at(x, y) & 0xFFFFFF;
  };
  RECT push, check;
  GetClientRect(GetDlgItem(dlg, 20), &push);
  GetClientRect(GetDlgItem(dlg, 21), &check);
  // in the middle of the push button, one pixel down and right while it is pushed
  int x = (push.right - 12) / 2, y = (push.bottom - 8) / 2;
  EXPECT_EQ(pixel(20, x, y), 0x0000FFu);
  EXPECT_EQ(pixel(20, x + 11, y + 7), 0xFF0000u);
  EXPECT_EQ(pixel(20, x - 1, y), 0xC0C0C0u);
  // Shows the button as pushed without a click, so the shifted picture can be captured while it is
  // held down.
  SendDlgItemMessage(dlg, 20, BM_SETSTATE, TRUE, 0);
  pump();
  EXPECT_EQ(pixel(20, x + 1, y + 1), 0x0000FFu);
  // beside a check box's box, where its label goes
  int cy = (check.bottom - 8) / 2;
  EXPECT_EQ(pixel(21, 17, cy), 0x0000FFu);
  EXPECT_EQ(pixel(21, 17 + 11, cy + 7), 0xFF0000u);
  DestroyWindow(dlg);
  BITMAP bm;
  EXPECT_TRUE(GetObject(pic, sizeof bm, &bm));  // still the program's
  DeleteObject(pic);
  DeleteObject(red);
  DeleteObject(blue);
}

// What the user does to a message box on the screen: one step each time the thread's
// timer comes while the box's loop runs.
std::vector<std::function<void(HWND box)>>* g_box_steps;
// The key by which box_step finds the box, so it must differ from the title of any other top-level
// window.
const char* g_box_caption;

// Runs at most one step per tick. A tick that comes before the box exists uses up no step, so a
// slow start loses nothing.
void box_step(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindow(nullptr, g_box_caption);
  if (!box || g_box_steps->empty()) return;
  // Taken out of the list before it runs: a step may close the box or let messages run, and a tick
  // arriving meanwhile must not find the same step again.
  auto step = std::move(g_box_steps->front());
  g_box_steps->erase(g_box_steps->begin());
  step(box);
}

TEST(ControlsPainted, WithAPresenterAMessageBoxIsADialogTheUserAnswers) {
  // With no hook to answer in its place, MessageBox depends on whether a top-level listener is
  // set.
  platform::ui::set_message_box_hook(nullptr);
  platform::ui::set_top_level_listener(
      [](HWND, platform::ui::TopLevelChange) {});  // a presenter shows our windows
  // Returns a step rather than pressing the key. The focus is looked up when the step runs, so the
  // key goes to whichever control of the box has it then.
  auto key = [](UINT vk) { return [vk](HWND) { platform::ui::user_key(GetFocus(), vk); }; };
  // Presses and releases at the button's centre in screen coordinates, both at the same point so
  // that it counts as a click.
  auto click = [](int id) {
    return [id](HWND box) {
      RECT r;
      GetWindowRect(GetDlgItem(box, id), &r);
      POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      platform::ui::user_mouse(c, WM_LBUTTONDOWN);
      platform::ui::user_mouse(c, WM_LBUTTONUP);
    };
  };
  const std::string long_text =
      "The folder \"Music\" holds 1204 files that are not in the library yet. Do you want to add "
      "them now? "
      "Adding them can take a few minutes, and while they are added the library shows only the "
      "files it "
      "already knew. Files that cannot be read are left out and listed when the adding is done, so "
      "that "
      "you can look at them later. Choose No to leave the folder as it is.";
  struct Case {
    const char* what;
    UINT type;
    std::vector<std::function<void(HWND)>> steps;
    int answer;
  };
  // Each case's name is also the caption of its box, and its steps run in order. In the last case
  // Escape must leave the box open, or the Enter after it would remain unused and the answer would
  // not be IDYES.
  std::vector<Case> cases = {
      {"Enter takes the default button", MB_OKCANCEL | MB_ICONINFORMATION, {key(VK_RETURN)}, IDOK},
      {"Escape cancels", MB_OKCANCEL, {key(VK_ESCAPE)}, IDCANCEL},
      {"the second button as the default",
       MB_YESNO | MB_DEFBUTTON2 | MB_ICONHAND,
       {key(VK_RETURN)},
       IDNO},
      {"Escape answers a box of one button with it",
       MB_OK | MB_ICONEXCLAMATION,
       {key(VK_ESCAPE)},
       IDOK},
      {"a click on a button", MB_YESNOCANCEL, {click(IDNO)}, IDNO},
      {"a box without Cancel ignores Escape",
       MB_YESNO | MB_ICONQUESTION,
       {[&](HWND box) {
          // the text wraps within the box, which stays within the screen
          RECT t, b, work;
          // 0xFFFF is the id of the static that holds a message box's text.
          GetWindowRect(GetDlgItem(box, 0xFFFF), &t);
          GetWindowRect(box, &b);
          SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
          EXPECT_GT(t.bottom - t.top, 20);
          // Allows three quarters of the work area plus 20 pixels: on a work area 1024 wide, 768 +
          // 20 = 788.
          EXPECT_LE(b.right - b.left, (work.right - work.left) * 3 / 4 + 20);
          EXPECT_GE(b.left, work.left);
          platform::gdi::Surface shot;
          EXPECT_TRUE(platform::ui::capture_window(box, shot));
          testkit::expect_golden(
              shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "message_box.png");
        },
        key(VK_ESCAPE), key(VK_RETURN)},
       IDYES},
  };
  // Not const, because box_step removes the steps from the case as it runs them.
  for (auto& c : cases) {
    g_box_steps = &c.steps;
    g_box_caption = c.what;
    // With no window the system picks the timer's id, which KillTimer needs later. MessageBox
    // blocks this function, so the callback is run by the box's own message loop.
    UINT_PTR timer = SetTimer(nullptr, 0, 1, box_step);
    // The conditional yields a temporary string; binding it to a const reference keeps it alive
    // for the rest of the round, while MessageBox reads its characters.
    const std::string& text = c.type & MB_ICONQUESTION ? long_text : std::string("Short text.");
    EXPECT_EQ(MessageBox(nullptr, text.c_str(), c.what, c.type), c.answer) << c.what;
    KillTimer(nullptr, timer);
    // An empty list proves that the box stayed open until its last step.
    EXPECT_TRUE(c.steps.empty()) << c.what;
    EXPECT_EQ(FindWindow(nullptr, c.what), nullptr) << c.what;  // gone
  }
  g_box_steps = nullptr;
  // Without a listener nothing can show the box, so the call below must return by itself, with No
  // as the second button.
  platform::ui::set_top_level_listener(nullptr);
  // headless, nobody can answer: the default button at once
  EXPECT_EQ(MessageBox(nullptr, "Headless", "No presenter", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

// Pairs of control id and notification code, in order of arrival. Null means that nothing is
// recorded.
std::vector<std::pair<int, int>>* g_commands;

// WM_COMMAND carries the control's id in the low word and the notification code in the high word.
INT_PTR command_proc(HWND, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_COMMAND && g_commands) g_commands->emplace_back(LOWORD(w), HIWORD(w));
  return msg == WM_INITDIALOG;
}

// Opens the list twice: first to choose an item, then to cancel, checking state, notifications and
// selection each time.
TEST(ControlsPainted, AClickOnTheComboBoxArrowOpensItsListAndAClickOnAnItemChoosesIt) {
  std::vector<std::pair<int, int>> commands;
  g_commands = &commands;
  const Texts t{"Combo", "", "",   "",       "",
                "",      "", "OK", "Cancel", {"Track one", "Track two", "Track three"}};
  DialogTemplate d = every_control(t, "MS Shell Dlg", 8);
  HWND dlg = CreateDialogIndirectParam(&d, nullptr, command_proc, 0);
  ASSERT_NE(dlg, nullptr);
  fill(dlg, t);
  ShowWindow(dlg, SW_SHOW);
  pump();
  HWND combo = GetDlgItem(dlg, kCombo);
  RECT cr;
  GetWindowRect(combo, &cr);
  // Looks through everything since the last clear and compares the id too, because the other
  // controls send notifications to the same procedure.
  auto has = [&](int code) {
    for (auto& [id, c] : commands)
      if (id == kCombo && c == code) return true;
    return false;
  };
  // the arrow: the list opens under the field and stays open when the button comes up
  platform::ui::user_mouse(POINT{cr.right - 5, cr.top + 5}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{cr.right - 5, cr.top + 5}, WM_LBUTTONUP);
  pump();
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(has(CBN_DROPDOWN));
  // Asks for the topmost window below the field, so it finds the dropped list only if that lies
  // above the dialog and its list box.
  HWND list = WindowFromPoint(POINT{cr.left + 5, cr.top + 30});
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list, combo);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.right - lr.left, cr.right - cr.left);
  // Takes off a one-pixel border at top and bottom, then shares the rest among three rows: a list
  // 41 high gives (41 - 2) / 3 = 13 per row.
  int item = (lr.bottom - lr.top - 2) / 3;  // three items shown
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(list, shot));
  EXPECT_EQ(shot.at(5, 1 + item / 2) & 0xFFFFFF, 0x000080u);  // the current item highlighted
  // the second item: chosen, told, closed
  POINT second{lr.left + 10, lr.top + 1 + item + item / 2};
  platform::ui::user_mouse(second, WM_LBUTTONDOWN);
  platform::ui::user_mouse(second, WM_LBUTTONUP);
  pump();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(has(CBN_SELCHANGE));
  EXPECT_TRUE(has(CBN_CLOSEUP));
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Closing destroys the list window rather than hiding it, and the mouse capture must be released
  // with it.
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetCapture(), nullptr);
  // opened again, a press elsewhere closes it without a change
  commands.clear();
  platform::ui::user_mouse(POINT{cr.right - 5, cr.top + 5}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{cr.right - 5, cr.top + 5}, WM_LBUTTONUP);
  RECT dr;
  GetWindowRect(dlg, &dr);
  platform::ui::user_mouse(POINT{dr.left + 10, dr.bottom - 5}, WM_LBUTTONDOWN);
  pump();
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(has(CBN_SELCHANGE));
  EXPECT_TRUE(has(CBN_SELENDCANCEL));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  DestroyWindow(dlg);
  // Reset only after the dialog is destroyed, while the vector still exists for notifications sent
  // during the teardown.
  g_commands = nullptr;
}

// The peer is a second process with its own edit control, so the text can only get there through a
// clipboard shared between processes.
TEST(ControlsPainted, CtrlXInAnEditOfOneProcessAndCtrlVInAnEditOfAnotherMoveTheText) {
  HWND top = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr,
                            nullptr);
  HWND here = CreateWindowEx(0, "Edit", "Morning 朝", WS_CHILD | WS_VISIBLE, 5, 5, 150, 20, top,
                             nullptr, nullptr);
  uitest::Peer peer({"edit", "Pasted"});
  HWND there = uitest::lookup("Pasted");
  ASSERT_NE(there, nullptr);
  // From 0 to -1 selects the whole text, so cutting leaves the edit empty.
  SendMessage(here, EM_SETSEL, 0, -1);
  SetFocus(here);
  platform::ui::user_keys(here, {VK_CONTROL, 'X'});
  pump();
  char text[64] = "?";
  GetWindowText(here, text, sizeof text);
  EXPECT_STREQ(text, "");
  // GetKeyState is negative while a key is down.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released again
  platform::ui::user_keys(there, {VK_CONTROL, 'V'});
  // The paste happens in the other process, whose queue pump cannot run, so the text is polled
  // until it arrives.
  EXPECT_TRUE(uitest::eventually([&] {
    char got[64] = "";
    GetWindowText(there, got, sizeof got);
    return std::string(got) == "Morning 朝";
  }));
  // a copy leaves the text where it is
  SetWindowText(here, "Evening");
  // The end is excluded: characters 0 to 3 of "Evening" are "Even".
  SendMessage(here, EM_SETSEL, 0, 4);
  platform::ui::user_keys(here, {VK_CONTROL, 'C'});
  pump();
  GetWindowText(here, text, sizeof text);
  EXPECT_STREQ(text, "Evening");
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto block = GetClipboardBytes(CF_TEXT);
  // Closed before the result is asserted, so a failure cannot leave the clipboard open.
  CloseClipboard();
  ASSERT_TRUE(block);
  EXPECT_STREQ(reinterpret_cast<const char*>(block->data()), "Even");
  // Closing the peer's window comes before the wait, which needs the other process to end.
  SendMessage(GetParent(there), WM_CLOSE, 0, 0);
  peer.wait();
  DestroyWindow(top);
}

}  // namespace

// "&" marks a label's mnemonic and "&&" draws one "&"; SS_NOPREFIX statics draw every "&".
TEST(ControlsPainted, LabelsTakeTheAmpersandAsTheirMnemonicMark) {
  struct Case {
    const char* cls;
    const char* marked;
    const char* plain;
    DWORD plain_style;
  };
  // The first pair compares "&&" with a plain "&" under SS_NOPREFIX. The others expect "&Apply" to
  // look just like "Apply", so the mnemonic must show neither an "&" nor an underline.
  const Case cases[] = {
      {"Static", "Black && White", "Black & White", SS_NOPREFIX},
      {"Static", "&Apply", "Apply", 0},
      {"Button", "&Apply", "Apply", BS_PUSHBUTTON},
  };
  for (const Case& c : cases) {
    // Uses the same position and size for each text, so two pictures can differ only through the
    // control's text and style. Destroying the top window takes its child with it.
    auto shot_of = [&](const char* text, DWORD style) {
      HWND top = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 30, nullptr,
                                nullptr, nullptr);
      CreateWindowEx(0, c.cls, text, WS_CHILD | WS_VISIBLE | style, 5, 5, 110, 20, top, nullptr,
                     nullptr);
      pump();
      platform::gdi::Surface shot;
      EXPECT_TRUE(platform::ui::capture_window(top, shot));
      DestroyWindow(top);
      return shot.pixels;
    };
    // Compared as a std::string, since comparing the pointers would not compare the class names.
    const DWORD marked_style = std::string(c.cls) == "Button" ? BS_PUSHBUTTON : 0;
    EXPECT_EQ(shot_of(c.marked, marked_style), shot_of(c.plain, c.plain_style))
        << c.cls << " " << c.marked;
  }
}
