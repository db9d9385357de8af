/*
 * Runs the settings sheet: it fills the controls from each page's values, takes the user's changes
 * back and writes the pages on OK or Apply. The base page handles sliders and clicks for its
 * derived pages, driven by the m_sliders and m_buttons tables that their constructors may fill,
 * while DoDataExchange carries check boxes and radio groups. Values enter m_values when a page is
 * constructed and leave through SaveToRegistry. The templates and strings must be registered
 * before the sheet is constructed.
 */
#include "SettingSheet.h"

#include <algorithm>
#include <string>

#include "AuraToolResources.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace auratool {

namespace {

// The utility's template.
DialogTemplate Template(unsigned templateId) {
  // An unregistered number gives an empty template, not an error.
  return platform::res::find_dialog(kModule, templateId).value_or(DialogTemplate{});
}

std::string String(unsigned id) { return platform::res::find_string(kModule, id).value_or(""); }

// The mode page's radio buttons and the combination each stands for.
struct ModeRadio {
  int id;
  DWORD value;
};
constexpr ModeRadio kModeRadios[] = {
    {kModePicture, 1},        {kModeImage, 2},        {kModeGraphic, 4}, {kModePictureImage, 3},
    {kModePictureGraphic, 5}, {kModeImageGraphic, 6}, {kModeNothing, 0}};

}  // namespace

// The range takes in every command id, so OnButton must return FALSE for ids it does not own. A
// derived page's map is searched first, which is how the mode page's radio buttons reach
// OnModeRadio instead.
BEGIN_MESSAGE_MAP(CLayerPage, CPropertyPage)
ON_WM_HSCROLL()
ON_COMMAND_EX_RANGE(0, 0xFFFF, &CLayerPage::OnButton)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CModePropertyPage, CLayerPage)
ON_COMMAND_RANGE(kModePicture, kModeNothing, &CModePropertyPage::OnModeRadio)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSettingPropertySheet, CPropertySheet)
ON_COMMAND_EX(ID_APPLY_NOW, &CSettingPropertySheet::OnApplyNow)
END_MESSAGE_MAP()

CLayerPage::CLayerPage(unsigned templateId) : CPropertyPage(Template(templateId)) {}

BOOL CLayerPage::OnInitDialog() {
  // The base call comes first: it creates the state the page starts from and loads the check boxes
  // and radio groups through DoDataExchange. The sliders are not part of that exchange and are set
  // below.
  const BOOL r = CPropertyPage::OnInitDialog();
  for (const Slider& s : m_sliders) {
    HWND slider = ::GetDlgItem(m_hWnd, s.id);
    ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELONG(s.min, s.max));
    ::SendMessage(slider, TBM_SETPOS, TRUE, *s.value + s.offset);
    SetDlgItemInt(s.edit, UINT(*s.value), TRUE);
  }
  return r;
}

// A slider: its value and its number; the page is changed.
void CLayerPage::OnHScroll(UINT, UINT, CScrollBar* bar) {
  // All sliders of a page report here, so the sender is found by comparing window handles. The
  // position is asked from the control because the message's own position is valid only while the
  // thumb is dragged. With offset 10, position 3 becomes the value -7.
  for (const Slider& s : m_sliders) {
    HWND slider = ::GetDlgItem(m_hWnd, s.id);
    if (!bar || bar->m_hWnd != slider) continue;
    *s.value = int(::SendMessage(slider, TBM_GETPOS, 0, 0)) - s.offset;
    SetDlgItemInt(s.edit, UINT(*s.value), TRUE);
    SetModified();
  }
}

// A check box or radio button of the page: its value and the page changed. Other clicks go
// on.
BOOL CLayerPage::OnButton(UINT id) {
  if (std::find(m_buttons.begin(), m_buttons.end(), int(id)) == m_buttons.end()) return FALSE;
  // Runs DoDataExchange for the whole page, so m_values matches every listed button before the
  // page is marked changed.
  UpdateData(TRUE);
  SetModified();
  return TRUE;
}

// Reading here rather than in OnInitDialog matters because the sheet saves pages whose windows
// were never created; those would otherwise write their defaults over the stored settings.
CModePropertyPage::CModePropertyPage() : CLayerPage(kModePageTemplate) { m_values.Read(); }

BOOL CModePropertyPage::OnInitDialog() {
  const BOOL r = CLayerPage::OnInitDialog();
  // a stored value that is no combination of the list shows as "Nothing" and stays
  int shown = kModeNothing;
  for (const ModeRadio& radio : kModeRadios)
    if (radio.value == m_values.nDrawLayer && radio.value != 0) shown = radio.id;
  CheckRadioButton(kModePicture, kModeNothing, shown);
  return r;
}

