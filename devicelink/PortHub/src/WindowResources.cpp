// The port server's resources: the status and diagnostic dialogs (English and Japanese),
// its strings and its two icons (the window's and the tray's, drawn here).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devicelink/porthub/Window.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"

using namespace porthub;

namespace {

// What differs between the two languages; the labels and buttons inside the dialogs are the same
// English in both.
struct Texts {
  const char *caption, *font;
  int point_size;
};

constexpr Texts kEnglish{"COM Port Server", "MS Sans Serif", 8};
constexpr Texts kJapanese{"COMポートサーバー", "ＭＳ Ｐゴシック", 9};

// DS_SETFONT is what makes the template's font and point size count. WS_VISIBLE is absent, so the
// dialog is created hidden and waits for the tray.
constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kPaneStyle = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;

// The four ports' rows, common to both dialogs: name, state, client count.
void add_port_table(std::vector<DialogItem>& items) {
  items.push_back({-1, "Button", "", BS_GROUPBOX, 0, 7, 2, 124, 68});
  items.push_back({-1, "Static", "Status", SS_CENTER, 0, 44, 10, 36, 8});
  items.push_back({-1, "Static", "Connections", SS_CENTER, 0, 82, 10, 44, 8});
  for (int i = 0; i < 4; ++i) {
    // Rows stand 12 units apart, at 22, 34, 46 and 58. The last ends at 66, inside the group box,
    // which ends at 70.
    const int y = 22 + 12 * i;
    items.push_back({-1, "Static", "COM" + std::to_string(i + 1), SS_LEFT, 0, 14, y, 28, 8});
    // The starting texts "close" and "0" match those the CPortHubWindow constructor stores, so the
    // first Refresh has nothing to repaint here.
    items.push_back({kStateIds[i], "Static", "close", SS_CENTER, 0, 44, y, 36, 8});
    items.push_back({kCountIds[i], "Static", "0", SS_CENTER, 0, 82, y, 44, 8});
  }
}

DialogTemplate status_dialog(const Texts& t) {
  DialogTemplate d{t.caption, kDialogStyle, 0, 0, 0, 190, 92};
  d.font = t.font;
  d.point_size = t.point_size;
  add_port_table(d.items);
  // OK carries IDOK, which the message map sends to OnHide: it hides the window and does not end
  // the server.
  d.items.push_back(
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 138, 7, 45, 14});
  d.items.push_back({kResetId, "Button", "Reset", BS_PUSHBUTTON | WS_TABSTOP, 0, 138, 25, 45, 14});
  d.items.push_back({kVersionId, "Static", "", SS_LEFT, 0, 7, 78, 176, 8});
  return d;
}

// The edit ids 1012, 1013, 1014, 1019 and 1020 are the numbers FlushLog writes to, so both places
// must change together. Sent data stands on the left, received data on the right, and everything
// in arrival order along the bottom.
DialogTemplate diagnostic_dialog(const Texts& t) {
  DialogTemplate d{t.caption, kDialogStyle, 0, 0, 0, 400, 290};
  d.font = t.font;
  d.point_size = t.point_size;
  add_port_table(d.items);
  d.items.push_back({kBarLabelId, "Static", "", SS_LEFT, 0, 140, 10, 130, 8});
  d.items.push_back({kMdLabelId, "Static", "", SS_LEFT, 0, 140, 22, 130, 8});
  d.items.push_back({kVersionId, "Static", "", SS_LEFT, 0, 140, 58, 176, 8});
  d.items.push_back(
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 323, 7, 70, 14});
  d.items.push_back(
      {kResetId, "Button", "Reset Connections", BS_PUSHBUTTON | WS_TABSTOP, 0, 323, 25, 70, 14});
  d.items.push_back({-1, "Button", "Control-Tesslink Data", BS_GROUPBOX, 0, 7, 74, 386, 210});
  d.items.push_back({-1, "Static", "Send Data", SS_LEFT, 0, 14, 86, 80, 8});
  d.items.push_back({-1, "Static", "Received Data", SS_LEFT, 0, 204, 86, 80, 8});
  d.items.push_back({-1, "Static", "serial", SS_LEFT, 0, 14, 97, 40, 8});
  d.items.push_back({1020, "Edit", "", kPaneStyle, WS_EX_CLIENTEDGE, 14, 106, 182, 48});
  d.items.push_back({-1, "Static", "serial", SS_LEFT, 0, 204, 97, 40, 8});
  d.items.push_back({1019, "Edit", "", kPaneStyle, WS_EX_CLIENTEDGE, 204, 106, 182, 48});
  d.items.push_back({-1, "Static", "misc", SS_LEFT, 0, 14, 158, 40, 8});
  d.items.push_back({1014, "Edit", "", kPaneStyle, WS_EX_CLIENTEDGE, 14, 167, 182, 40});
  d.items.push_back({-1, "Static", "misc", SS_LEFT, 0, 204, 158, 40, 8});
  d.items.push_back({1013, "Edit", "", kPaneStyle, WS_EX_CLIENTEDGE, 204, 167, 182, 40});
  d.items.push_back({-1, "Static", "All Data", SS_LEFT, 0, 14, 213, 40, 8});
  d.items.push_back({-1, "Static", "( <- Received Data )", SS_LEFT, 0, 56, 213, 90, 8});
  d.items.push_back(
      {kResetDataId, "Button", "Reset Data", BS_PUSHBUTTON | WS_TABSTOP, 0, 336, 208, 50, 14});
  d.items.push_back({1012, "Edit", "", kPaneStyle, WS_EX_CLIENTEDGE, 14, 224, 372, 52});
  return d;
}

