// The MD player window's resources in English and Japanese: template 102 (every control is
// placed by the layout table in pixels when the window opens), the progress window 130, the
// About box 100, menu 129, accelerators 175 and the window's strings.

#include <map>
#include <string>

#include "DeckPlayerResources.h"
#include "DeckPlayerStrings.h"
#include "EditSteps.h"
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

// Holds one language's texts for the main, progress and About windows, the menu bar and the string
// table. kEnglish and kJapanese fill it by position, and nearly all members are plain char
// pointers, so two members swapped here without the same swap in both tables still compile and
// trade their texts on the screen.
struct Texts {
  const char *caption, *font;
  // Goes with the font into the dialog templates: 8 for the English font, 9 for the Japanese one.
  int point_size;
  // Button texts, kept apart from the menu texts below even where both lead to the same action.
  // Power has one button but two menu items, powerOn and powerOff.
  const char *power, *eject, *record, *stop, *play, *pause, *previous, *next, *rewind, *forward;
  const char *move, *divide, *combine, *abErase, *erase, *startDub, *endDub, *label;
  // textSet and time are used twice in MainTemplate, as the text of a button and as the static
  // caption that goes with it.
  const char *discName, *textSet, *time;
  // An ampersand marks the letter that picks the item and should differ within one menu, as N, F,
  // E, L and C do in the File menu. What follows a tab is shown text only; the key itself is bound
  // in Register.
  const char *file, *powerOn, *powerOff, *ejectItem, *close, *control, *playItem, *stopItem,
      *pauseItem, *nextItem, *previousItem, *recordItem, *startDubItem, *endDubItem, *view,
      *timeDisplay, *elapsedTrack, *restTrack, *elapsedDisc, *restDisc, *help, *about;
  const char *aboutCaption, *version;
  // String table entries by id. The map keeps the first of two entries with the same id and drops
  // the other without an error. Register reads kStrReadingCaption with at(), which throws if that
  // entry is missing.
  std::map<UINT, const char*> strings;
};

// The map is filled at run time, so RegisterWindowResources must not be called from another file's
// static initialiser, where this table may not be built yet. The patterns are printf formats:
// %02d:%02d turns 3 and 5 into 03:05. The leading space of the time format holds the place of the
// minus in the remaining format, so " 003:05" and "-003:05" are both seven characters long.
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

// Holds the same ids as the English map, and its patterns take the same numbers, so code that
// loads a string need not know the language. A translation that changes a conversion such as %d
// would break its callers in Japanese alone. MainMenu recognises the language by the address of
// this object, so it has to be passed by reference, not as a copy.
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

// The edit windows' and the edit menus' texts.
struct EditTexts {
  // Shared by the move, separate, combine and confirm windows. The A-B erase window takes only
  // cancel, since its OK button carries abSetB.
  const char *ok, *cancel;
  const char *moveCaption, *moveConfirm, *moveTo;
  const char *separateCaption, *separateAsk;
  // One sentence cut into pieces around three number boxes. With 2, 3 and 2 in the boxes the
  // English reads "combine 2 th content and 3 th content into 2 th content ?". CombineTemplate
  // fixes the order of the boxes, so a translation has to be worded around that order.
  const char *combineCaption, *combineAsk, *combineAnd, *combineTh, *combineInto, *combineEnd,
      *exchange;
  const char *deleteCaption, *deleteAsk;
  const char *eraseAllCaption, *eraseAllAsk;
  // abStep2Line1 and abStep2Line2 end up in one control with a line break between them; the other
  // step texts have a control each.
  const char *abCaption, *abStep1, *abSetA, *abStep2, *abStep2Line1, *abStep2Line2, *abNearB,
      *abStep3, *abSetB;
  // Texts of the menu bar; the next row serves the context menu. The wording may differ while the
  // command is the same: separateItem and separateCtx both send kCmdDivide, deleteItem and
  // deleteCtx both send kCmdErase.
  const char *editMenu, *moveItem, *deleteItem, *combineItem, *abItem, *separateItem, *eraseAllItem;
  const char *playCtx, *modifyCtx, *moveCtx, *separateCtx, *combineCtx, *abCtx, *deleteCtx;
  // Ctrl+P in this text and F1 in the next one are for display. The keys work through the
  // accelerators in Register, so the text and the table have to change together.
  const char* labelPrintItem;
  const char* helpItem;
};