void CModePropertyPage::OnModeRadio(UINT id) {
  for (const ModeRadio& radio : kModeRadios) {
    if (radio.id != int(id)) continue;
    // Clicking the combination already held does not mark the page changed. If the stored value is
    // 7, "Nothing" is shown but 7 is kept; a click on "Nothing" then differs from 7, stores 0 and
    // enables Apply.
    if (radio.value != m_values.nDrawLayer) {
      m_values.nDrawLayer = radio.value;
      SetModified();
    }
  }
}

CLayer1APropertyPage::CLayer1APropertyPage() : CLayerPage(kPicturePageTemplate) {
  m_values.Read();
  // The order is slider, number, minimum, maximum, offset, value. The pointer leads into this
  // page's own m_values, so the table is valid only as long as this object stays in place.
  m_sliders = {{kPictureInterval, kPictureIntervalText, 2, 16, 0, &m_values.nCrossFadeInterval}};
  m_buttons = {kPictureCrossFade, kPictureDouble, kPictureColorTwist, kPictureGray, kPictureSepia};
}

void CLayer1APropertyPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kPictureCrossFade, m_values.bCrossFade);
  DDX_Check(pDX, kPictureDouble, m_values.bMixTwoImage);
  DDX_Check(pDX, kPictureColorTwist, m_values.bChangeColorKind);
  DDX_Radio(pDX, kPictureGray, m_values.nChangeColorKind);
}

CLayer1BPropertyPage::CLayer1BPropertyPage() : CLayerPage(kImagePageTemplate) {
  m_values.Read();
  // The angle runs from -10 to 10 but its slider from 0 to 20: an angle of 5 stands at position
  // 15, and position 0 is -10.
  m_sliders = {{kImageAngle, kImageAngleText, 0, 20, 10, &m_values.nRotateAnglePerFrame},
               {kImageSize, kImageSizeText, 10, 90, 0, &m_values.nZoomPercentage},
               {kImageWidth, kImageWidthText, 1, 10, 0, &m_values.nMoveImage}};
  m_buttons = {kImageRotate, kImageZoom, kImageShake};
}

void CLayer1BPropertyPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kImageRotate, m_values.bRotateAnglePerFrame);
  DDX_Check(pDX, kImageZoom, m_values.bZoom);
  DDX_Check(pDX, kImageShake, m_values.bMoveImage);
}

CLayer2PropertyPage::CLayer2PropertyPage() : CLayerPage(kGraphicPageTemplate) {
  m_values.Read();
  m_sliders = {{kGraphicZoom, kGraphicZoomText, 3, 25, 0, &m_values.nZoomIndex},
               {kGraphicBlur, kGraphicBlurText, 3, 9, 0, &m_values.nAveragePixel},
               {kGraphicFade, kGraphicFadeText, 0, 255, 0, &m_values.nDecreaseIntensityPerFrame},
               {kGraphicAngle, kGraphicAngleText, 0, 20, 10, &m_values.nRotateAnglePerFrame}};
  m_buttons = {kGraphicLevel, kGraphicSpectrum, kGraphicWave, kGraphicText};
}

void CLayer2PropertyPage::DoDataExchange(CDataExchange* pDX) {
  // Exchanges the position within the group that starts at Level, so Wave is 2. The sliders write
  // their values directly in OnHScroll and need no line here.
  DDX_Radio(pDX, kGraphicLevel, m_values.nAnalyzerType);
}

CSettingPropertySheet::CSettingPropertySheet(CWnd* parent)
    : CPropertySheet(String(kSettingsString).c_str(), parent) {
  // The pages are members, already constructed when this body runs, and they live as long as the
  // sheet. The order of these calls is the order of the tabs.
  AddPage(&m_mode);
  AddPage(&m_picture);
  AddPage(&m_image);
  AddPage(&m_graphic);
}

void CSettingPropertySheet::ApplyAll() {
  // The pages must be written before AfterSheetSaved, which tells a running visualizer to read the
  // registry again; a later write could be missed.
  m_mode.SaveToRegistry();
  m_picture.SaveToRegistry();
  m_image.SaveToRegistry();
  m_graphic.SaveToRegistry();
  AfterSheetSaved();
}

INT_PTR CSettingPropertySheet::DoModal() {
  const INT_PTR result = CPropertySheet::DoModal();
  // The windows are gone by now, but the values live in the page objects and can still be saved.
  // Cancel writes nothing here, though an earlier Apply stays in force.
  if (result == IDOK) ApplyAll();
  return result;
}

// Apply: the sheet's own press first (the pages take their values), then everything written.
BOOL CSettingPropertySheet::OnApplyNow(UINT) {
  PressButton(PSBTN_APPLYNOW);
  ApplyAll();
  return TRUE;
}

}  // namespace auratool
