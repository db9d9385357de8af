/*
 * Implements a COM property page shown as a dialog, and a host that runs one such page without a
 * property sheet. A page goes through a fixed sequence: site, object, Activate, Apply as needed,
 * Deactivate, then object and site are taken away; calls out of turn mostly return E_UNEXPECTED.
 * The host drives that sequence from open to close and supplies a frame window as the parent.
 * Edits travel the other way: SetDirty marks the page and tells the site, whose last status the
 * host can read. Strings and arrays handed across the interfaces are task memory that the receiver
 * frees.
 */
#include "platform/media/propertypage.h"

#include <cstring>

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/controls/dialog.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

// The caller frees the result with CoTaskMemFree; null means no memory. The extra unit is for the
// terminator.
LPOLESTR task_wide(const std::string& utf8) {
  const std::u16string w = platform::text::utf8_to_utf16(utf8);
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (!out) return nullptr;
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
  return out;
}

// A dialog template's size in pixels, from its dialog units (the dialog layer's base
// units of 6 by 13 pixels at 8 points).
SIZE template_size(const DialogTemplate& t) {
  // A template without a point size counts as 8 points. Multiplying before dividing keeps the
  // rounding small: 200 by 100 units at 10 points is 12000 / 8 / 4 = 375 by 13000 / 8 / 8 = 203
  // pixels.
  const int points = t.point_size > 0 ? t.point_size : 8;
  return SIZE{t.cx * 6 * points / 8 / 4, t.cy * 13 * points / 8 / 8};
}

}  // namespace

// ---- CBasePropertyPage ------------------------------------------------------------------------

CBasePropertyPage::CBasePropertyPage(const TCHAR* name, IUnknown* outer, int dialog_id,
                                     int title_id)
    : CUnknown(name, outer),
      m_pName(platform::text::utf8_to_utf16(name ? name : "")),
      m_module(platform::res::current_module()),
      m_TitleId(title_id),
      m_DialogId(dialog_id) {}

CBasePropertyPage::~CBasePropertyPage() {
  // The derived part is already gone here, so messages sent while the window is destroyed reach
  // the base OnReceiveMessage, not an override.
  if (m_hwnd) DestroyWindow(m_hwnd);
  if (m_pPageSite) m_pPageSite->Release();
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(iid, ppv);
}

// TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE for the rest leaves
// them to default handling.
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG;
}

// One static procedure serves all pages. The page pointer arrives with WM_INITDIALOG and is kept
// in the window's DWLP_USER slot for later messages; those that come before it find no page and
// return FALSE.
INT_PTR CBasePropertyPage::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  CBasePropertyPage* page = nullptr;
  if (msg == WM_INITDIALOG) {
    page = reinterpret_cast<CBasePropertyPage*>(lparam);
    SetWindowLongPtr(hwnd, DWLP_USER, lparam);
    // Set here because CreateDialogParam has not returned yet, and the page's WM_INITDIALOG
    // handling may need its window.
    if (page) page->m_Dlg = page->m_hwnd = hwnd;
  } else {
    page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtr(hwnd, DWLP_USER));
  }
  if (!page) return FALSE;
  return page->OnReceiveMessage(hwnd, msg, wparam, lparam);
}

void CBasePropertyPage::SetDirty() {
  m_bDirty = TRUE;
  if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

// A site can be set only when there is none and cleared only when there is one, so replacing it
// takes a call with null in between.
HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site) {
    if (m_pPageSite) return E_UNEXPECTED;
    m_pPageSite = site;
    site->AddRef();
  } else {
    if (!m_pPageSite) return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = nullptr;
  }
  return NOERROR;
}

// Takes exactly one object, or a count of 0 to disconnect. The object is not stored here:
// OnConnect has to keep whatever it needs from it.
HRESULT CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count == 1) {
    if (!objects || !*objects) return E_POINTER;
    m_bObjectSet = TRUE;
    const HRESULT hr = OnConnect(*objects);
    if (FAILED(hr)) m_bObjectSet = FALSE;
    return hr;
  }
  if (count == 0) {
    m_bObjectSet = FALSE;
    return OnDisconnect();
  }
  return E_UNEXPECTED;
}

