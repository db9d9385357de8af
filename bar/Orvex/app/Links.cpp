// The bar's links to other programs: the package's web links opened in the browser.
#include "OrvexDlg.h"
#include "WebLinks.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"

using namespace orvex;

// GO: the chosen link's address opened with the browser's command. Only web addresses
// are opened, each as one argument of the browser's program (a link's text never becomes
// part of a command line).
void COrvexDlg::OnGo() {
  if (m_queue.m_urls.empty()) return;
  const LRESULT index = ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= m_queue.m_urls.size()) return;
  const CString& url = m_queue.m_urls[static_cast<size_t>(index)].second;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  char command[261] = {};
  DWORD size = sizeof command - 1, type = 0;
  const LONG read =
      RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return;
  const auto args = BrowserArguments(command, url);
  if (!args) return;
  const auto program = platform::kernel::resolve_program((*args)[0]);
  if (!program) return;
  platform::kernel::start_process({*program, *args, {}});
}
