// The class library's message boxes: the program's title as caption, texts from the
// string table.
#include "platform/classlib/message_box.h"

#include <string>

#include "platform/resources.h"

// Shows message boxes owned by the active window under the program's title, and builds their texts
// from the string table, where a string that cannot be loaded becomes an empty text.
int AfxMessageBox(const char* text, UINT type, UINT help_id) {
  std::string title = platform::ui::app_title();
  return MessageBox(GetActiveWindow(), text, title.c_str(), type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
  char buf[1024];
  if (!LoadString(nullptr, string_id, buf, sizeof buf)) buf[0] = 0;
  return AfxMessageBox(buf, type, help_id);
}

void AfxFormatString1(CString& out, UINT id, const char* s1) {
  char buf[1024];
  if (!LoadString(nullptr, id, buf, sizeof buf)) {
    out.Empty();
    return;
  }
  std::string s = buf;
  std::string r = s1 ? s1 : "";
  // The search resumes behind the inserted text, so a "%1" inside s1 is not expanded again and the
  // loop ends.
  for (size_t p = s.find("%1"); p != std::string::npos; p = s.find("%1", p + r.size()))
    s.replace(p, 2, r);
  out = s;
}
