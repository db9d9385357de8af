// The volume panel window: four vertical level sliders and mute boxes for the Main, CD,
// WAVE and MIDI lines, the indicator of the device in use, and the muting of every line but
// that device's. All mixer work goes through the mixer device object.
#pragma once

#include "muting.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/registry.h"

namespace audio::levelpanel {

class VolumePanelDlg : public CDialog {
 public:
  VolumePanelDlg();
  ~VolumePanelDlg() override;

  BOOL Show();
  BOOL Hide();
  BOOL IsShown() const { return shown_; }
  BOOL SetUsingDeviceType(short type);
  short UsingDeviceType() const { return using_; }
  BOOL MuteAllDeviceExceptUsingOne();
  BOOL RestoreMutingStatus();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnMuteClicked(UINT id);
  LRESULT OnMixerChange(WPARAM, LPARAM);
  void OnClose();
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void ReadMuteStates();
  void ReadLevels(bool louder);
  void RefreshMarkers();

  UINT template_id_ = 129;
  CSliderCtrl sliders_[4];  // Main, CD, WAVE, MIDI
  int mute_[4] = {0, 0, 0, 0};
  COleDispatchDriver server_;
  COleDispatchDriver device_;
  LineMuting muting_{device_};
  HKEY general_ = nullptr;
  bool midi_ = false;
  bool external_ = false;  // the external player's column is kept
  HICON icon_ = nullptr;   // drawn while the panel is minimized
  short using_ = 0;
  bool shown_ = false;
};

}  // namespace audio::levelpanel
