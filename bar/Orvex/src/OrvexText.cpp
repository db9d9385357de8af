#include "OrvexText.h"

#include "platform/resources.h"

namespace orvex {

CString LoadText(UINT id) {
  return platform::res::find_string(kModule, id).value_or(std::string());
}

CString FormatText(UINT id, const CString& first, const CString& second) {
  // One pass, so that a "%2" inside the first argument stays as it is.
  const CString text = LoadText(id);
  CString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orvex
