// The bar's resources beside its window's (English): the Playlist Title dialog (template
// 305), the jacket window (template 166), its zoom menu (293) and the package number
// dialog (template 170).
#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

namespace {

namespace res = platform::res;
using namespace orvex;

const std::pair<UINT, const char*> kStrings[] = {
    {337, "This disc is not registered as a playlist."},
    {338, "These files are not registered as a playlist."},
    {339, "This file is not registered as a playlist."},
    {546, "That name is already in use. %1 is used instead."},
};

DialogTemplate PlaylistTitleTemplate() {
  DialogTemplate t;
  t.caption = "Playlist Title";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 220;
  t.cy = 84;
  t.items = {
      {kTitlePrompt, "Static", "", SS_LEFT, 0, 7, 7, 206, 18},
      {kTitleEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 7, 27, 206, 13},
      {kOpenListCheck, "Button", "Open Playlist Window", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 46,
       150, 10},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 109, 63, 50, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 163, 63, 50, 14},
  };
  return t;
}

// The jacket window: hidden when made; the window sizes itself and its picture to the
// picture it shows.
DialogTemplate JacketTemplate() {
  DialogTemplate t;
  t.caption = "package picture";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 175;
  t.cy = 209;
  t.items = {{kJacketPicture, "Static", "", SS_LEFT, 0, 3, 0, 169, 205}};
  return t;
}

DialogTemplate PackageNumberTemplate() {
  DialogTemplate t;
  t.caption = "Package Number";
  t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 160;
  t.cy = 58;
  t.items = {
      {-1, "Static", "Package number:", SS_LEFT, 0, 7, 9, 60, 10},
      {kPackageNumberEdit, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 70, 7, 83,
       13},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 49, 37, 50, 14},
      {IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 103, 37, 50, 14},
  };
  return t;
}

MenuTemplate JacketMenu() {
  MenuTemplate m;
  m.items.push_back({0,
                     "Right Click Menu",
                     0,
                     {{kCmdZoom25, "25%", 0, {}},
                      {kCmdZoom33, "33%", 0, {}},
                      {kCmdZoom50, "50%", 0, {}},
                      {kCmdZoom100, "100%", 0, {}},
                      {kCmdZoom200, "200%", 0, {}},
                      {kCmdZoom300, "300%", 0, {}},
                      {kCmdZoom400, "400%", 0, {}}}});
  return m;
}

}  // namespace

namespace orvex {

void RegisterDialogResources() {
  for (const auto& [id, text] : kStrings)
    res::add_strings(kModule, LANGID_ENGLISH_US, {{id, text}});
  res::add_dialog(kModule, LANGID_ENGLISH_US, kPlaylistTitleTemplate, PlaylistTitleTemplate());
  res::add_dialog(kModule, LANGID_ENGLISH_US, kJacketTemplate, JacketTemplate());
  res::add_dialog(kModule, LANGID_ENGLISH_US, kPackageNumberTemplate, PackageNumberTemplate());
  res::add_menu(kModule, LANGID_ENGLISH_US, kJacketMenu, JacketMenu());
}

}  // namespace orvex