// Named initialisers must follow the order of the declaration. A member left out still compiles
// and becomes a null pointer, so a new text needs a line here and in kJapaneseEdit.
const EditTexts kEnglishEdit{
    .ok = "OK",
    .cancel = "Cancel",
    .moveCaption = "Move Content",
    .moveConfirm = "Please confirm: move content",
    .moveTo = "to position",
    .separateCaption = "Separate Content",
    .separateAsk = "Are you sure you want to separate Content ?",
    .combineCaption = "Combine Contents",
    .combineAsk = "Are you sure you want to combine",
    .combineAnd = "th content and",
    .combineTh = "th content",
    .combineInto = "into",
    .combineEnd = "th content ?",
    .exchange = "Exchange",
    .deleteCaption = "Delete Contents",
    .deleteAsk = "Are you sure you want to delete the selected Content?",
    .eraseAllCaption = "All Erase",
    .eraseAllAsk = "Are you sure you want to delete all data of disc to be a blank disc?",
    .abCaption = "A-B Erase",
    .abStep1 = "STEP1 point A Setting",
    .abSetA = "Set point A",
    .abStep2 = "STEP2 point B Tentative Setting",
    .abStep2Line1 = "Play the end of the point you want to delete,",
    .abStep2Line2 = " and click the [Near point B]",
    .abNearB = "Near point B",
    .abStep3 = "STEP3 point B Setting",
    .abSetB = "Set B Point",
    .editMenu = "&Edit",
    .moveItem = "&Move...",
    .deleteItem = "De&lete Contents...",
    .combineItem = "C&ombine...",
    .abItem = "&A-B Erase...",
    .separateItem = "&Separate Content",
    .eraseAllItem = "All E&rase...",
    .playCtx = "&Play",
    .modifyCtx = "Modify &Name",
    .moveCtx = "&Move...",
    .separateCtx = "&Separate...",
    .combineCtx = "C&ombine...",
    .abCtx = "&A-B Erase",
    .deleteCtx = "De&lete",
    .labelPrintItem = "&Label print...\tCtrl+P",
    .helpItem = "Orvex &Help\tF1",
};

// The combine pieces are split differently from the English: combineInto opens a new clause before
// the result box, because the boxes themselves stay where they are.
const EditTexts kJapaneseEdit{
    .ok = "OK",
    .cancel = "キャンセル",
    .moveCaption = "曲の移動",
    .moveConfirm = "移動する曲の番号",
    .moveTo = "移動先の位置",
    .separateCaption = "曲の分割",
    .separateAsk = "曲を分割してもよろしいですか？",
    .combineCaption = "曲の結合",
    .combineAsk = "次の曲を結合してもよろしいですか",
    .combineAnd = "曲目と",
    .combineTh = "曲目を",
    .combineInto = "結合後",
    .combineEnd = "曲目にします",
    .exchange = "入れ替え",
    .deleteCaption = "曲の削除",
    .deleteAsk = "選択した曲を削除してもよろしいですか？",
    .eraseAllCaption = "全消去",
    .eraseAllAsk = "ディスクのすべてのデータを消去して空のディスクにしてもよろしいですか？",
    .abCaption = "A-B 消去",
    .abStep1 = "STEP1 A 点の設定",
    .abSetA = "A 点を設定",
    .abStep2 = "STEP2 B 点の仮設定",
    .abStep2Line1 = "消去したい部分の終わりまで再生して、",
    .abStep2Line2 = "[B 点付近] をクリックしてください",
    .abNearB = "B 点付近",
    .abStep3 = "STEP3 B 点の設定",
    .abSetB = "B 点を設定",
    .editMenu = "編集(&E)",
    .moveItem = "移動(&M)...",
    .deleteItem = "曲の削除(&L)...",
    .combineItem = "結合(&O)...",
    .abItem = "A-B 消去(&A)...",
    .separateItem = "分割(&S)",
    .eraseAllItem = "全消去(&R)...",
    .playCtx = "再生(&P)",
    .modifyCtx = "名前の変更(&N)",
    .moveCtx = "移動(&M)...",
    .separateCtx = "分割(&S)...",
    .combineCtx = "結合(&O)...",
    .abCtx = "A-B 消去(&A)",
    .deleteCtx = "削除(&L)",
    .labelPrintItem = "ラベル印刷(&L)...\tCtrl+P",
    .helpItem = "Orvex ヘルプ(&H)\tF1",
};

