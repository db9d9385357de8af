// The bar's resources (English): its string table, the window's template 201, its icon
// and the muting picture.
#include "OrvexResources.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvexText.h"
#include "orvex/OrvexNames.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"

using namespace orvex;

namespace {

namespace res = platform::res;

// The ids are the keys by which the texts are loaded, so an entry may move within the array but
// its number must stay. Two placeholder styles are mixed: %1 is an insert for message formatting,
// while %d and %s are for printf-style formatting. A reworded or translated text has to keep the
// style and type of its placeholder. Entry 311 is a file dialog filter: descriptions and patterns
// alternate, separated by |, a semicolon joins the patterns of one group, and || ends the list.
const std::pair<UINT, const char*> kStrings[] = {
    {101, "MS Sans Serif"},
    {102, "MS Sans Serif"},
    {111, "128"},
    {112, "128"},
    {304, "Cannot get package info. from database."},
    {305, "Cannot find ShelfView."},
    {306, "Cannot run ShelfView."},
    {308, "Unsupported file format:\n  %1."},
    {309, "Error in parsing\n%1."},
    {311,
     "Movie files(*.avi *.mov *.mpg?)|*.avi;*.mov;*.qt;*.mpg;*.mpeg;*.mp2;*.enc;*.mpa;*.m1v;"
     "*.mpe;*.mp3|Sound files(*.wav *.aif?)|*.wav;*.aif;*.aiff;*.aifc;*.au;*.snd|MIDI "
     "files(*.smf *.mid?)|*.smf;*.mid;*.rmi|All files(*.*)|*.*||"},
    {318, "Please insert CD(%1) to CD-ROM drive."},
    {319, "Cannot open jacket file."},
    {322, "NO TITLE"},
    {324, "Error: Unable to play."},
    {325, "Unknown package kind."},
    {333, "%d file(s)"},
    {336, "NO JACKET PICTURE"},
    {340, "%1 is running. Please close the application."},
    {341, "Cannot open database file."},
    {343, "Failed to get content information."},
    {344, "Failed to initialize database."},
    {402, "Cannot select file(s) while recording."},
    {403, "Cannot select playlist while recording."},
    {408, "Cannot play when DVD Player running. Close DVD Player."},
    {500, "Show Jacket Image"},
    {502, "Playback time"},
    {504, "Stop"},
    {505, "Play"},
    {506, "Pause"},
    {509, "Next"},
    {511, "Prev"},
    {515, "Mode Change; Normal, Repeat All, Repeat One or Shuffle"},
    {521, "Open the Playlist"},
    {522, "Cannot open COM port."},
    {523, "Cannot read COM port."},
    {524, "Cannot write to COM port."},
    {525, "Cannot get data from COM port."},
    {526, "Cannot set data to COM port."},
    {527, "Failed to initialize server."},
    {528, "Cannot create server handler."},
    {529, "Cannot connect to server."},
    {530, "Cannot start server."},
    {531, "CD%1 is now in use."},
    {532, "Cannot run thread for retrieving data."},
    {533, "Data thread is already running."},
    {534, "Cannot get registry of COM port."},
    {535, "Cannot write COM port info to registry."},
    {536, "No external player is connected."},
    {537, "Command is undefined."},
    {538, "Unsupported command."},
    {539, "External player is not available now."},
    {540, "Invalid parameter."},
    {541, "Cannot open MUTEX."},
    {542, "Retrieving data."},
    {543, "Buffer is now in use."},
    {544, "GetMediaKey timed out."},
    {545, "Invalid data from GetMediaKey "},
    {547, "Lid of external player is not closed."},
    {551, "Failed to create a playlist."},
    {553, "Unknown error (%d) occured in external player."},
    {554, "Package Display, Search"},
    {556, "OLE initialize failed. Please check version of OLE library."},
    {557, "Fast rewind"},
    {558, "Fast forward"},
    {559, "Muting"},
    {560,
     "Can not launch Orvex because UI Library is not installed. Install UI Library using "
     "Application Recovery CD."},
    {561, "%d content(s)"},
    {564, "Orvex"},
    {565, "NEXT"},
    {566, "PREV"},
    {567, "PLAY/PAUSE"},
    {568, "Run MD Player"},
    {569, "Run DVD Player"},
    {570, "Show slider"},
    {571, "Change time display mode"},
    {572, "Register Package"},
    {574, "Volume Control"},
    {575, "Volume -"},
    {576, "Volume +"},
    {577, "Minimize"},
    {578, "Close"},
    {579, "Switch to full mode"},
    {580, "Show Option Dialogue"},
    {581, "Show Help"},
    {583, "Please specify package or content to play."},
    {589, "My Select"},
    {590, "CD Audio"},
    {57346, "CD%1 is not available."},
    {57347, "Change analyzer mode"},
    {57348, "Run Auralight"},
    {57349, "Slider"},
    {57350, "Analyzer"},
    {57351, "URL"},
    {57352, "Open the selected page"},
    {57353, "Analyzer of Orvex cannot be displayed since %s is running."},
    {57355, "Murmex"},
};

// Template 201: every control is placed in pixels when the window first shows (the full
// bar's places, on a client area of 573 x 120), so the positions here only order them.
DialogTemplate BarTemplate() {
  // Built afresh on each call and returned by value, so a caller can alter its copy without
  // touching the one that gets registered.
  DialogTemplate t;
  t.caption = kProgramName;
  // The minimize box depends on WS_SYSMENU, which in turn needs WS_CAPTION, so these three styles
  // stay together.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
  // Dialog units turn into pixels by a quarter of the base width and an eighth of the base height.
  // With base units of 6 x 13, 382 * 6 / 4 gives 573 and 74 * 13 / 8 gives 120.25, that is 120.
  t.cx = 382;  // 573 x 120 pixels at the 8-point dialog font's base units
  t.cy = 74;
  // Appends one control, so the order of the calls below is the order of the items, and with it
  // the order in which Tab walks the controls. The 10 x 10 size is a placeholder like the
  // position. The styles passed in carry no WS_VISIBLE; a control that starts out of sight is
  // marked through `hidden` instead.
  auto add = [&t](int id, const char* cls, const char* text, DWORD style, bool hidden = false) {
    DialogItem item;
    item.id = id;
    item.class_name = cls;
    item.text = text;
    item.style = style;
    item.cx = 10;
    item.cy = 10;
    item.hidden = hidden;
    t.items.push_back(item);
  };
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
  add(kTimeLabel, "Static", "Time", SS_LEFT);
  add(kPlayModeLabel, "Static", "Playmode", SS_LEFT);
  add(kVisualizer, "Button", "Visualizer", button);
  add(kAnalyzerLabel, "Static", "Analyzer", SS_LEFT);
  add(kUrlLabel, "Static", "URL", SS_LEFT);
  add(kUrlCombo, "ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  add(kGo, "Button", "GO", button);
  add(kDispMode, "Button", "DISPMODE", button);
  add(kAnalyzerArea, "Static", "", SS_LEFT);
  add(kSlider, TRACKBAR_CLASS, "", TBS_HORZ | TBS_NOTICKS | WS_TABSTOP);
  // SS_NOTIFY is what makes a static control report clicks to its parent. The plain labels lack it
  // and stay passive.
  add(kJacket, "Static", "", SS_LEFT | SS_NOTIFY);
  add(kRegister, "Button", "Register", button);
  add(kSliderButton, "Button", "Slider", button, true);
  add(kMinimize, "Button", "_", button);
  add(kClose, "Button", "x", button);
  add(kMd, "Button", "MD", button);
  add(kDvd, "Button", "DVD", button);
  add(kToFull, "Button", "B2F", button);
  add(kLevelDisplay, "Static", "", SS_LEFT, true);
  add(kMutingLabel, "Static", "MUTING", SS_LEFT | SS_NOTIFY);
  add(kTimeButton, "Button", "Time", button);
  add(kVolUp, "Button", "+", button);
  add(kVolDown, "Button", "-", button);
  add(kVol, "Button", "VOL", button);
  add(kMuting, "Button", "Muting", button);
  add(kOption, "Button", "Option", button);
  add(kHelpButton, "Button", "Help", button);
  add(kRew, "Button", "REW", button);
  add(kPause, "Button", "PAUSE", button);
  add(kFF, "Button", "FF", button);
  add(kSearch, "Button", "Search", button);
  add(kPlaylist, "Button", "Playlist", button);
  add(kTitleDisplay, "Static", "", SS_LEFT | SS_NOTIFY);
  add(kPlayModeButton, "Button", "Playmode", button);
  add(kPlayModeDisplay, "Static", "", SS_LEFT | SS_NOTIFY);
  // With BS_OWNERDRAW the system paints nothing here and asks the parent to draw instead. Having
  // no WS_TABSTOP, the button is passed over by Tab.
  add(kTimeDisplay, "Button", "00:00/99:99", BS_OWNERDRAW);
  add(kStop, "Button", "STOP", button);
  add(kPrev, "Button", "PREV", button);
  add(kPlay, "Button", "PLAY", button);
  add(kNext, "Button", "NEXT", button);
  return t;
}

using Pixel = uint32_t (*)(double x, double y);

// Draws a picture of size x size pixels from a function defined on a grid x grid square, so one
// drawing serves several sizes. Each pixel takes a single sample at its centre, without smoothing:
// at size 16 on a grid of 32, pixel 0 is sampled at 1.0 and pixel 15 at 31.0.
std::string Bmp(int size, double grid, Pixel at) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      pixels[static_cast<size_t>(y) * size + x] =
          at((x + 0.5) * grid / size, (y + 0.5) * grid / size);
  return res::icon_bmp(size, size, pixels.data());
}

// The bar's icon on a 32 x 32 grid: a dark bar with an orange display and a play mark.
uint32_t IconPixel(double x, double y) {
  // Colours are alpha, red, green, blue from the top byte down. Outside the bar the result is 0,
  // fully transparent; the other results have alpha 0xFF.
  if (x < 2 || x >= 30 || y < 8 || y >= 24) return 0;
  // A triangle pointing right: its half height around y = 16 falls from 5 at x = 16 to 0 at x =
  // 24. At x = 20.5 it is 3.5 * 5 / 8, about 2.19, so y = 14.5 is inside and y = 13.5 is not.
  if (x >= 16 && x < 24 && y >= 11 && y < 21 && std::abs(y - 16) <= (24 - x) * 5.0 / 8)
    return 0xFFF06014;
  if (x >= 4 && x < 14 && y >= 11 && y < 21) return 0xFF100C08;
  if (x >= 5 && x < 13 && (static_cast<int>(y) == 14 || static_cast<int>(y) == 17))
    return 0xFFF06014;
  return 0xFF505860;
}

// The muting mark on a 16 x 16 grid: a speaker on the display's black (its look, lit while
// the sound is muted, is the skin's).
uint32_t MutingPixel(double x, double y) {
  if (x >= 2 && x < 5 && y >= 6 && y < 10) return 0xFFF76310;
  // The cone widens to the right from the box drawn above. At x = 5.5 the limit is 2.5, which
  // takes the four rows 6.5 to 9.5, the same as the box; at x = 8.5 it is 5.5, which takes the ten
  // rows 3.5 to 12.5.
  if (x >= 5 && x < 9 && std::abs(y - 8) < 2 + (x - 5)) return 0xFFF76310;
  // Opaque black, not 0, so the mark covers its whole square.
  return 0xFF000000;
}

}  // namespace

namespace orvex {

// The English template, from which the other languages' are made.
DialogTemplate EnglishBarTemplate() { return BarTemplate(); }

void RegisterResources() {
  for (const auto& [id, text] : kStrings)
    res::add_strings(kModule, LANGID_ENGLISH_US, {{id, text}});
  res::add_dialog(kModule, LANGID_ENGLISH_US, kTemplate, BarTemplate());
  std::vector<res::IconImage> icon;
  // The grid stays 32 for both sizes because IconPixel's limits are written for it. A grid of 16
  // for the small image would show only the upper left quarter of the drawing.
  for (int size : {32, 16}) icon.push_back({0, 0, Bmp(size, 32, IconPixel)});
  res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, 128, res::encode_icon(icon));
  // Here size and grid are equal, so each pixel is one grid cell, sampled at its middle.
  res::add_resource(kModule, res::kBitmap, LANGID_ENGLISH_US, 380, Bmp(16, 16, MutingPixel));
}

}  // namespace orvex
