// The MD player's command line: the standard switches (embedding, automation,
// registration) keep their meaning; then, tested case-sensitively and only as the start of
// the switch, the first of "Package:", "Order:", "Play", "Track:", "Rec" that matches is the
// only one applied. A value already given is not replaced.
#pragma once

#include "platform/classlib/app.h"

namespace deckplayer {

class CMDCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

  // Each false when its value is unset or below 1.
  bool GetPackage(long& package) const;
  bool GetOrder(short& order) const;
  // Only when no package and no "Play" was given.
  bool GetTrack(long& track) const;
  // Only when no package was given.
  bool IsPlay() const;
  // Only when no package, no track and no "Play" was given.
  bool IsRec() const;

  long m_nPackage = -1;
  short m_nOrder = -1;
  long m_nTrack = -1;
  bool m_bRec = false;
  bool m_bPlay = false;

 private:
  bool HasPackage() const { return m_nPackage > 0; }
};

}  // namespace deckplayer
