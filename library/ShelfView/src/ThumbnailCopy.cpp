#include "ThumbnailCopy.h"

#include "SettingsKeys.h"
#include "platform/shell/files.h"
#include "platform/text.h"

namespace shelfview {

namespace {

// The extension a copy gets from the source's name; empty for a kind of picture the
// catalogue does not take.
CString CopyExtension(const CString& source) {
  const std::string lower = platform::text::to_lower_ascii(source);
  auto ends = [&](const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
  };
  if (ends("jpeg") || ends("jpe") || ends("jpg")) return "jpg";
  if (ends("bmp")) return "bmp";
  if (ends("gif")) return "gif";
  return CString();
}

}  // namespace

bool CopyToThumbFolder(const CString& source, CString& copy) {
  CString folder;
  if (!CDatabaseKey().ReadString("ThumbFolder", folder)) return false;
  char temp[260] = {};
  if (!GetTempFileNameA(folder, "QV", 0, temp)) return false;
  const CString made = temp;
  // Every way out but success takes the temporary file back out of the folder.
  const CString extension = CopyExtension(source);
  if (extension.IsEmpty() || !CopyFileA(source, made, FALSE) || made.GetLength() < 3) {
    DeleteFileA(made);
    return false;
  }
  const CString renamed = made.Left(made.GetLength() - 3) + extension;
  if (!MoveFileA(made, renamed)) {
    DeleteFileA(made);
    return false;
  }
  copy = renamed;
  return true;
}

}  // namespace shelfview
