// Property pages: the page and page-site interfaces, CBasePropertyPage (a page on a
// dialog of its module's resources whose messages a derived class handles), and a host
// that shows a page without a property frame, for programs and tests.
#pragma once

#include <string>
#include <vector>

#include "platform/media/streambase.h"
#include "platform/ui/types.h"

struct PROPPAGEINFO {
  ULONG cb = sizeof(PROPPAGEINFO);
  LPOLESTR pszTitle = nullptr;  // task-allocated
  SIZE size;                    // pixels
  LPOLESTR pszDocString = nullptr;
  LPOLESTR pszHelpFile = nullptr;
  DWORD dwHelpContext = 0;
};

constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

struct IPropertyPageSite : IUnknown {
  static constexpr IID kIID = platform::com::guid("{B196B28C-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* locale) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

 protected:
  ~IPropertyPageSite() = default;
};

struct IPropertyPage : IUnknown {
  static constexpr IID kIID = platform::com::guid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT cmd_show) = 0;
  virtual HRESULT Move(const RECT* rect) = 0;
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCOLESTR help_dir) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

 protected:
  ~IPropertyPage() = default;
};

inline constexpr IID IID_IPropertyPageSite = IPropertyPageSite::kIID;
inline constexpr IID IID_IPropertyPage = IPropertyPage::kIID;

// A page on dialog `dialog_id` of the resources of the module that made it (the module
// current when it was constructed), titled by string `title_id`. SetObjects with one
// object calls OnConnect, with none OnDisconnect; Activate makes the dialog as a child
// of the parent, calls OnActivate and shows it; every message of the dialog goes to
// OnReceiveMessage; Apply calls OnApplyChanges when the page is dirty; Deactivate calls
// OnDeactivate and destroys the dialog.
class CBasePropertyPage : public IPropertyPage, public CUnknown {
 public:
  CBasePropertyPage(const TCHAR* name, IUnknown* outer, int dialog_id, int title_id);
  ~CBasePropertyPage() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  virtual HRESULT OnConnect(IUnknown* object) { return NOERROR; }
  virtual HRESULT OnDisconnect() { return NOERROR; }
  virtual HRESULT OnActivate() { return NOERROR; }
  virtual HRESULT OnDeactivate() { return NOERROR; }
  virtual HRESULT OnApplyChanges() { return NOERROR; }
  // TRUE when the message was handled.
  virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  HRESULT SetPageSite(IPropertyPageSite* site) override;
  HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT cmd_show) override;
  HRESULT Move(const RECT* rect) override;
  HRESULT IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

 protected:
  // Marks the page changed and tells the site.
  void SetDirty();

  std::u16string m_pName;
  std::string m_module;                      // whose resources hold the dialog and the title
  HWND m_hwnd = nullptr;                     // the page's dialog while active
  HWND m_Dlg = nullptr;                      // the same
  IPropertyPageSite* m_pPageSite = nullptr;  // with a reference
  int m_TitleId;
  int m_DialogId;
  BOOL m_bDirty = FALSE;
  BOOL m_bObjectSet = FALSE;

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

namespace platform::media {

// The pages an object names through ISpecifyPropertyPages (none when it has no such
// interface); the array it handed out is freed.
std::vector<CLSID> property_pages_of(IUnknown* object);

// Answers ISpecifyPropertyPages::GetPages for an object with one page: a task-allocated
// array holding `page` (E_POINTER for no CAUUID, E_OUTOFMEMORY with an empty one).
HRESULT one_property_page(CAUUID* pages, const CLSID& page);

// Shows one page of an object in a window of its own (hidden unless asked), as a
// property frame would: the page is made by its class id, connected to the object,
// activated, applied, deactivated and disconnected when told. Every step answers what
// the page answered. Used on the thread that owns the windows.
class PropertyPageHost {
 public:
  PropertyPageHost();
  ~PropertyPageHost();  // deactivates and disconnects what is still open
  PropertyPageHost(const PropertyPageHost&) = delete;
  PropertyPageHost& operator=(const PropertyPageHost&) = delete;

  // Makes the page (CoCreateInstance) and connects it to `object`.
  HRESULT open(REFCLSID page, IUnknown* object);
  // Connects a page made elsewhere.
  HRESULT open(IPropertyPage* page, IUnknown* object);
  HRESULT activate(bool visible = false);
  HRESULT apply();
  HRESULT deactivate();
  // Disconnects and releases the page.
  HRESULT close();

  bool dirty();               // the page says it has changes
  DWORD last_status() const;  // the flags of the page's last status change
  HWND page_window() const;   // the page's dialog while active (found as the frame's child)
  HWND frame() const { return frame_; }
  IPropertyPage* page() const { return page_; }
  std::string title();  // from the page's info

 private:
  class Site;
  Site* site_ = nullptr;
  IPropertyPage* page_ = nullptr;
  HWND frame_ = nullptr;
  bool active_ = false;
};

}  // namespace platform::media
