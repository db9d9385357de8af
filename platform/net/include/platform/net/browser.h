// The browser control: a child window that fetches pages through the internet classes
// and shows them as text with links (platform/net/page.h); nothing of a page is run.
// It keeps a history for back and forward, stops and refreshes, and tells its host what
// happens through the events below, always on the window's own thread.
//
// A dialog template names it by its class, kWebBrowserClass; CWebBrowser2 is the
// class library's wrapper over such a window. Only http and https pages are fetched
// (and "about:blank", the empty page); a page that cannot be fetched is shown as a line
// saying why. A link is followed on a click (button down and up on the same link).
#pragma once

#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/ui/types.h"

struct VARIANT;

// The window class of the control (its class id).
inline constexpr const char* kWebBrowserClass = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

// CommandStateChange commands.
constexpr long CSC_UPDATECOMMANDS = -1, CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2;

// The control's events. Each navigation (Navigate, a link, GoBack, GoForward) goes:
// BeforeNavigate2 (which may cancel it), DownloadBegin, DownloadComplete,
// NavigateComplete2, then CommandStateChange for back and for forward. Refresh goes
// DownloadBegin, DownloadComplete. Stop, and a navigation that replaces one in progress,
// end the download in progress with DownloadComplete.
class CWebBrowserEvents {
 public:
  virtual ~CWebBrowserEvents() = default;
  virtual void BeforeNavigate2(const CString& url, BOOL* cancel) {}
  virtual void DownloadBegin() {}
  virtual void DownloadComplete() {}
  virtual void NavigateComplete2(const CString& url) {}
  virtual void CommandStateChange(long command, BOOL enable) {}
};

class CWebBrowser2 {
 public:
  CWebBrowser2() = default;
  CWebBrowser2(const CWebBrowser2&) = delete;
  CWebBrowser2& operator=(const CWebBrowser2&) = delete;

  // Makes the control as a child of `parent`.
  BOOL Create(LPCSTR window_name, DWORD style, const RECT& rect, HWND parent, UINT id);
  // Takes a control already made (from a dialog template); FALSE when `hwnd` is not one.
  BOOL Attach(HWND hwnd);
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Where the events go (nullptr: nowhere). The sink must outlive the control or be
  // taken away first.
  void SetEventSink(CWebBrowserEvents* sink);

  // Starts a navigation and returns; the events follow from the window's message loop.
  // Flags are accepted and not used; a target frame, post data or extra headers are not
  // supported, and a navigation that asks for them is refused (nothing happens).
  void Navigate(LPCSTR url, VARIANT* flags = nullptr, VARIANT* target_frame = nullptr,
                VARIANT* post_data = nullptr, VARIANT* headers = nullptr);
  void GoBack();
  void GoForward();
  void Stop();
  void Refresh();
  // The address and title of the page shown (empty before the first page).
  CString GetLocationURL() const;
  CString GetLocationName() const;
  BOOL GetBusy() const;
  // Kept for the host; nothing is dropped on the control.
  void SetRegisterAsDropTarget(BOOL value);
  BOOL GetRegisterAsDropTarget() const;

  HWND m_hWnd = nullptr;
};

namespace platform::net {

// What the control shows, in its client coordinates (for tests and, later, painting).
struct BrowserView {
  std::string location;
  std::string title;
  std::string text;
  struct Link {
    std::string url;
    std::string text;
    std::vector<RECT> rects;
  };
  std::vector<Link> links;
  bool busy = false;
};
BrowserView browser_view(HWND control);

}  // namespace platform::net
