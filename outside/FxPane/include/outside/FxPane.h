// CFxPane: the effect selector window shown beside a video picture. A small modeless
// dialog: a radio button per picture effect and a strength stepped down and up. Every
// change is posted to the notify window as the registered message "WM_EFFECT_OPERATION"
// (wParam the effect, lParam the strength); its Close button hides it and posts
// "WM_EFFECT_OFF". The choice is kept while the window is hidden or made again.
#pragma once

#include "platform/classlib/dialog.h"

// The names of the two messages the effect window posts to its notify window.
inline constexpr char kEffectOperationMessage[] = "WM_EFFECT_OPERATION";
inline constexpr char kEffectOffMessage[] = "WM_EFFECT_OFF";

class CFxPane : public CDialog {
 public:
  // Effects 0 (none) to 11 and strengths -16 to 15, the values the suite's image effects
  // filter takes.
  static constexpr int kEffects = 12;
  static constexpr int kMinValue = -16, kMaxValue = 15;
  // Controls: a radio button per effect (kFirstEffect + effect), the strength's two
  // buttons and its text; IDCANCEL closes.
  enum : int { kFirstEffect = 1000, kWeaker = 1020, kStronger = 1021, kValueText = 1022 };

  explicit CFxPane(HWND parent = nullptr);
  ~CFxPane() override;
  CFxPane(const CFxPane&) = delete;
  CFxPane& operator=(const CFxPane&) = delete;

  // Create (inherited) makes the window hidden on a parent; DestroyWindow ends it.
  void SetNotifyHwnd(HWND notify) { m_hNotify = notify; }
  HWND GetNotifyHwnd() const { return m_hNotify; }
  // Moves the window's top-left corner to this screen point.
  void SetPosition(int x, int y);
  // Shows or hides the window; FALSE without a window.
  BOOL Show(BOOL show);
  int GetEffectMode() const { return m_nMode; }
  int GetEffectValue() const { return m_nValue; }

  // Around a modal dialog of the program; the window itself does nothing.
  virtual void BeginModalState() {}
  virtual void EndModalState() {}

  // The numbers of the two messages, registered by name.
  static UINT EffectOperationMessage();
  static UINT EffectOffMessage();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnCancel() override;

 private:
  void Tell(UINT message);
  void ShowValue();

  HWND m_hNotify = nullptr;
  int m_nMode = 0;
  int m_nValue = 0;
};
