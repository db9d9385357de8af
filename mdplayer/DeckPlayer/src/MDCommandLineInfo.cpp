/*
 * Collects the start switches into fields and lets the getters settle conflicts afterwards.
 * ParseParam only records, so the order of different switches does not matter. In the getters a
 * package overrides play, track and record, play overrides track and record, and a track overrides
 * record.
 */
#include "MDCommandLineInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace deckplayer {

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number after the switch's first ':'; false when there is none or it does not fit
// a 32-bit value.
bool NumberAfterColon(const char* text, long& value) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(colon + 1, &end, 10);
  // Digits are required, but text after them is ignored: "Package:12x" gives 12.
  if (end == colon + 1 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<long>(v);
  return true;
}

}  // namespace

void CMDCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
  if (!bFlag || !pszParam) return;
  long v = 0;
  if (StartsWith(pszParam, "Package:")) {
    if (m_nPackage == -1 && NumberAfterColon(pszParam, v)) m_nPackage = v;
  } else if (StartsWith(pszParam, "Order:")) {
    // An order outside 16 bits is not taken (it would arrive as another number).
    if (m_nOrder == -1 && NumberAfterColon(pszParam, v) && v >= INT16_MIN && v <= INT16_MAX)
      m_nOrder = static_cast<short>(v);
  } else if (StartsWith(pszParam, "Play")) {
    m_bPlay = true;
  } else if (StartsWith(pszParam, "Track:")) {
    // Only the upper bound is tested here; GetTrack refuses values below 1.
    if (m_nTrack == -1 && NumberAfterColon(pszParam, v) && v <= 255) m_nTrack = v;
  } else if (StartsWith(pszParam, "Rec")) {
    m_bRec = true;
  }
}

bool CMDCommandLineInfo::GetPackage(long& package) const {
  if (!HasPackage()) return false;
  package = m_nPackage;
  return true;
}

bool CMDCommandLineInfo::GetOrder(short& order) const {
  // The order is reported even without a package, so the caller must check the package itself.
  if (m_nOrder < 1) return false;
  order = m_nOrder;
  return true;
}

bool CMDCommandLineInfo::GetTrack(long& track) const {
  if (m_nTrack < 1 || HasPackage() || m_bPlay) return false;
  track = m_nTrack;
  return true;
}

bool CMDCommandLineInfo::IsPlay() const { return m_bPlay && !HasPackage(); }

bool CMDCommandLineInfo::IsRec() const {
  return m_bRec && !HasPackage() && m_nTrack < 1 && !m_bPlay;
}

}  // namespace deckplayer
