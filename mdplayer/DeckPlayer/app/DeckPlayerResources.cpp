// The MD player window's resources in English and Japanese: template 102 (every control is
// placed by the layout table in pixels when the window opens), the progress window 130, the
// About box 100, menu 129, accelerators 175 and the window's strings.

#include <map>
#include <string>

#include "DeckPlayerResources.h"
#include "DeckPlayerStrings.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/menu.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

namespace deckplayer {

namespace {

struct Texts {
  const char *caption, *font;
  int point_size;
  const char *power, *eject, *record, *stop, *play, *pause, *previous, *next, *rewind, *forward;
  const char *move, *divide, *combine, *abErase, *erase, *startDub, *endDub, *label;
  const char *discName, *textSet, *time;
  const char *file, *powerOn, *powerOff, *ejectItem, *close, *control, *playItem, *stopItem,
      *pauseItem, *nextItem, *previousItem, *recordItem, *startDubItem, *endDubItem, *view,
      *timeDisplay, *elapsedTrack, *restTrack, *elapsedDisc, *restDisc, *help, *about;
  const char *aboutCaption, *version;
  std::map<UINT, const char*> strings;
};

const Texts kEnglish{"MD Player",
                     "MS Shell Dlg",
                     8,
                     "Power",
                     "Eject",
                     "Record",
                     "Stop",
                     "Play",
                     "Pause",
                     "Previous",
                     "Next",
                     "Fast rewind",
                     "Fast forward",
                     "MOVE",
                     "DIVIDE",
                     "COMBINE",
                     "A-B ERASE",
                     "ERASE",
                     "Start dubbing",
                     "End dubbing",
                     "Label print",
                     "Disc Name",
                     "ASCII/ISO8859",
                     "Time",
                     "&File",
                     "Power O&N",
                     "Power O&FF",
                     "&Eject",
                     "&Close",
                     "&Control",
                     "&Play\tCtrl+R",
                     "&Stop\tCtrl+T",
                     "P&ause",
                     "&Next",
                     "Pre&vious",
                     "&Record",
                     "Start &dubbing",
                     "&End dubbing",
                     "&View",
                     "&Time Display",
                     "Elapsed time of &Content",
                     "Rest time of C&ontent",
                     "Elapsed time of &Package",
                     "Rest time of P&ackage",
                     "&Help",
                     "&About MD Player...",
                     "About MD Player",
                     "MD Player Version 2.0",
                     {
                         {kStrAboutItem, "MD Player Version Information..."},
                         {kStrReadingCaption, "Reading disc information"},
                         {kStrColumnNo, "No."},
                         {kStrColumnContent, "Contents"},
                         {kStrColumnDuration, "Time"},
                         {kStrReadingText, "Reading the %d th Content information"},
                         {kStrLengthFormat, "%02d:%02d"},
                         {kStrErasingCaption, "Erasing Content"},
                         {kStrErasingText, "Erasing the %d th Content..."},
                         {kStrTimeFont, "Courier New"},
                         {kStrStereo, "STEREO"},
                         {kStrMono, "MONO"},
                         {kStrRecModeFont, "MS Sans Serif"},
                         {kStrInputModeFont, "MS Sans Serif"},
                         {kStrOpt1, "OPT1"},
                         {kStrOpt2, "OPT2"},
                         {kStrAnalog, "ANALOG"},
                         {kStrCoaxial, "COAXIAL"},
                         {187, "OPT IN"},
                         {188, "CD"},
                         {189, "MD"},
                         {190, "FM"},
                         {191, "SOUND"},
                         {kStrInputModeLabel, "INPUT MODE"},
                         {kStrRecModeLabel, "REC MODE"},
                         {kStrScale0, "0%"},
                         {kStrScale50, "50%"},
                         {kStrScale100, "100%"},
                         {kStrScaleFont, "MS Sans Serif"},
                         {kStrTimeLabel, "TIME"},
                         {kStrTimeLabelFont, "MS Sans Serif"},
                         {kStrRowNumber, "%d"},
                         {kStrCaptionFont, "MS Sans Serif"},
                         {kStrTimeFormat, " %03d:%02d"},
                         {kStrRemainingFormat, "-%03d:%02d"},
                         {kStrNoTime, "---:--"},
                     }};

const Texts kJapanese{"MD プレーヤー",
                      "ＭＳ Ｐゴシック",
                      9,
                      "電源",
                      "取り出し",
                      "録音",
                      "停止",
                      "再生",
                      "一時停止",
                      "前へ",
                      "次へ",
                      "巻き戻し",
                      "早送り",
                      "移動",
                      "分割",
                      "結合",
                      "A-B 消去",
                      "消去",
                      "ダビング開始",
                      "ダビング終了",
                      "ラベル印刷",
                      "ディスク名",
                      "ASCII/ISO8859",
                      "時間",
                      "ファイル(&F)",
                      "電源オン(&N)",
                      "電源オフ(&F)",
                      "取り出し(&E)",
                      "閉じる(&C)",
                      "操作(&C)",
                      "再生(&P)\tCtrl+R",
                      "停止(&S)\tCtrl+T",
                      "一時停止(&A)",
                      "次へ(&N)",
                      "前へ(&V)",
                      "録音(&R)",
                      "ダビング開始(&D)",
                      "ダビング終了(&E)",
                      "表示(&V)",
                      "時間表示(&T)",
                      "曲の経過時間(&C)",
                      "曲の残り時間(&O)",
                      "ディスクの経過時間(&P)",
                      "ディスクの残り時間(&A)",
                      "ヘルプ(&H)",
                      "MD プレーヤーのバージョン情報(&A)...",
                      "MD プレーヤーのバージョン情報",
                      "MD プレーヤー バージョン 2.0",
                      {
                          {kStrAboutItem, "MD プレーヤーのバージョン情報..."},
                          {kStrReadingCaption, "ディスク情報を読み込んでいます"},
                          {kStrColumnNo, "No."},
                          {kStrColumnContent, "曲名"},
                          {kStrColumnDuration, "時間"},
                          {kStrReadingText, "%d 曲目の情報を読み込んでいます"},
                          {kStrLengthFormat, "%02d:%02d"},
                          {kStrErasingCaption, "曲の消去"},
                          {kStrErasingText, "%d 曲目を消去しています..."},
                          {kStrTimeFont, "Courier New"},
                          {kStrStereo, "STEREO"},
                          {kStrMono, "MONO"},
                          {kStrRecModeFont, "ＭＳ Ｐゴシック"},
                          {kStrInputModeFont, "ＭＳ Ｐゴシック"},
                          {kStrOpt1, "OPT1"},
                          {kStrOpt2, "OPT2"},
                          {kStrAnalog, "ANALOG"},
                          {kStrCoaxial, "COAXIAL"},
                          {187, "OPT IN"},
                          {188, "CD"},
                          {189, "MD"},
                          {190, "FM"},
                          {191, "SOUND"},
                          {kStrInputModeLabel, "INPUT MODE"},
                          {kStrRecModeLabel, "REC MODE"},
                          {kStrScale0, "0%"},
                          {kStrScale50, "50%"},
                          {kStrScale100, "100%"},
                          {kStrScaleFont, "ＭＳ Ｐゴシック"},
                          {kStrTimeLabel, "TIME"},
                          {kStrTimeLabelFont, "ＭＳ Ｐゴシック"},
                          {kStrRowNumber, "%d"},
                          {kStrCaptionFont, "ＭＳ Ｐゴシック"},
                          {kStrTimeFormat, " %03d:%02d"},
                          {kStrRemainingFormat, "-%03d:%02d"},
                          {kStrNoTime, "---:--"},
                      }};

// Template 102: the controls in the order of their tab stops; the layout places them.
DialogTemplate MainTemplate(const Texts& x) {
  DialogTemplate t;
  t.caption = x.caption;
  t.font = x.font;
  t.point_size = x.point_size;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
  t.cx = 212;
  t.cy = 227;
  // Every button draws its own picture; its text names it for the keyboard and helpers.
  auto button = [&](int id, const char* text) {
    t.items.push_back({id, "Button", text, BS_OWNERDRAW | WS_TABSTOP, 0, 0, 0, 20, 12});
  };
  auto panel = [&](int id, const char* text = "") {
    t.items.push_back({id, "Static", text, SS_LEFT | SS_NOTIFY, 0, 0, 0, 20, 8});
  };
  for (auto [id, text] : {std::pair{kMove, x.move},
                          {kDivide, x.divide},
                          {kCombine, x.combine},
                          {kABErase, x.abErase},
                          {kErase, x.erase},
                          {kStartDubbing, x.startDub},
                          {kEndDubbing, x.endDub},
                          {kLabelPrint, x.label}})
    button(id, text);
  t.items.push_back(
      {kDiscNameLabel, "Static", x.discName, SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 20, 8});
  t.items.push_back(
      {kDiscName, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 0, 0, 40, 12});
  button(kTextSetButton, x.textSet);
  t.items.push_back(
      {kTextSetCaption, "Static", x.textSet, SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 20, 8});
  button(kTimeModeButton, x.time);
  t.items.push_back({kTimeCaption, "Static", x.time, SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 20, 8});
  // The display: its panels lie over the frame, so they come first.
  panel(kTimePanel);
  panel(kInputModePanel);
  panel(kChannelPanel);
  for (int id : {kInputModeLabel, kRecModeLabel, kScale0, kScale50, kScale100, kTimeLabel})
    panel(id);
  panel(kUsageBar);
  panel(kFrame);
  panel(kSeparatorTop);
  panel(kSeparatorBottom);
  for (auto [id, text] : {std::pair{kPower, x.power},
                          {kEject, x.eject},
                          {kRecord, x.record},
                          {kStop, x.stop},
                          {kPlay, x.play},
                          {kPause, x.pause},
                          {kPrevious, x.previous},
                          {kNext, x.next},
                          {kFastRewind, x.rewind},
                          {kFastForward, x.forward}})
    button(id, text);
  t.items.push_back(
      {kTrackList, WC_LISTVIEW, "",
       LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP,
       0, 0, 0, 100, 60});
  return t;
}

DialogTemplate ProgressTemplate(const Texts& x, const char* caption) {
  DialogTemplate t{caption, DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 184, 60};
  t.font = x.font;
  t.point_size = x.point_size;
  t.items.push_back({kProgressStatus, "Static", "", SS_LEFT, 0, 15, 12, 154, 10});
  t.items.push_back({kProgressBar, PROGRESS_CLASS, "", 0, 0, 15, 34, 154, 13});
  t.items.push_back({kProgressPercent, "Static", " 0 %", SS_RIGHT, 0, 129, 22, 40, 10});
  return t;
}

DialogTemplate AboutTemplate(const Texts& x) {
  DialogTemplate t{
      x.aboutCaption, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 62};
  t.font = x.font;
  t.point_size = x.point_size;
  t.items.push_back({-1, "Static", x.version, SS_LEFT, 0, 12, 10, 180, 8});
  t.items.push_back({-1, "Static", "Zentaro for Linux", SS_LEFT, 0, 12, 24, 180, 8});
  t.items.push_back({IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 143, 41, 50, 14});
  return t;
}

MenuTemplate MainMenu(const Texts& x) {
  return MenuTemplate{{
      {0,
       x.file,
       0,
       {{kCmdPowerOn, x.powerOn},
        {kCmdPowerOff, x.powerOff},
        {kCmdEject, x.ejectItem},
        {0, "", MF_SEPARATOR},
        {kCmdClose, x.close}}},
      {0,
       x.control,
       0,
       {{kCmdPlay, x.playItem},
        {kCmdStop, x.stopItem},
        {kCmdPause, x.pauseItem},
        {kCmdNext, x.nextItem},
        {kCmdPrevious, x.previousItem},
        {kCmdRecord, x.recordItem},
        {0, "", MF_SEPARATOR},
        {kCmdStartDubbing, x.startDubItem},
        {kCmdEndDubbing, x.endDubItem}}},
      {0,
       x.view,
       0,
       {{0,
         "ISO8859/ASCII",
         0,
         {{kCmdTitleSetIso, &x == &kJapanese ? "ISO8859(&I)" : "&ISO8859"},
          {kCmdTitleSetAscii, &x == &kJapanese ? "ASCII(&A)" : "&ASCII"}}},
        {0,
         x.timeDisplay,
         0,
         {{kCmdTimeTrackElapsed, x.elapsedTrack},
          {kCmdTimeTrackRemaining, x.restTrack},
          {kCmdTimeDiscElapsed, x.elapsedDisc},
          {kCmdTimeDiscRemaining, x.restDisc}}}}},
      {0, x.help, 0, {{kCmdAbout, x.about}}},
  }};
}

void Register(LANGID lang, const Texts& x) {
  platform::res::add_dialog(kResourceModule, lang, kMainTemplate, MainTemplate(x));
  platform::res::add_dialog(kResourceModule, lang, kProgressTemplate,
                            ProgressTemplate(x, x.strings.at(kStrReadingCaption)));
  platform::res::add_dialog(kResourceModule, lang, kAboutTemplate, AboutTemplate(x));
  platform::res::add_menu(kResourceModule, lang, kMainMenu, MainMenu(x));
  platform::res::add_accelerators(
      kResourceModule, lang, kAccelerators,
      {{FVIRTKEY | FCONTROL, 'R', kCmdPlay}, {FVIRTKEY | FCONTROL, 'T', kCmdStop}});
  for (const auto& [id, text] : x.strings)
    platform::res::add_strings(kResourceModule, lang, {{id, text}});
}

}  // namespace

void RegisterWindowResources() {
  Register(LANGID_ENGLISH_US, kEnglish);
  Register(LANGID_JAPANESE, kJapanese);
}

}  // namespace deckplayer
