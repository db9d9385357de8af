// The visualizer's own "Settings" dialog: the folders of the picture and image layers,
// their return to the installed folders, the system's recording control and help. The
// dialog only edits its two folders; the main window applies them.
//
// CDisplayModeSwitcher changes the screen to another size at the same colour depth for
// full-screen mode and back.
#pragma once

#include <functional>

#include "AuralightResources.h"
#include "AuralightSettings.h"
#include "platform/classlib/dialog.h"
#include "platform/ui.h"

namespace auralight {

class CSettingsDlg : public CDialog {
 public:
  // `settings` gives the help file and topics and the recording control.
  CSettingsDlg(const Settings& settings, CWnd* parent = nullptr);

  CString m_pictureFolder;
  CString m_imageFolder;

 protected:
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  void OnPictureBrowse() { Browse(m_pictureFolder, kSettingsPictureEdit); }
  void OnImageBrowse() { Browse(m_imageFolder, kSettingsImageEdit); }
  void ReturnToDefault();
  void RecordingControl();
  void OnHelpButton();

 private:
  void Browse(CString& folder, int edit);

  const Settings& m_settings;
};

// What the settings dialog changes in the running visualizer.
class ISettingsHost {
 public:
  virtual void StopRender() = 0;
  virtual void StartRender() = 0;
  // The layers take a new folder; 0 when it holds no picture they can show.
  virtual int OpenPictureFolder(const CString& folder) = 0;
  virtual int OpenImageFolder(const CString& folder) = 0;

 protected:
  ~ISettingsHost() = default;
};

// Runs the settings dialog from the main window until the user is done: a changed folder
// is opened by its layer (rendering stopped); when both layers can show pictures the two
// folders are written and rendering goes on, otherwise the user is asked whether to choose
// again (the new folders stay in use for this run, unwritten, when not). `settingsOpen` is
// 1 while the dialog shows (help then shows the settings topic). `run` shows the dialog.
void RunSettings(CWnd* owner, Settings& settings, ISettingsHost& host, int& settingsOpen,
                 const std::function<INT_PTR(CSettingsDlg&)>& run);

// Help of the visualizer: `topic` by number, or the file's own first page when 0; nothing
// without a help file.
void ShowHelp(HWND owner, const CString& helpPath, DWORD topic);

class CDisplayModeSwitcher {
 public:
  CDisplayModeSwitcher() = default;
  ~CDisplayModeSwitcher() { Restore(); }
  CDisplayModeSwitcher(const CDisplayModeSwitcher&) = delete;
  CDisplayModeSwitcher& operator=(const CDisplayModeSwitcher&) = delete;

  // To width × height at the screen's colour depth, when the screen offers that mode;
  // otherwise nothing changes. Waits a second for the screen to settle after a change.
  void Switch(DWORD width, DWORD height);
  // Back to the mode saved by a successful Switch; otherwise nothing.
  void Restore();
  bool Changed() const { return m_changed; }

 private:
  DEVMODE m_saved{};
  DEVMODE m_mode{};
  bool m_changed = false;
};

}  // namespace auralight