// Gives the edit windows their common frame, title bar and font, with no controls yet. The caller
// must fit its controls into cx and cy, as nothing here grows the window. The sizes are dialog
// units, which follow the font, so one set of numbers serves both languages.
DialogTemplate EditTemplate(const Texts& x, const char* caption, short cx, short cy) {
  DialogTemplate t{caption, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, cx, cy};
  t.font = x.font;
  t.point_size = x.point_size;
  return t;
}

// Appends OK and Cancel as the next two tab stops. left is the edge of OK; Cancel starts 58
// further on, 50 for OK and 8 for the gap. With left at 35, OK covers 35 to 85 and Cancel 93 to
// 143.
void AddButtons(DialogTemplate& t, const EditTexts& e, short y, short left) {
  // The dialog manager turns Enter into IDOK through the default button and Escape into IDCANCEL,
  // so these two ids must stay as they are for the keyboard to work.
  t.items.push_back({IDOK, "Button", e.ok, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, left, y, 50, 14});
  // left + 58 is an int in C++, and brace initialisation refuses to narrow such a value to a short
  // on its own, hence the cast.
  t.items.push_back(
      {IDCANCEL, "Button", e.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, short(left + 58), y, 50, 14});
}

// Pairs the number of the content to move with a box for its new position. The labels have id -1
// because nothing needs to look them up.
DialogTemplate MoveTemplate(const Texts& x, const EditTexts& e) {
  DialogTemplate t = EditTemplate(x, e.moveCaption, 186, 70);
  t.items.push_back({-1, "Static", e.moveConfirm, SS_LEFT, 0, 10, 10, 120, 8});
  // Read-only and without a tab stop, so the target box below is the first place Tab can reach.
  // Top 8 and height 12 put its middle at 14, level with the label at top 10 and height 8.
  t.items.push_back({kMoveContent, "Edit", "", ES_READONLY | WS_BORDER, 0, 136, 8, 40, 12});
  t.items.push_back({-1, "Static", e.moveTo, SS_LEFT, 0, 10, 28, 120, 8});
  // ES_NUMBER holds back typed characters other than digits. It sets no upper limit, so the
  // template alone does not tie the number to the tracks on the disc.
  t.items.push_back(
      {kMoveTarget, "Edit", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 136, 26, 40, 12});
  AddButtons(t, e, 48, 35);
  return t;
}

// The slider row fills the 210 units with margins of 10: minus from 10 to 30, slider from 34 to
// 176, plus from 180 to 200. The template gives the slider no range; that has to be set by message
// once the window exists.
DialogTemplate SeparateTemplate(const Texts& x, const EditTexts& e) {
  DialogTemplate t = EditTemplate(x, e.separateCaption, 210, 84);
  t.items.push_back({-1, "Static", e.separateAsk, SS_LEFT, 0, 10, 8, 190, 8});
  t.items.push_back(
      {kDivideSlider, TRACKBAR_CLASS, "", TBS_AUTOTICKS | WS_TABSTOP, 0, 34, 22, 142, 20});
  // Unlike their counterparts in the A-B erase window, these two step buttons have no tab stop, so
  // Tab goes from the slider straight to OK.
  t.items.push_back({kDivideMinus, "Button", "-", BS_PUSHBUTTON, 0, 10, 24, 20, 14});
  t.items.push_back({kDividePlus, "Button", "+", BS_PUSHBUTTON, 0, 180, 24, 20, 14});
  AddButtons(t, e, 62, 47);
  return t;
}

// Lays the question out on two lines, with text and number boxes in turn. A longer text must still
// fit its own slot: the first line has 140 units before the box at 152, and combineInto has only
// 24 before the box at 110.
DialogTemplate CombineTemplate(const Texts& x, const EditTexts& e) {
  DialogTemplate t = EditTemplate(x, e.combineCaption, 236, 80);
  // Adds a read-only box 24 units wide. It captures t by reference, so the boxes land in the list
  // between the labels in call order.
  auto number = [&](int id, short left, short top) {
    t.items.push_back({id, "Edit", "", ES_READONLY | WS_BORDER, 0, left, top, 24, 12});
  };
  t.items.push_back({-1, "Static", e.combineAsk, SS_LEFT, 0, 10, 10, 140, 8});
  number(kCombineFirst, 152, 8);
  t.items.push_back({-1, "Static", e.combineAnd, SS_LEFT, 0, 180, 10, 54, 8});
  number(kCombineSecond, 10, 26);
  t.items.push_back({-1, "Static", e.combineTh, SS_LEFT, 0, 38, 28, 44, 8});
  t.items.push_back({-1, "Static", e.combineInto, SS_LEFT, 0, 84, 28, 24, 8});
  number(kCombineResult, 110, 26);
  t.items.push_back({-1, "Static", e.combineEnd, SS_LEFT, 0, 138, 28, 90, 8});
  AddButtons(t, e, 54, 14);
  // Comes after OK and Cancel, so it is the last tab stop. It ends at 172 + 54 = 226, which leaves
  // a margin of 10 in the 236 units.
  t.items.push_back(
      {kCombineExchange, "Button", e.exchange, BS_PUSHBUTTON | WS_TABSTOP, 0, 172, 54, 54, 14});
  return t;
}

