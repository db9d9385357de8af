// The "Settings" sheet of the settings utility: the layer combination and the picture,
// image and graphic layer settings. Each page reads its values when it is made; OK and
// Apply write every page (also pages never shown), switch the visualizer to its layers
// and ask a running visualizer to read its settings again.
#pragma once

#include <vector>

#include "AuraToolSettings.h"
#include "platform/classlib/sheet.h"

namespace auratool {

// A page of check boxes, radio buttons and sliders each showing its number in a read-only
// edit. A slider's position is its value plus an offset (the angle sliders run 0..20 for
// −10..10).
class CLayerPage : public CPropertyPage {
 public:
  explicit CLayerPage(unsigned templateId);
  virtual void SaveToRegistry() = 0;

 protected:
  struct Slider {
    int id, edit, min, max, offset;
    int* value;
  };
  std::vector<Slider> m_sliders;
  std::vector<int> m_buttons;  // check boxes and radio buttons that mark the page changed

  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  BOOL OnButton(UINT id);
};

class CModePropertyPage : public CLayerPage {
 public:
  CModePropertyPage();
  void SaveToRegistry() override { m_values.Save(); }
  ModeValues m_values;

 protected:
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  void OnModeRadio(UINT id);
};

class CLayer1APropertyPage : public CLayerPage {
 public:
  CLayer1APropertyPage();
  void SaveToRegistry() override { m_values.Save(); }
  PictureValues m_values;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CLayer1BPropertyPage : public CLayerPage {
 public:
  CLayer1BPropertyPage();
  void SaveToRegistry() override { m_values.Save(); }
  ImageValues m_values;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CLayer2PropertyPage : public CLayerPage {
 public:
  CLayer2PropertyPage();
  void SaveToRegistry() override { m_values.Save(); }
  GraphicValues m_values;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CSettingPropertySheet : public CPropertySheet {
 public:
  explicit CSettingPropertySheet(CWnd* parent = nullptr);
  // Writes every page, then "nMode" = 0, then asks a running visualizer to reload.
  void ApplyAll();
  // Runs the sheet; OK applies everything (as Apply did on the way).
  INT_PTR DoModal() override;

  CModePropertyPage m_mode;
  CLayer1APropertyPage m_picture;
  CLayer1BPropertyPage m_image;
  CLayer2PropertyPage m_graphic;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnApplyNow(UINT id);
};

}  // namespace auratool
