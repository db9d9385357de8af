// The playlist window's lookup of the shown package's disc: the title lookup asked with
// the medium key of its first content, and what it found written into the package; the
// album's page shown in the browser when the user asks for it.
#include "AlbumPlan.h"
#include "PlayListDlg.h"
#include "ShelfViewResources.h"
#include "lookup/NetLookup.h"
#include "platform/controls/combobox.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"

namespace shelfview {

namespace {

// The browser's command for web pages, as the shell keeps it; empty when it cannot be read.
std::string BrowserCommand() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  char value[260] = {};
  DWORD size = sizeof value;
  DWORD type = 0;
  const LONG read =
      RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(value, strnlen(value, sizeof value));
}

}  // namespace

void CPlayListDlg::OnLookup() {
  CString name, creator;
  m_name.GetWindowText(name);
  m_creator.GetWindowText(creator);
  CContentsRecord* first = nullptr;
  if (!m_doc.GetContent(0, &first) || !first) return;
  const CCDData found = GetInternetData(m_hWnd, first->GetMediumKey(), name, creator, "", "");
  // Found and confirmed (0), or taken without confirmation from CDDB (5) or the local
  // database (10).
  if (found.m_status == 0 || found.m_status == 5 || found.m_status == 10)
    ApplyAlbumData(found.m_album);
}

void CPlayListDlg::ApplyAlbumData(const CAlbumData& album) {
  const AlbumPlan plan = PlanAlbum(album, m_list.GetItemCount());
  m_name.SetWindowText(plan.name);
  m_creator.SetWindowText(plan.creator);
  for (size_t i = 0; i < plan.contentNames.size(); ++i)
    m_doc.RenameContent(&m_list, static_cast<int>(i), plan.contentNames[i]);
  for (const CPackageUrl& link : plan.links)
    if (!m_doc.HasUrl(link.title, link.url)) m_doc.AddUrl(link.title, link.url);
  m_doc.SaveUrls();
  FillUrlCombo();
  CommitHeader(true);
  if (plan.links.empty()) return;
  if (InfDialogDoModal("")) OpenPage(plan.links.front().url);
}

void CPlayListDlg::FillUrlCombo() {
  CWnd* combo = GetDlgItem(kUrlCombo);
  if (!combo || !m_doc.Package()) return;
  combo->SendMessage(CB_RESETCONTENT);
  for (const CPackageUrl& link : m_doc.Package()->urls)
    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(link.url.c_str()));
}

void CPlayListDlg::OpenPage(const CString& url) {
  const std::string command = BrowserCommand();
  if (command.empty()) return;
  // The address is one argument of the browser's program, never part of a command text.
  const std::vector<std::string> args = BrowserArguments(command, url);
  if (args.empty()) return;
  const auto program = platform::kernel::resolve_program(args[0]);
  if (!program) return;
  platform::kernel::start_process({*program, args, {}});
}

}  // namespace shelfview
