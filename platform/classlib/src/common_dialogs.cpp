// The class library's common dialogs: the object takes the system dialog's window in the
// hook's WM_INITDIALOG and lets it go when the dialog ends.
#include "platform/classlib/common_dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"

// Wraps the system's file, colour and font dialogs as dialog objects. Each constructor fills the
// system structure with flags, buffers and the shared hook, and DoModal adds the owner window and
// passes the structure to Run. Run names the object in t_starting, and the hook reads it there to
// attach the object to the window being made. The results stay in the structure and the object's
// own buffers, where the file name getters read them after DoModal.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

namespace {
// The object whose system dialog is being made on this thread.
thread_local CCommonDialog* t_starting = nullptr;

// Copies text into a fixed buffer, cut to fit (never inside a character).
void copy_text(char* out, size_t size, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n >= size) {
    // One byte is kept for the ending zero. With size 4 and a text of "ab" plus a two-byte
    // character, n starts at 3, which is that character's second byte, so it steps back to 2 and
    // "ab" is copied.
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}
}  // namespace

// ---- CCommonDialog ---------------------------------------------------------------------

// OK and Cancel go on to the system dialog, which checks the choice and ends itself.
void CCommonDialog::OnOK() { Default(); }
void CCommonDialog::OnCancel() { Default(); }

// Returning 0 leaves a message to the system dialog's own handling. The hook gets no object of its
// own from the caller, so t_starting is what links the window to one.
UINT_PTR CCommonDialog::HookProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG || !t_starting) return 0;
  CCommonDialog* self = t_starting;
  // Cleared before anything else runs, so that a further dialog opened from OnInitDialog cannot
  // attach itself to this object.
  t_starting = nullptr;
  if (!self->SubclassWindow(hwnd)) return TRUE;
  return static_cast<UINT_PTR>(self->OnInitDialog());
}

// Blocks until the system dialog ends. The outer value is put back afterwards because show can
// return without a WM_INITDIALOG, which would leave t_starting pointing at this object. A call
// that fails gives IDCANCEL, just as the user's cancel does.
INT_PTR CCommonDialog::Run(BOOL (*show)(void*), void* structure) {
  CCommonDialog* outer = t_starting;
  t_starting = this;
  const BOOL ok = show(structure);
  t_starting = outer;
  if (m_hWnd) Unhook();
  return ok ? IDOK : IDCANCEL;
}

// ---- CFileDialog -------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  if (lpszFilter) {
    // "a|b|" -> "a\0b\0", always ended by a second zero whatever the text's own end
    filter_ = lpszFilter;
    std::replace(filter_.begin(), filter_.end(), '|', '\0');
    filter_.append(2, '\0');
    // The structure holds bare pointers into this object's strings and buffers, so they must stay
    // unchanged in place while the dialog uses them.
    m_ofn.lpstrFilter = filter_.c_str();
  }
  if (lpszDefExt) {
    def_ext_ = lpszDefExt;
    m_ofn.lpstrDefExt = def_ext_.c_str();
  }
  // The buffer works both ways: it holds the suggested name going in and the chosen path or paths
  // coming out. A null name leaves it empty.
  copy_text(m_szFileName, sizeof m_szFileName, lpszFileName);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.lpfnHook = &CCommonDialog::HookProc;
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = ParentHandle();
  return Run(
      m_bOpenFileDialog ? [](void* s) { return GetOpenFileName(static_cast<OPENFILENAME*>(s)); }
                        : [](void* s) { return GetSaveFileName(static_cast<OPENFILENAME*>(s)); },
      &m_ofn);
}

// A position is a pointer into the file buffer, so it is good only until the buffer is filled
// again. An empty buffer gives no position.
POSITION CFileDialog::GetStartPosition() const {
  return m_ofn.lpstrFile && *m_ofn.lpstrFile ? reinterpret_cast<POSITION>(m_ofn.lpstrFile)
                                             : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* p = reinterpret_cast<const char*>(pos);
  const char* file = m_ofn.lpstrFile;
  if (!p || !file) {
    pos = nullptr;
    return {};
  }
  const size_t first = std::strlen(file);
  // one path alone: its name lies inside it
  if (m_ofn.nFileOffset <= first) {
    pos = nullptr;
    return CString(file);
  }
  // the folder, then each name: the position is the next name
  const char* name = p == file ? file + first + 1 : p;
  const char* next = name + std::strlen(name) + 1;
  const size_t used = static_cast<size_t>(next - file);
  // An empty string after a name marks the end of the list, and the bound is tested first so that
  // the buffer is not read past its end.
  pos = used < m_ofn.nMaxFile && *next ? reinterpret_cast<POSITION>(const_cast<char*>(next))
                                       : nullptr;
  return CString(platform::path::join(file, name));
}

// With several files chosen this is the first one; the name, extension and title below are all cut
// from it.
CString CFileDialog::GetPathName() const {
  POSITION pos = GetStartPosition();
  return GetNextPathName(pos);
}

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  return CString(path.substr(path.find_last_of('\\') + 1));
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  // Cuts at the last dot, so "a.tar.gz" gives "a.tar"; without a dot the count is npos and the
  // whole name is kept.
  return CString(name.substr(0, name.find_last_of('.')));
}

// ---- CColorDialog ------------------------------------------------------------------------

COLORREF* CColorDialog::GetSavedCustomColors() {
  // One array for the whole process: the system dialog writes the user's custom colours back into
  // it, so the next colour dialog shows them again.
  static COLORREF saved[16] = {
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return saved;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
  m_cc.rgbResult = clrInit;
  m_cc.lpCustColors = GetSavedCustomColors();
  // CC_RGBINIT makes the dialog start from rgbResult, the same field that receives the chosen
  // colour.
  m_cc.Flags = dwFlags | CC_ENABLEHOOK | CC_RGBINIT;
  m_cc.lpfnHook = &CCommonDialog::HookProc;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = ParentHandle();
  return Run([](void* s) { return ChooseColor(static_cast<CHOOSECOLOR*>(s)); }, &m_cc);
}

// ---- CFontDialog -------------------------------------------------------------------------

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, DWORD dwFlags, HDC hdcPrinter,
                         CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
  m_cf.Flags = dwFlags | CF_ENABLEHOOK;
  if (lplfInitial) {
    m_lf = *lplfInitial;
    // Set only when a font was given; otherwise the dialog would take its first selection from an
    // m_lf that nobody filled in.
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  m_cf.lpLogFont = &m_lf;
  m_cf.lpszStyle = m_szStyleName;
  m_cf.hDC = hdcPrinter;
  m_cf.lpfnHook = &CCommonDialog::HookProc;
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = ParentHandle();
  return Run([](void* s) { return ChooseFont(static_cast<CHOOSEFONT*>(s)); }, &m_cf);
}
