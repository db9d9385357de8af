// A program's icon on its main window: the large (32 x 32) and small (16 x 16) picture of
// one icon resource set as the window's big and small icon, and drawn centred in the
// window while it is minimized.
#pragma once

#include "platform/ui/types.h"

class CProgramIcon {
 public:
  CProgramIcon() = default;
  ~CProgramIcon();
  CProgramIcon(const CProgramIcon&) = delete;
  CProgramIcon& operator=(const CProgramIcon&) = delete;

  // Loads icon `id` of `module` in both sizes and gives them to `window`.
  void Set(HWND window, const char* module, UINT id);
  // While `window` is minimized, answers its WM_PAINT with the large picture centred and
  // returns true; otherwise does nothing and returns false.
  bool PaintIfMinimized(HWND window) const;

  HICON Large() const { return m_large; }

 private:
  HICON m_large = nullptr;
  HICON m_small = nullptr;
};
