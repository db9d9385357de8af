/*
 * Runs the tabbed settings sheet: four pages read their values when constructed, edit them in
 * memory and save them only when the sheet is applied. The page base class drives sliders and
 * buttons from two tables, m_sliders and m_buttons, which the layer pages fill in their
 * constructors. OK and Apply both end in ApplyAll, which saves all four pages, shown or not, and
 * then calls AfterSheetSaved.
 */
#include "SettingSheet.h"

#include <algorithm>
#include <string>

#include "AuraToolResources.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace auratool {

namespace {

// The utility's template.
DialogTemplate Template(unsigned templateId) {
  return platform::res::find_dialog(kModule, templateId).value_or(DialogTemplate{});
}

std::string String(unsigned id) { return platform::res::find_string(kModule, id).value_or(""); }

// The mode page's radio buttons and the combination each stands for.
struct ModeRadio {
  int id;
  DWORD value;
};
// The values combine 1, 2 and 4: 1009 is 1 + 2 = 3 and 1011 is 2 + 4 = 6. All three together, 7,
// has no button.
constexpr ModeRadio kModeRadios[] = {{1006, 1}, {1007, 2}, {1008, 4}, {1009, 3},
                                     {1010, 5}, {1011, 6}, {1012, 0}};

}  // namespace

CLayerPage::CLayerPage(unsigned templateId) : CPropertyPage(Template(templateId)) {}

BOOL CLayerPage::OnInitDialog() {
  const BOOL r = CPropertyPage::OnInitDialog();
  for (const Slider& s : m_sliders) {
    // Range and position are in slider units, the value plus its offset. With offset 10 a value of
    // -10 sits at position 0.
    HWND slider = ::GetDlgItem(m_hWnd, s.id);
    ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELONG(s.min, s.max));
    ::SendMessage(slider, TBM_SETPOS, TRUE, *s.value + s.offset);
    SetDlgItemInt(s.edit, UINT(*s.value), TRUE);
  }
  return r;
}

LRESULT CLayerPage::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  if (msg == WM_HSCROLL) {
    for (const Slider& s : m_sliders) {
      HWND slider = ::GetDlgItem(m_hWnd, s.id);
      // A trackbar sends its own handle in lparam, and that handle picks the table row.
      if (reinterpret_cast<HWND>(lparam) != slider) continue;
      *s.value = int(::SendMessage(slider, TBM_GETPOS, 0, 0)) - s.offset;
      SetDlgItemInt(s.edit, UINT(*s.value), TRUE);
      SetModified();
      *handled = true;
    }
    return 0;
  }
  if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED &&
      std::find(m_buttons.begin(), m_buttons.end(), int(LOWORD(wparam))) != m_buttons.end()) {
    // Runs DoDataExchange from the controls into m_values at once, so a later save needs no
    // window.
    UpdateData(TRUE);
    SetModified();
    *handled = true;
  }
  return 0;
}

// Reading here, before any window exists, lets a page that is never opened still save what was
// stored.
CModePropertyPage::CModePropertyPage() : CLayerPage(kModePageTemplate) { m_values.Read(); }

BOOL CModePropertyPage::OnInitDialog() {
  const BOOL r = CLayerPage::OnInitDialog();
  // a stored value that is no combination of the list shows as "Nothing" and stays
  int shown = 1012;
  for (const ModeRadio& radio : kModeRadios)
    if (radio.value == m_values.nDrawLayer && radio.value != 0) shown = radio.id;
  CheckRadioButton(1006, 1012, shown);
  return r;
}

LRESULT CModePropertyPage::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    for (const ModeRadio& radio : kModeRadios) {
      if (radio.id != int(LOWORD(wparam))) continue;
      // Compares with the stored value, not the button shown: a stored 7 shows 1012, and clicking
      // it changes 7 to 0.
      if (radio.value != m_values.nDrawLayer) {
        m_values.nDrawLayer = radio.value;
        SetModified();
      }
      *handled = true;
      return 0;
    }
  }
  return CLayerPage::OnMessage(msg, wparam, lparam, handled);
}

CLayer1APropertyPage::CLayer1APropertyPage() : CLayerPage(kPicturePageTemplate) {
  m_values.Read();
  // The last entry points into this object's own m_values, so a copied page would still edit the
  // original.
  m_sliders = {{1047, 1048, 2, 16, 0, &m_values.nCrossFadeInterval}};
  m_buttons = {1033, 1034, 1035, 1036, 1020};
}

void CLayer1APropertyPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, 1033, m_values.bCrossFade);
  DDX_Check(pDX, 1034, m_values.bMixTwoImage);
  DDX_Check(pDX, 1035, m_values.bChangeColorKind);
  // 1036 is the first button of its group and gives 0; 1020 gives 1 and needs no exchange line.
  DDX_Radio(pDX, 1036, m_values.nChangeColorKind);
}

CLayer1BPropertyPage::CLayer1BPropertyPage() : CLayerPage(kImagePageTemplate) {
  m_values.Read();
  m_sliders = {{1050, 1051, 0, 20, 10, &m_values.nRotateAnglePerFrame},
               {1055, 1052, 10, 90, 0, &m_values.nZoomPercentage},
               {1049, 1054, 1, 10, 0, &m_values.nMoveImage}};
  m_buttons = {1037, 1038, 1039};
}

void CLayer1BPropertyPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, 1037, m_values.bRotateAnglePerFrame);
  DDX_Check(pDX, 1038, m_values.bZoom);
  DDX_Check(pDX, 1039, m_values.bMoveImage);
}

CLayer2PropertyPage::CLayer2PropertyPage() : CLayerPage(kGraphicPageTemplate) {
  m_values.Read();
  m_sliders = {{1055, 1052, 3, 25, 0, &m_values.nZoomIndex},
               {1009, 1047, 3, 9, 0, &m_values.nAveragePixel},
               {1015, 1048, 0, 255, 0, &m_values.nDecreaseIntensityPerFrame},
               {1007, 1049, 0, 20, 10, &m_values.nRotateAnglePerFrame}};
  m_buttons = {1016, 1017, 1018, 1064};
}

void CLayer2PropertyPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, 1016, m_values.nAnalyzerType);
}

CSettingPropertySheet::CSettingPropertySheet(CWnd* parent)
    : CPropertySheet(String(kSettingsString).c_str(), parent) {
  // The order of these calls sets the page indexes, 0 for the mode page to 3 for the graphic page.
  AddPage(&m_mode);
  AddPage(&m_picture);
  AddPage(&m_image);
  AddPage(&m_graphic);
}

void CSettingPropertySheet::ApplyAll() {
  m_mode.SaveToRegistry();
  m_picture.SaveToRegistry();
  m_image.SaveToRegistry();
  m_graphic.SaveToRegistry();
  // Comes last because it asks the visualizer to reload, which must find all four pages written.
  AfterSheetSaved();
}

INT_PTR CSettingPropertySheet::DoModal() {
  const INT_PTR result = CPropertySheet::DoModal();
  if (result == IDOK) ApplyAll();
  return result;
}

BOOL CSettingPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL r = CPropertySheet::OnCommand(wParam, lParam);
  // OK is not handled here but after DoModal returns. Values applied here stay written even if
  // Cancel follows.
  if (LOWORD(wParam) == ID_APPLY_NOW && HIWORD(wParam) == BN_CLICKED) ApplyAll();
  return r;
}

}  // namespace auratool
