// The serial port dialog's template (English and Japanese), shipped in StackerLink.zres.
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/resources.h"

namespace {

constexpr char kModule[] = "StackerLink";
// Module name and number must match those SerialPortDialog passes to CDialog, or the dialog won't
// find its template.
constexpr UINT kTemplate = 129;

// Only what differs between the languages; the layout itself is shared.
struct Texts {
  const char *caption, *font, *group, *cancel;
  int radio_cx1, radio_cx2;
};

DialogTemplate port_dialog(const Texts& t) {
  DialogTemplate d{
      t.caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 151, 69};
  d.font = t.font;
  d.point_size = 9;
  // WS_GROUP on 1000 and again on OK bounds the radio group, so DDX_Radio counts COM1 as 0 and
  // COM2 as 1.
  d.items = {
      {-1, "Button", t.group, BS_GROUPBOX, 0, 10, 5, 69, 51},
      {1000, "Button", "COM1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 24, 14, t.radio_cx1,
       17},
      {1001, "Button", "COM2", BS_AUTORADIOBUTTON, 0, 24, 31, t.radio_cx2, 17},
      {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 88, 14, 50, 14},
      {IDCANCEL, "Button", t.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 88, 35, 50, 14},
  };
  return d;
}

// The lambda runs during static initialisation, so both languages are registered without an
// explicit call; the bool exists only to trigger it.
const bool kRegistered = [] {
  platform::res::add_dialog(
      kModule, LANGID_ENGLISH_US, kTemplate,
      port_dialog({"Serial Port Setting", "MS Sans Serif", "COM Port", "Cancel", 48, 50}));
  platform::res::add_dialog(
      kModule, LANGID_JAPANESE, kTemplate,
      port_dialog({"外部機器設定", "ＭＳ Ｐゴシック", "COMポート設定", "ｷｬﾝｾﾙ", 29, 29}));
  return true;
}();

}  // namespace