// Needs a connected object and no window yet. OnActivate runs before the page is placed and shown,
// so controls can be filled first; if it fails, the window is destroyed and Activate can be tried
// again.
HRESULT CBasePropertyPage::Activate(HWND parent, const RECT* rect, BOOL) {
  CheckPointer(rect, E_POINTER);
  if (!m_bObjectSet || m_hwnd) return E_UNEXPECTED;
  // m_module was recorded in the constructor, so the template is looked up in that module
  // whichever one is current now.
  HWND dlg = CreateDialogParam(m_module.c_str(), static_cast<UINT>(m_DialogId), parent, &DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (!dlg) return E_OUTOFMEMORY;
  m_hwnd = m_Dlg = dlg;
  const HRESULT hr = OnActivate();
  if (FAILED(hr)) {
    DestroyWindow(dlg);
    m_hwnd = m_Dlg = nullptr;
    return hr;
  }
  Move(rect);
  return Show(SW_SHOWNORMAL);
}

HRESULT CBasePropertyPage::Deactivate() {
  if (!m_hwnd) return E_UNEXPECTED;
  // Runs while the window still exists, so the page can read its controls. A failure keeps the
  // window and the page stays active.
  const HRESULT hr = OnDeactivate();
  if (FAILED(hr)) return hr;
  DestroyWindow(m_hwnd);
  m_hwnd = m_Dlg = nullptr;
  return NOERROR;
}

HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  CheckPointer(info, E_POINTER);
  *info = PROPPAGEINFO{};
  const auto title = platform::res::find_string(m_module, static_cast<UINT>(m_TitleId));
  // Without a title resource the page's own name is used.
  info->pszTitle = task_wide(title ? *title : platform::text::utf16_to_utf8(m_pName));
  if (!info->pszTitle) return E_OUTOFMEMORY;
  // With no template found the size stays as reset, and PropertyPageHost falls back to its default
  // size.
  if (const auto t = platform::res::find_dialog(m_module, static_cast<UINT>(m_DialogId)))
    info->size = template_size(*t);
  return NOERROR;
}

HRESULT CBasePropertyPage::Show(UINT cmd_show) {
  if (!m_hwnd) return E_UNEXPECTED;
  if (cmd_show != SW_SHOW && cmd_show != SW_SHOWNORMAL && cmd_show != SW_HIDE) return E_INVALIDARG;
  ShowWindow(m_hwnd, static_cast<int>(cmd_show));
  return NOERROR;
}

HRESULT CBasePropertyPage::Move(const RECT* rect) {
  CheckPointer(rect, E_POINTER);
  if (!m_hwnd) return E_UNEXPECTED;
  // The rectangle holds edges, the call wants a size: {10, 20, 110, 70} becomes 100 by 50 at (10,
  // 20).
  MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return NOERROR;
}

