#include "lookup/AlbumData.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The leading decimal digits of a field (0 when it has none), kept within `limit` + 1 so
// that an overlong number is simply out of range.
long LeadingNumber(const CString& field, long limit) {
  long n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > limit) return limit + 1;
  }
  return n;
}

// Splits off the text before the first tab; the rest (after the tab) stays in `text`.
// Without a tab the whole text is the field and nothing remains.
CString TakeField(CString& text) {
  const int tab = text.Find('\t');
  if (tab < 0) {
    CString field = text;
    text.Empty();
    return field;
  }
  CString field = text.Left(tab);
  text = text.Mid(tab + 1);
  return field;
}

float Decimal(const CString& text) {
  float value = 0.0f;
  const char* first = text.c_str();
  const auto [end, ec] = std::from_chars(first, first + text.size(), value);
  return ec == std::errc() ? value : 0.0f;
}

bool Starts(const CString& line, const char* keyword) {
  return line.compare(0, std::strlen(keyword), keyword) == 0;
}

}  // namespace

CAlbumData::CAlbumData()
    : m_version(0.0f), m_songCount{}, m_linkIndex(0), m_discCount(0), m_selectedDisc(0) {}

CAlbumData::CAlbumData(const CAlbumData& other) = default;
CAlbumData& CAlbumData::operator=(const CAlbumData& other) = default;
CAlbumData::~CAlbumData() = default;

int CAlbumData::ParseDataBlock(CString block) {
  // Walks the block once; cutting each line off the front would copy the rest of the
  // block per line, which takes minutes on a block of many short lines.
  int start = 0;
  for (int lf = block.Find('\n'); lf >= 0; lf = block.Find('\n', start)) {
    ParseLine(block.Mid(start, lf - start));
    start = lf + 1;
  }
  return 1;
}

void CAlbumData::ParseLine(CString line) {
  const bool ver = Starts(line, "VER"), sng = Starts(line, "SNG"), url = Starts(line, "URL"),
             alb = Starts(line, "ALB");
  if (!ver && !sng && !url && !alb) return;
  // The keyword and its separator.
  CString rest = line.GetLength() > 4 ? line.Mid(4) : CString();
  if (ver) {
    m_version = Decimal(rest);
  } else if (sng) {
    const long disc = LeadingNumber(TakeField(rest), kDiscs);
    const long song = LeadingNumber(TakeField(rest), kSongs);
    if (disc >= kDiscs || song >= kSongs) return;
    m_songCount[disc] = static_cast<short>(song);
    m_songs[disc][song] = rest;
  } else if (url) {
    const long index = LeadingNumber(TakeField(rest), kLinks);
    if (index >= kLinks) return;
    m_linkIndex = static_cast<short>(index);
    const int tab = rest.Find('\t');
    Link& link = m_links[index];
    if (tab < 0) {
      link.m_label = rest;
      link.m_address = rest;
    } else {
      link.m_label = rest.Left(tab);
      link.m_address = rest.Mid(tab + 1);
    }
  } else {
    m_albumField1 = TakeField(rest);
    m_albumTitle = TakeField(rest);
    m_albumArtist = TakeField(rest);
    m_discCount = static_cast<short>(std::min(LeadingNumber(rest, 32767), 32767L));
  }
}
