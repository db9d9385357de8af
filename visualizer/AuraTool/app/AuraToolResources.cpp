/*
 * Builds the pages of the settings sheet as dialog templates in memory and registers them, with
 * the strings and the icon, under the module's name. RegisterResources is the way in: it runs each
 * page builder and hands the result to the platform's resource tables, to be found later by module
 * and number. The builders share Page for size and style and SliderRow for slider lines, which
 * keeps the pages aligned. The order of the items matters as much as their position, since it sets
 * the tab order and the radio groups.
 */
#include "AuraToolResources.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/static.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace auratool {

namespace {

constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION;
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// The tab stop is left to the first radio button of a group; the arrow keys move on from there.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kSlider = TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP;
// The user cannot type here, so the slider stays the one source of the number.
constexpr DWORD kNumber = ES_READONLY | WS_BORDER;
constexpr int kPageWidth = 212, kPageHeight = 154;

DialogTemplate Page(const char* caption) {
  DialogTemplate t;
  t.caption = caption;
  t.style = kPageStyle;
  t.cx = kPageWidth;
  t.cy = kPageHeight;
  return t;
}

// A labelled slider with its number at the right, on one row at y.
void SliderRow(std::vector<DialogItem>& items, int y, const char* label, int slider, int edit) {
  // The offsets line up the middles of the three controls: at y = 28 the label's is 35, the
  // slider's 35.5 and the number's 36. The label has id -1 because it is not looked up.
  items.push_back({-1, "Static", label, SS_LEFT, 0, 14, y + 3, 40, 8});
  items.push_back({slider, "msctls_trackbar32", "", kSlider, 0, 56, y, 110, 15});
  items.push_back({edit, "Edit", "", kNumber, 0, 172, y + 2, 24, 12});
}

DialogTemplate ModePage() {
  DialogTemplate t = Page("Mode");
  t.items.push_back({-1, "Button", "Layer", BS_GROUPBOX, 0, 7, 7, 198, 140});
  const struct {
    int id;
    const char* text;
  } radios[] = {{kModePicture, "Picture Layer"},
                {kModeImage, "Image Layer"},
                {kModeGraphic, "Graphic Layer"},
                {kModePictureImage, "Picture Layer + Image Layer"},
                {kModePictureGraphic, "Picture Layer + Graphic Layer"},
                {kModeImageGraphic, "Image Layer + Graphic Layer"},
                {kModeNothing, "Nothing"}};
  int y = 22;
  for (const auto& r : radios) {
    // Only the button at y = 22 opens the group and takes the tab stop, so a new start row must be
    // changed in this test too. The last button starts at 22 + 6 × 17 = 124 and ends at 134,
    // inside the box, which ends at 147.
    t.items.push_back({r.id, "Button", r.text, kRadio | (y == 22 ? WS_GROUP | WS_TABSTOP : 0), 0,
                       20, y, 170, 10});
    y += 17;
  }
  return t;
}

DialogTemplate PicturePage() {
  DialogTemplate t = Page("Picture Layer");
  auto& i = t.items;
  i.push_back({kPictureCrossFade, "Button", "Cross Fade", kCheck | WS_GROUP, 0, 14, 12, 100, 10});
  SliderRow(i, 28, "Interval", kPictureInterval, kPictureIntervalText);
  i.push_back({kPictureDouble, "Button", "Double", kCheck, 0, 14, 54, 100, 10});
  i.push_back({kPictureColorTwist, "Button", "Color Twist", kCheck, 0, 14, 74, 100, 10});
  // Gray and Sepia must stay together and in this order: the choice is exchanged as a position in
  // the group (0 or 1), not by id. WS_GROUP here separates them from the check boxes above.
  i.push_back({kPictureGray, "Button", "Gray", kRadio | WS_GROUP | WS_TABSTOP, 0, 30, 90, 60, 10});
  i.push_back({kPictureSepia, "Button", "Sepia", kRadio, 0, 30, 104, 60, 10});
  i.push_back({-1, "Static", "", WS_GROUP, 0, 0, 0, 0, 0, true});  // ends the radio group
  return t;
}

DialogTemplate ImagePage() {
  DialogTemplate t = Page("Image Layer");
  auto& i = t.items;
  i.push_back({kImageRotate, "Button", "Rotate", kCheck | WS_GROUP, 0, 14, 12, 100, 10});
  SliderRow(i, 26, "Angle", kImageAngle, kImageAngleText);
  i.push_back({kImageZoom, "Button", "Zoom In", kCheck, 0, 14, 56, 100, 10});
  SliderRow(i, 70, "Size", kImageSize, kImageSizeText);
  i.push_back({kImageShake, "Button", "Shake", kCheck, 0, 14, 100, 100, 10});
  SliderRow(i, 114, "Width", kImageWidth, kImageWidthText);
  return t;
}

DialogTemplate GraphicPage() {
  DialogTemplate t = Page("Graphic Layer");
  auto& i = t.items;
  SliderRow(i, 10, "Zoom", kGraphicZoom, kGraphicZoomText);
  SliderRow(i, 30, "Blur", kGraphicBlur, kGraphicBlurText);
  SliderRow(i, 50, "Fade", kGraphicFade, kGraphicFadeText);
  SliderRow(i, 70, "Angle", kGraphicAngle, kGraphicAngleText);
  i.push_back({-1, "Button", "Analyzer", BS_GROUPBOX, 0, 7, 94, 198, 52});
  // The list order of these four buttons gives the stored analyzer type, from Level 0 to Text 3.
  // Reordering the list would change what stored settings mean; changing coordinates would not.
  i.push_back(
      {kGraphicLevel, "Button", "Level", kRadio | WS_GROUP | WS_TABSTOP, 0, 20, 108, 70, 10});
  i.push_back({kGraphicSpectrum, "Button", "Spectrum", kRadio, 0, 110, 108, 70, 10});
  i.push_back({kGraphicWave, "Button", "Wave", kRadio, 0, 20, 126, 70, 10});
  i.push_back({kGraphicText, "Button", "Text", kRadio, 0, 110, 126, 70, 10});
  i.push_back({-1, "Static", "", WS_GROUP, 0, 0, 0, 0, 0, true});  // ends the radio group
  return t;
}

// Three sliders on a dark panel, their knobs in the colours of the visualizer's light.
uint32_t Sliders(double x, double y) {
  if (x < 2 || x >= 30 || y < 3 || y >= 29) return 0;
  if (x < 3 || x >= 29 || y < 4 || y >= 28) return 0xFF1C2448;
  constexpr double kRow[] = {9.5, 16, 22.5}, kKnob[] = {11, 21, 15};
  constexpr uint32_t kColour[] = {0xFF40C8F0, 0xFF58E078, 0xFFE05898};
  for (int i = 0; i < 3; ++i) {
    // The knob is tested before its track and so covers it. At (11, 9.5) the first knob's colour
    // comes back; at (20, 9.5) the knob's centre is 9 away, so the track's colour does.
    if (std::fabs(y - kRow[i]) < 3 && std::fabs(x - kKnob[i]) < 2.5) return kColour[i];
    if (std::fabs(y - kRow[i]) < 1 && x >= 6 && x < 26) return 0xFFB0B8C8;
  }
  return 0xFF101A40;
}

}  // namespace

void RegisterResources() {
  static std::once_flag once;
  // Repeated or simultaneous calls add the resources once, and a second caller waits for the first
  // to finish. This has to happen before a sheet page is constructed, because its constructor
  // looks up the template.
  std::call_once(once, [] {
    using platform::res::add_dialog;
    add_dialog(kModule, LANGID_ENGLISH_US, kModePageTemplate, ModePage());
    add_dialog(kModule, LANGID_ENGLISH_US, kPicturePageTemplate, PicturePage());
    add_dialog(kModule, LANGID_ENGLISH_US, kImagePageTemplate, ImagePage());
    add_dialog(kModule, LANGID_ENGLISH_US, kGraphicPageTemplate, GraphicPage());
    platform::res::add_strings(kModule, LANGID_ENGLISH_US,
                               {{kAboutItemString, "&About"},
                                {kRestartString, "Please restart \"Auralight.\""},
                                {kSettingsString, "Settings"},
                                {kResetString, "Set Auralight's settings to default."},
                                {kAboutCaptionString, "About AuraTool"}});
    platform::res::add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconId,
                                platform::res::draw_icon(Sliders));
  });
}

}  // namespace auratool
