// The library's application object and its version.
#pragma once

#include "platform/types.h"

// One per process. The library registers the effect window's two messages by name the
// first time it makes a player with an effect window (not while it loads: a program
// sets up its message names first).
class CClipEngineApp {
 public:
  static CClipEngineApp& Get();

  // DDE commands are the class library's to answer; it knows none for this library.
  virtual BOOL OnDDECommand(const char* command);

  // Registers "WM_EFFECT_OPERATION" and "WM_EFFECT_OFF" once; their numbers after that,
  // 0 before.
  void RegisterMessages();
  UINT GetEffectOperationMessage() const { return m_nEffectOperation; }
  UINT GetEffectOffMessage() const { return m_nEffectOff; }

 protected:
  CClipEngineApp() = default;
  virtual ~CClipEngineApp() = default;

 private:
  UINT m_nEffectOperation = 0;
  UINT m_nEffectOff = 0;
};

class CClipEngineVer {
 public:
  virtual ~CClipEngineVer() = default;
  virtual int GetMajorVersion() { return 0; }
  virtual int GetMinorVersion() { return 1; }
};