// Serves both the delete and the erase-all window, which differ in caption and question alone.
// What gets erased is not recorded in the template; the code that opens it has to know from the
// template id it used.
DialogTemplate ConfirmTemplate(const Texts& x, const EditTexts& e, const char* caption,
                               const char* ask) {
  DialogTemplate t = EditTemplate(x, caption, 236, 62);
  // A left-aligned static wraps at its width, and a height of 20 leaves room for two lines of 8.
  // The longest question here, the one for erasing the whole disc, depends on that.
  t.items.push_back({-1, "Static", ask, SS_LEFT, 0, 10, 10, 216, 20});
  AddButtons(t, e, 40, 63);
  return t;
}

// Stacks the three steps as group boxes with gaps of 4: 4 to 60, 64 to 124 and 128 to 172. Cancel
// lies below them from 176 to 190, inside a height of 196. Changing the height of one group means
// moving all that follows it.
DialogTemplate ABEraseTemplate(const Texts& x, const EditTexts& e) {
  DialogTemplate t = EditTemplate(x, e.abCaption, 220, 196);
  // A group box is just a frame with a title. The controls within it are siblings, not children,
  // so moving or hiding the group leaves them as they are.
  auto group = [&](int id, const char* text, short top, short height) {
    t.items.push_back({id, "Button", text, BS_GROUPBOX, 0, 7, top, 206, height});
  };
  // Makes the minus and plus buttons at the ends of a slider. With the slider they fill a row from
  // 14 to 206, inside the frame's 7 to 213.
  auto small = [&](int id, const char* text, short left, short top) {
    t.items.push_back({id, "Button", text, BS_PUSHBUTTON | WS_TABSTOP, 0, left, top, 20, 14});
  };
  // Both sliders share the same left edge and width, so equal positions on A and B line up when
  // they have equal ranges.
  auto slider = [&](int id, short top) {
    t.items.push_back({id, TRACKBAR_CLASS, "", TBS_AUTOTICKS | WS_TABSTOP, 0, 36, top, 148, 20});
  };
  group(kABGroup1, e.abStep1, 4, 56);
  small(kABMinusA, "-", 14, 18);
  slider(kABSliderA, 16);
  small(kABPlusA, "+", 186, 18);
  t.items.push_back({kABSetA, "Button", e.abSetA, BS_PUSHBUTTON | WS_TABSTOP, 0, 76, 40, 68, 14});
  group(kABGroup2, e.abStep2, 64, 60);
  // The joined text is a temporary that lives until push_back returns, so the item has to keep its
  // own copy of the characters and not the pointer. The height of 18 holds the two lines.
  t.items.push_back({kABStep2Text, "Static",
                     (std::string(e.abStep2Line1) + "\n" + e.abStep2Line2).c_str(), SS_LEFT, 0, 14,
                     76, 192, 18});
  t.items.push_back({kABRewind, "Button", "<<", BS_PUSHBUTTON | WS_TABSTOP, 0, 14, 102, 30, 14});
  t.items.push_back({kABForward, "Button", ">>", BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 102, 30, 14});
  t.items.push_back(
      {kABNearB, "Button", e.abNearB, BS_PUSHBUTTON | WS_TABSTOP, 0, 126, 102, 80, 14});
  group(kABGroup3, e.abStep3, 128, 44);
  small(kABMinusB, "-", 14, 140);
  slider(kABSliderB, 138);
  small(kABPlusB, "+", 186, 140);
  // The last step doubles as the dialog's OK: setting point B sends IDOK, and Enter does the same.
  // For this reason AddButtons is not used here, and Cancel is placed on its own.
  t.items.push_back({IDOK, "Button", e.abSetB, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 76, 156, 68, 14});
  t.items.push_back(
      {IDCANCEL, "Button", e.cancel, BS_PUSHBUTTON | WS_TABSTOP, 0, 163, 176, 50, 14});
  return t;
}