// Does nothing when nothing was marked dirty. The mark is cleared only on success, so a failed
// Apply can be repeated.
HRESULT CBasePropertyPage::Apply() {
  if (!m_bObjectSet || !m_pPageSite) return E_UNEXPECTED;
  if (!m_bDirty) return NOERROR;
  const HRESULT hr = OnApplyChanges();
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

// ---- Host -------------------------------------------------------------------------------------

namespace platform::media {

// An object without ISpecifyPropertyPages, or whose GetPages fails, gives an empty list.
std::vector<CLSID> property_pages_of(IUnknown* object) {
  std::vector<CLSID> out;
  if (!object) return out;
  ISpecifyPropertyPages* specify = nullptr;
  if (FAILED(
          object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) ||
      !specify)
    return out;
  CAUUID pages;
  // pages is read only after success; the array then belongs to this function, which copies and
  // frees it.
  if (SUCCEEDED(specify->GetPages(&pages))) {
    if (pages.pElems) out.assign(pages.pElems, pages.pElems + pages.cElems);
    CoTaskMemFree(pages.pElems);
  }
  specify->Release();
  return out;
}

// Helps an object answer GetPages with a single page. The count stays 0 until the array exists, so
// a failure leaves an empty list.
HRESULT one_property_page(CAUUID* pages, const CLSID& page) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->cElems = 1;
  pages->pElems[0] = page;
  return S_OK;
}

class PropertyPageHost::Site final : public platform::com::ComObject<IPropertyPageSite> {
 public:
  Site() = default;
  HRESULT OnStatusChange(DWORD flags) override {
    // Each notice replaces the one before; flags are not accumulated.
    status = flags;
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = platform::res::language();
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

  DWORD status = 0;
};

PropertyPageHost::PropertyPageHost() : site_(new Site) {}

PropertyPageHost::~PropertyPageHost() {
  // The page is closed while its parent frame still exists. The site goes last because the page
  // calls it until it is detached.
  close();
  if (frame_) DestroyWindow(frame_);
  site_->Release();
}

HRESULT PropertyPageHost::open(REFCLSID page, IUnknown* object) {
  IPropertyPage* p = nullptr;
  HRESULT hr = CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                reinterpret_cast<void**>(&p));
  if (FAILED(hr)) return hr;
  hr = open(p, object);
  // The other open took its own reference if it succeeded; if it failed, this release drops the
  // page.
  p->Release();
  return hr;
}

// Holds one page at a time. The site comes before the object so the page can already report
// changes while connecting, and it is taken back if the object is refused. page_ is set only once
// both steps succeed.
HRESULT PropertyPageHost::open(IPropertyPage* page, IUnknown* object) {
  if (!page) return E_POINTER;
  if (page_) return E_UNEXPECTED;
  HRESULT hr = page->SetPageSite(site_);
  if (FAILED(hr)) return hr;
  IUnknown* objects[] = {object};
  hr = page->SetObjects(1, objects);
  if (FAILED(hr)) {
    page->SetPageSite(nullptr);
    return hr;
  }
  page_ = page;
  page_->AddRef();
  return hr;
}

HRESULT PropertyPageHost::activate(bool visible) {
  if (!page_ || active_) return E_UNEXPECTED;
  PROPPAGEINFO info;
  // Used when the page gives no usable size.
  SIZE size{320, 240};
  if (SUCCEEDED(page_->GetPageInfo(&info))) {
    if (info.size.cx > 0 && info.size.cy > 0) size = info.size;
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  // The frame is created once and kept for later activations, so size and visible shape it only
  // the first time.
  if (!frame_) {
    // The page fills the frame's client area, so the frame grows by its caption and border.
    const DWORD style = WS_POPUP | WS_CAPTION | (visible ? WS_VISIBLE : 0);
    RECT outer{0, 0, size.cx, size.cy};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    frame_ = CreateWindowEx(0, "#32770", "", style, 0, 0, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, nullptr);
    if (!frame_) return E_OUTOFMEMORY;
  }
  const RECT rect{0, 0, size.cx, size.cy};
  const HRESULT hr = page_->Activate(frame_, &rect, FALSE);
  if (SUCCEEDED(hr)) active_ = true;
  return hr;
}

HRESULT PropertyPageHost::apply() {
  if (!page_) return E_UNEXPECTED;
  return page_->Apply();
}

HRESULT PropertyPageHost::deactivate() {
  if (!page_ || !active_) return E_UNEXPECTED;
  const HRESULT hr = page_->Deactivate();
  if (SUCCEEDED(hr)) active_ = false;
  return hr;
}

// Undoes open in reverse order, deactivating first so the page still has its object while its
// window goes. Returns the page's answer to the disconnect, or S_FALSE when nothing was open; the
// page is let go either way.
HRESULT PropertyPageHost::close() {
  if (!page_) return S_FALSE;
  if (active_) deactivate();
  const HRESULT hr = page_->SetObjects(0, nullptr);
  page_->SetPageSite(nullptr);
  page_->Release();
  page_ = nullptr;
  active_ = false;
  return hr;
}

bool PropertyPageHost::dirty() { return page_ && page_->IsPageDirty() == S_OK; }
DWORD PropertyPageHost::last_status() const { return site_->status; }
HWND PropertyPageHost::page_window() const {
  // The page's dialog is found as the frame's first child window.
  return active_ && frame_ ? GetWindow(frame_, GW_CHILD) : nullptr;
}

std::string PropertyPageHost::title() {
  if (!page_) return {};
  PROPPAGEINFO info;
  if (FAILED(page_->GetPageInfo(&info))) return {};
  std::string out = platform::com::utf8_from_olestr(info.pszTitle);
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  return out;
}

}  // namespace platform::media
