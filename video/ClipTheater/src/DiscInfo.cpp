/*
 * Reads what identifies a Video CD from its VCD\INFO.VCD and builds the list of drives to choose
 * from. Load checks the file's size and signature before it takes fields at fixed offsets, then
 * gets the disc's size and track count from the file system. The drive list tests only that the
 * same file exists, so a listed drive can still fail to load.
 */
#include "DiscInfo.h"

#include <cstring>

#include "platform/media/drives.h"
#include "platform/shell/file.h"
#include "platform/shell/files.h"

namespace {

constexpr UINT kInfoSize = 2048;

WORD BigEndian16(const BYTE* p) { return static_cast<WORD>(p[0] << 8 | p[1]); }

// FindNextFile returns zero once it has stepped onto the last match, so the count goes up after
// each call: three files give TRUE, TRUE, FALSE and a count of 3.
DWORD CountMatches(const CString& pattern) {
  CFileFind find;
  DWORD count = 0;
  for (BOOL more = find.FindFile(pattern); more;) {
    more = find.FindNextFile();
    ++count;
  }
  return count;
}

}  // namespace

// The root must end in a backslash, as paths are appended to it directly. On failure the result is
// 0 and m_strRoot is already the new root, while the other disc fields keep their earlier values.
int CVcdDiscInfo::Load(const char* root) {
  m_bLoaded = FALSE;
  m_strRoot = root ? root : "";
  BYTE data[kInfoSize];
  {
    CFile file;
    if (!file.Open(m_strRoot + "VCD\\INFO.VCD", CFile::modeRead | CFile::typeBinary)) return 0;
    if (file.GetLength() != kInfoSize) return 0;
    if (file.Read(data, kInfoSize) != kInfoSize) return 0;
  }
  if (std::memcmp(data, "VIDEO_CD", 8) != 0) return 0;
  m_wVersion = BigEndian16(data + 8);
  const char* album = reinterpret_cast<const char*>(data + 10);
  // A 16-character album name fills its field with no terminator, hence the bounded length.
  m_strAlbum = CString(album, strnlen(album, 16));
  m_wVolumeCount = BigEndian16(data + 26);
  m_wVolumeNumber = BigEndian16(data + 28);
  ULARGE_INTEGER total{};
  m_dwTotalBytes = GetDiskFreeSpaceExA(m_strRoot, nullptr, &total, nullptr)
                       ? static_cast<DWORD>(total.QuadPart)
                       : 0;
  m_dwTracks = CountMatches(m_strRoot + "MPEGAV\\*.DAT") + CountMatches(m_strRoot + "CDDA\\*.DAT");
  m_bLoaded = TRUE;
  return 1;
}

namespace cliptheater {

// Each byte prints as hex: 0x0200 gives "2.0", 0x0110 gives "1.10".
CString VersionText(WORD version) {
  return CString::Formatted("%x.%x", unsigned(version >> 8), unsigned(version & 0xFF));
}

DriveChoices MakeDriveChoices(const char* given) {
  DriveChoices c;
  const std::string text = given ? given : "";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive{letter, ':'};
    // an optical drive, or a drive that holds a Video CD's folders (a disc copied to a
    // folder and made a drive)
    if (platform::media::drive_type(drive) == platform::media::DRIVE_CDROM ||
        GetFileAttributesA((drive + "\\VCD\\INFO.VCD").c_str()) != INVALID_FILE_ATTRIBUTES)
      c.entries.push_back(drive);
  }
  // With no drive found, the given text becomes the sole entry.
  if (c.entries.empty() && !text.empty()) c.entries.push_back(text);
  // The combo box is sorted; the drives already come in order.
  if (text.empty()) {
    c.selected = c.entries.empty() ? -1 : 0;
  } else {
    for (size_t i = 0; i < c.entries.size(); ++i)
      if (c.entries[i].compare(0, text.size(), text) == 0) {
        c.selected = static_cast<int>(i);
        break;
      }
  }
  c.edit = text;
  // Drops one trailing backslash, so "D:\" reads "D:" like the entries.
  if (!c.edit.empty() && c.edit.back() == '\\') c.edit.pop_back();
  return c;
}

}  // namespace cliptheater