// A nine-pin serial connector over a 32 x 32 grid: a trapezoid shell in `shell`, a dark
// rim, two rows of pins.
uint32_t connector(double x, double y, uint32_t shell) {
  // Colours are ARGB, so 0 is a fully transparent pixel outside the shell.
  if (y < 9 || y >= 23) return 0;
  // The inset grows from 0 at y = 9 to 3 at y = 23: the shell spans x from 2 to 30 at its top and
  // narrows towards 5 to 27 at its bottom.
  const double inset = (y - 9) * 3.0 / 14;  // the shell narrows towards its bottom
  const double left = 2 + inset, right = 30 - inset;
  if (x < left || x >= right) return 0;
  if (x < left + 1.5 || x >= right - 1.5 || y < 10.5 || y >= 21.5) return 0xFF303030;
  // Five pins, centred at x = 8, 12, 16, 20 and 24; the four below sit at 10, 14, 18 and 22,
  // midway between them. A point within 1.3 of a centre belongs to the pin.
  for (int i = 0; i < 5; ++i)
    if (std::hypot(x - (8 + 4 * i), y - 13.5) < 1.3) return 0xFFE8E8E8;
  for (int i = 0; i < 4; ++i)
    if (std::hypot(x - (10 + 4 * i), y - 18) < 1.3) return 0xFFE8E8E8;
  return shell;
}

// Both sizes come from the same drawing, sampled once per pixel with no smoothing between shell,
// rim and pins.
std::string connector_icon(uint32_t shell) {
  std::vector<platform::res::IconImage> images;
  for (int size : {32, 16}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    // Grid units per pixel: 1 for the 32-pixel image, 2 for the 16-pixel one. Sampling at pixel
    // centres puts the small image's first pixel at 1.0 and its last at 31.0, so both stay within
    // the grid.
    const double step = 32.0 / size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels[static_cast<size_t>(y) * size + x] =
            connector((x + 0.5) * step, (y + 0.5) * step, shell);
    images.push_back({0, 0, platform::res::icon_bmp(size, size, pixels.data())});
  }
  return platform::res::encode_icon(images);
}

// The lambda runs while the program's static objects are initialised and is there for its side
// effect: the dialogs must be registered before the CPortHubWindow constructor looks for one. The
// bool merely gives it something to initialise.
const bool kRegistered = [] {
  for (const auto& [lang, texts] :
       {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
    platform::res::add_dialog(kModule, lang, kStatusDialog, status_dialog(texts));
    platform::res::add_dialog(kModule, lang, kDiagnosticDialog, diagnostic_dialog(texts));
  }
  // 21101 is the tray icon's tip; OnInitDialog joins 21102 and 31106 into the version line. The
  // Japanese table below holds only the two captions.
  platform::res::add_strings(
      kModule, LANGID_ENGLISH_US,
      {{21101, kEnglish.caption},
       {21102, kEnglish.caption},
       {21103, "OLE Initiarize error. Please check version no. of OLE librarys."},
       {31106, "Ver 3.0.00.12150"}});
  platform::res::add_strings(kModule, LANGID_JAPANESE,
                             {{21101, kJapanese.caption}, {21102, kJapanese.caption}});
  // The window's and the tray's icon differ only in the shell colour, blue here and green for the
  // tray.
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconMain,
                              connector_icon(0xFF4878B8));
  platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconTray,
                              connector_icon(0xFF48A060));
  return true;
}();

}  // namespace
