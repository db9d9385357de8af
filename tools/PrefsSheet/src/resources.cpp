// The option pages' dialog templates and the library's strings (English).
#include <string>
#include <utility>
#include <vector>

#include "OptionSheet.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

namespace prefs {

namespace {

// The pages of the common set are wide enough for its five tabs in one row; the pages
// shown alone are narrower.
constexpr int kPageWidth = 230, kCommonPageWidth = 340, kPageHeight = 136, kCommonPageHeight = 96;

DialogTemplate page(const char* caption, std::vector<DialogItem> items, int width = kPageWidth) {
  DialogTemplate t;
  t.caption = caption;
  t.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  t.cx = width;
  t.cy = width == kCommonPageWidth ? kCommonPageHeight : kPageHeight;
  t.items = std::move(items);
  return t;
}

DialogItem check(int id, const char* text, int x, int y, int cx, bool hidden = false) {
  return {id, "Button", text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x, y, cx, 10, hidden};
}
DialogItem radio(int id, const char* text, int x, int y, bool first) {
  return {id, "Button", text, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0U), 0, x,
          y,  100,      10};
}
DialogItem label(int id, const char* text, int x, int y, int cx, int cy = 8,
                 DWORD style = SS_LEFT) {
  return {id, "Static", text, style, 0, x, y, cx, cy};
}

// One row of the picture page: its name, "-", the slider, "+".
void slider_row(std::vector<DialogItem>& items, const char* name, int slider, int low, int y) {
  items.push_back(label(-1, name, 10, y + 4, 50));
  items.push_back(label(low, "-", 62, y + 4, 8, 8, SS_CENTER | SS_NOTIFY));
  items.push_back(
      {slider, TRACKBAR_CLASS, "", TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0, 72, y, 130, 16});
  items.push_back(label(low + 1, "+", 204, y + 4, 8, 8, SS_CENTER | SS_NOTIFY));
}

DialogTemplate image_page() {
  std::vector<DialogItem> items;
  items.push_back(label(-1, "0", 133, 6, 8, 8, SS_CENTER));
  slider_row(items, "Picture", IDC_PICTURE, 3202, 16);
  slider_row(items, "Brightness", IDC_BRIGHTNESS, 3204, 34);
  slider_row(items, "Color", IDC_COLOR, 3206, 52);
  slider_row(items, "Hue", IDC_HUE, 3208, 70);
  slider_row(items, "Sharpness", IDC_SHARPNESS, 3210, 88);
  items.push_back(
      {IDC_DEFAULT, "Button", "De&fault", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 112, 60, 14});
  items.push_back(
      {IDC_FOR_CRT, "Button", "for C&RT", BS_PUSHBUTTON | WS_TABSTOP, 0, 85, 112, 60, 14});
  items.push_back(
      {IDC_FOR_LCD, "Button", "for &LCD", BS_PUSHBUTTON | WS_TABSTOP, 0, 160, 112, 60, 14});
  return page("Image Quality Control", std::move(items));
}

struct Register {
  Register() {
    using platform::res::add_dialog;
    constexpr LANGID en = LANGID_ENGLISH_US;
    add_dialog(kModule, en, IDD_MONITOR,
               page("Monitor option", {check(IDC_ALWAYS_ON_TOP, "Always on &top", 14, 14, 150),
                                       check(IDC_AUTO_HIDE, "A&uto hide", 14, 30, 150, true)}));
    add_dialog(
        kModule, en, IDD_SHOW_DIALOG,
        page("Show dialog",
             {check(IDC_SHOW_MUSIC_CD, "Show dialog when music CD is inserted", 14, 14, 200),
              check(IDC_SHOW_VIDEO_CD, "Show dialog when Video CD is inserted", 14, 30, 200, true)},
             kCommonPageWidth));
    add_dialog(kModule, en, IDD_COM_PORT,
               page("COM port setting",
                    {label(IDC_COM_TEXT, "Select COM port", 14, 14, 200),
                     radio(IDC_COM1, "COM1", 24, 30, true), radio(IDC_COM2, "COM2", 24, 44, false),
                     label(IDC_COM_NOTE, "", 14, 62, 200, 24)},
                    kCommonPageWidth));
    add_dialog(
        kModule, en, IDD_MUTING,
        page("Muting", {check(IDC_MUTE, "Mute other sound input when recording", 14, 14, 200)},
             kCommonPageWidth));
    add_dialog(kModule, en, IDD_IMAGE, image_page());
    add_dialog(kModule, en, IDD_QUORVEL,
               page("Quorvel", {radio(IDC_QUORVEL_ON, "Quorvel ON", 14, 14, true),
                                radio(IDC_QUORVEL_OFF, "Quorvel OFF", 14, 30, false)}));
    add_dialog(kModule, en, IDD_ANALYZER,
               page("Display setting",
                    {{IDC_ANALYZER_GROUP, "Button", "Display Spectrum Analyzer Window", BS_GROUPBOX,
                      0, 7, 7, 216, 40},
                     check(IDC_ANALYZER, "Displays whenever playing a Music CD or Music Files.", 14,
                           24, 204)}));
    add_dialog(
        kModule, en, IDD_CD_DRIVE,
        page("CD drive setting",
             {label(-1, "Please select a CD-ROM drive to play a CD.", 14, 14, 200),
              {IDC_DRIVES, "ComboBox", "", CBS_DROPDOWN | CBS_SORT | WS_TABSTOP, 0, 14, 30, 60, 80},
              {IDC_DRIVE_APPLY, "Button", "Apply", BS_PUSHBUTTON | WS_TABSTOP, 0, 84, 29, 50, 14}},
             kCommonPageWidth));
    add_dialog(
        kModule, en, IDD_CD_INFO,
        page("Get CD information automatically settings",
             {label(-1,
                    "Set to search CD information automatically and get information if "
                    "existing when registering a CD.",
                    7, 7, 216, 20),
              check(IDC_CD_INFO_HDD, "Get CD information on HDD automatically.", 14, 32, 204),
              check(IDC_CD_INFO_CDDB, "Get CD information from CDDB (Internet).", 14, 46, 204),
              label(-1, "Give CD information on HDD priority when getting CD information.", 7, 64,
                    216, 20)},
             kCommonPageWidth));
  }
};
const Register kRegister;

const platform::res::StringTable kEnglish(kModule, LANGID_ENGLISH_US,
                                          {
                                              {IDS_SHEET_CAPTION, "Orvex Options"},
                                              {3502, "Low Contrast"},
                                              {3503, "High Contrast"},
                                              {3504, "Dark"},
                                              {3505, "Bright"},
                                              {3506, "Light"},
                                              {3507, "Deep"},
                                              {3508, "Red"},
                                              {3509, "Green"},
                                              {3510, "Soft"},
                                              {3511, "Sharp"},
                                              {3413, "Default"},
                                              {3414, "Setting for CRT"},
                                              {3415, "Setting for LCD"},
                                          });

}  // namespace

std::string load_text(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

}  // namespace prefs