// The outer entry has no text and is just a holder: the menu that pops up is its first submenu.
// The commands are those of the Edit menu, apart from kCmdPlaySelected and kCmdModifyName, so a
// handler need not know which menu was used. Entries with id 0 and MF_SEPARATOR draw a line and
// send nothing.
MenuTemplate ContextMenu(const EditTexts& e) {
  return MenuTemplate{{{0,
                        "",
                        0,
                        {{kCmdPlaySelected, e.playCtx},
                         {0, "", MF_SEPARATOR},
                         {kCmdModifyName, e.modifyCtx},
                         {0, "", MF_SEPARATOR},
                         {kCmdMove, e.moveCtx},
                         {kCmdDivide, e.separateCtx},
                         {kCmdCombine, e.combineCtx},
                         {kCmdABErase, e.abCtx},
                         {kCmdErase, e.deleteCtx}}}}};
}

// Template 102: the controls in the order of their tab stops; the layout places them.
DialogTemplate MainTemplate(const Texts& x) {
  // The order of push_back calls below decides both the tab order and which control lies in front,
  // so a new control must be inserted at the right place and not simply at the end.
  DialogTemplate t;
  t.caption = x.caption;
  t.font = x.font;
  t.point_size = x.point_size;
  // WS_THICKFRAME lets the user resize the window, so the positions of the controls cannot be
  // taken as fixed by the template.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME;
  t.cx = 212;
  t.cy = 227;
  // Every button draws its own picture; its text names it for the keyboard and helpers.
  auto button = [&](int id, const char* text) {
    // BS_OWNERDRAW leaves the painting to the parent window, so a new button also has to be known
    // to the painting code. Without an entry in the layout table it would stay at 0, 0 in this
    // size.
    t.items.push_back({id, "Button", text, BS_OWNERDRAW | WS_TABSTOP, 0, 0, 0, 20, 12});
  };
  auto panel = [&](int id, const char* text = "") {
    // SS_NOTIFY lets a static report clicks and take the mouse; a static without it lets the mouse
    // through to what lies behind.
    t.items.push_back({id, "Static", text, SS_LEFT | SS_NOTIFY, 0, 0, 0, 20, 8});
  };
  // Only the first entry spells out std::pair. It fixes the element type of the list, and the
  // plain braces after it are converted to that type.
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
  // ES_AUTOHSCROLL lets a name run on past the visible width; without it typing would stop at the
  // edge of the box.
  t.items.push_back(
      {kDiscName, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 0, 0, 40, 12});
  // The button paints a picture, so its text is not what the user reads; the static after it
  // carries the visible caption. The time button below follows the same pattern.
  button(kTextSetButton, x.textSet);
  t.items.push_back(
      {kTextSetCaption, "Static", x.textSet, SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 20, 8});
  button(kTimeModeButton, x.time);
  t.items.push_back({kTimeCaption, "Static", x.time, SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 20, 8});
  // The display: its panels lie over the frame, so they come first.
  panel(kTimePanel);
  panel(kInputModePanel);
  panel(kChannelPanel);
  // These labels start out empty. Their words, such as "INPUT MODE" and "50%", are in the string
  // table and not in the template.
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
  // The template defines no columns, and a report view shows no rows until they are added.
  // LVS_SHOWSELALWAYS keeps the selection visible while a button has the focus, and LVS_EDITLABELS
  // allows renaming in place. LVS_SINGLESEL is absent, so several rows can be selected at once.
  t.items.push_back(
      {kTrackList, WC_LISTVIEW, "",
       LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP,
       0, 0, 0, 100, 60});
  return t;
}

// Has neither a system menu nor a button, so the window offers no close box and has to be ended by
// the code that opened it.
DialogTemplate ProgressTemplate(const Texts& x, const char* caption) {
  DialogTemplate t{caption, DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 184, 60};
  t.font = x.font;
  t.point_size = x.point_size;
  t.items.push_back({kProgressStatus, "Static", "", SS_LEFT, 0, 15, 12, 154, 10});
  t.items.push_back({kProgressBar, PROGRESS_CLASS, "", 0, 0, 15, 34, 154, 13});
  // Right-aligned and ending at 129 + 40 = 169, the same edge as the bar at 15 + 154, so the
  // figure stays flush with the bar as it grows from one digit to three.
  t.items.push_back({kProgressPercent, "Static", " 0 %", SS_RIGHT, 0, 129, 22, 40, 10});
  return t;
}

// OK is written here directly because both languages use the same word. The two text lines have id
// -1 and cannot be told apart by id.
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

// Builds the menu bar from both text tables. An entry with id 0 and a list of children opens a
// submenu; in the View menu two such submenus are nested one level deeper. The ISO8859 and ASCII
// items are not in Texts: their wording is chosen by comparing the address of x with kJapanese, so
// a copy of that table would get the English form.
MenuTemplate MainMenu(const Texts& x, const EditTexts& e) {
  return MenuTemplate{{
      {0,
       x.file,
       0,
       {{kCmdPowerOn, x.powerOn},
        {kCmdPowerOff, x.powerOff},
        {kCmdEject, x.ejectItem},
        {0, "", MF_SEPARATOR},
        {kCmdLabelPrint, e.labelPrintItem},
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
       e.editMenu,
       0,
       {{kCmdMove, e.moveItem},
        {kCmdDivide, e.separateItem},
        {kCmdCombine, e.combineItem},
        {kCmdABErase, e.abItem},
        {kCmdErase, e.deleteItem},
        {0, "", MF_SEPARATOR},
        {kCmdEraseAll, e.eraseAllItem}}},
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
      {0, x.help, 0, {{kCmdHelp, e.helpItem}, {0, "", MF_SEPARATOR}, {kCmdAbout, x.about}}},
  }};
}

// Adds one language's full set under the same ids as the other's. x and e must belong to the same
// language; a mixed pair compiles and gives windows in two languages.
void Register(LANGID lang, const Texts& x, const EditTexts& e) {
  platform::res::add_dialog(kResourceModule, lang, kMainTemplate, MainTemplate(x));
  platform::res::add_dialog(kResourceModule, lang, kMoveTemplate, MoveTemplate(x, e));
  platform::res::add_dialog(kResourceModule, lang, kSeparateTemplate, SeparateTemplate(x, e));
  platform::res::add_dialog(kResourceModule, lang, kCombineTemplate, CombineTemplate(x, e));
  platform::res::add_dialog(kResourceModule, lang, kDeleteTemplate,
                            ConfirmTemplate(x, e, e.deleteCaption, e.deleteAsk));
  platform::res::add_dialog(kResourceModule, lang, kEraseAllTemplate,
                            ConfirmTemplate(x, e, e.eraseAllCaption, e.eraseAllAsk));
  platform::res::add_dialog(kResourceModule, lang, kABEraseTemplate, ABEraseTemplate(x, e));
  platform::res::add_menu(kResourceModule, lang, kContextMenu, ContextMenu(e));
  // The progress window is registered once, with the reading caption. The erasing caption is just
  // a string in the table.
  platform::res::add_dialog(kResourceModule, lang, kProgressTemplate,
                            ProgressTemplate(x, x.strings.at(kStrReadingCaption)));
  platform::res::add_dialog(kResourceModule, lang, kAboutTemplate, AboutTemplate(x));
  platform::res::add_menu(kResourceModule, lang, kMainMenu, MainMenu(x, e));
  // With FVIRTKEY the letters are key codes, so Ctrl+P works whether or not Caps Lock is on. The
  // table is the same for both languages, and Play and Stop send the same commands as the Control
  // menu.
  platform::res::add_accelerators(kResourceModule, lang, kAccelerators,
                                  {{FVIRTKEY, VK_F1, kCmdHelp},
                                   {FVIRTKEY | FCONTROL, 'P', kCmdLabelPrint},
                                   {FVIRTKEY | FCONTROL, 'R', kCmdPlay},
                                   {FVIRTKEY | FCONTROL, 'T', kCmdStop}});
  // Goes through the map in rising id order and adds one entry per call, so a text added to the
  // map needs no further change here.
  for (const auto& [id, text] : x.strings)
    platform::res::add_strings(kResourceModule, lang, {{id, text}});
}

}  // namespace

// Adds both languages without choosing between them; the choice is left to the lookup. It has to
// run before the main window or one of its dialogs is opened.
void RegisterWindowResources() {
  Register(LANGID_ENGLISH_US, kEnglish, kEnglishEdit);
  Register(LANGID_JAPANESE, kJapanese, kJapaneseEdit);
}

}  // namespace deckplayer
