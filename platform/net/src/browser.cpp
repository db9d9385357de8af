// The browser control: its window procedure, the fetches on worker threads (each with a
// session of its own, closed to stop it), the history and the events.
#include "platform/net/browser.h"

#include <memory>
#include <thread>

#include "platform/com/variant.h"
#include "platform/log.h"
#include "platform/net/internet.h"
#include "platform/net/page.h"
#include "platform/ui.h"
#include "platform/ui/extension.h"

namespace platform::net {

namespace {

// Turns window messages into page loads. begin makes a Fetch the current one and starts its
// worker, which reads the page into the Fetch and posts kFetched with the id; finish then joins
// the worker, moves the page into Browser, updates the history and calls the sink. The handlers
// touch Browser on the window's thread, while a worker sees just its own Fetch, so no lock is
// needed. A fetch that is ended early moves to the stopped list, and its result is dropped. Layout
// waits until a click or a view needs it.
constexpr size_t kMaxPageBytes = 8 * 1024 * 1024;

// The control's own messages; the wrapper's calls go through them, so they run on the
// window's thread whichever thread makes them.
constexpr UINT kNavigate = WM_USER + 0x101;  // lParam: const std::string*
constexpr UINT kGoBack = WM_USER + 0x102;
constexpr UINT kGoForward = WM_USER + 0x103;
constexpr UINT kStop = WM_USER + 0x104;
constexpr UINT kRefresh = WM_USER + 0x105;
constexpr UINT kSetSink = WM_USER + 0x106;     // lParam: CWebBrowserEvents*
constexpr UINT kGetView = WM_USER + 0x107;     // lParam: BrowserView*
constexpr UINT kDropTarget = WM_USER + 0x108;  // wParam: 0 get, 1 set FALSE, 2 set TRUE
constexpr UINT kFetched = WM_USER + 0x109;     // lParam: the fetch's id

// Shared by the window's thread and the worker, whose lambda holds a reference of its own. The
// window's thread reads page and location after the join, so the two do not touch them at once.
struct Fetch {
  // navigate cuts off the forward entries and adds one, history moves to an existing entry,
  // refresh replaces the page and leaves address and history alone.
  enum Kind { navigate, history, refresh };
  Kind kind = navigate;
  uint64_t id = 0;
  std::string url;
  int target = -1;  // the history entry a history fetch goes to
  std::shared_ptr<CInternetSession> session;
  std::thread thread;
  // Written by the worker before it posts kFetched.
  Page page;
  std::string location;
};

struct Browser {
  ~Browser() {
    // Normally every worker was joined when the window was destroyed. Otherwise a worker
    // still running ends on its own: it owns what it uses, and its session is closed.
    if (current) stopped.push_back(current);
    for (auto& f : stopped) {
      if (f->session) f->session->Close();
      // A std::thread destroyed while joinable ends the program, so it is detached here.
      if (f->thread.joinable()) f->thread.detach();
    }
  }

  CWebBrowserEvents* sink = nullptr;
  std::string location;
  Page page;
  PageLayout layout;
  bool laid_out = false;
  std::vector<std::string> history;
  int index = -1;
  BOOL drop_target = TRUE;
  std::shared_ptr<Fetch> current;
  std::vector<std::shared_ptr<Fetch>> stopped;  // ended early; joined once their worker ends
  uint64_t next_id = 1;
  int pressed = -1;
};

std::shared_ptr<Browser> browser_of(HWND h) { return platform::ui::model_of<Browser>(h); }

Page message_page(std::string text) {
  Page p;
  p.text = std::move(text);
  return p;
}

// The charset parameter of a Content-Type value.
std::string charset_of(const std::string& type) {
  size_t at = type.find("charset=");
  if (at == std::string::npos) return {};
  std::string cs = type.substr(at + 8);
  // For charset="utf-8" the closing quote is at 6, so substr(1, 5) gives utf-8. Without a closing
  // quote npos - 1 is still larger than the string, and the rest is taken.
  if (!cs.empty() && cs.front() == '"') cs = cs.substr(1, cs.find('"', 1) - 1);
  return cs.substr(0, cs.find_first_of("; \t"));
}

// Runs on the worker's thread and changes nothing but f. An internet error becomes the page's
// text, so finish handles a failed load like any other.
void fetch(Fetch& f) {
  f.location = f.url;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(f.url.c_str(), service, server, object, port);
  try {
    std::unique_ptr<CHttpConnection> c(f.session->GetHttpConnection(
        server, service == AFX_INET_SERVICE_HTTPS ? INTERNET_FLAG_SECURE : 0, port));
    std::unique_ptr<CHttpFile> file(
        c->OpenRequest(CHttpConnection::HTTP_VERB_GET, object, nullptr, 1, nullptr, nullptr,
                       INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_RELOAD));
    // Taken before sending and compared afterwards: a change means a redirect, whereas a mere
    // difference in spelling from f.url does not count.
    CString asked = file->GetFileURL();
    file->AddRequestHeaders("Accept: text/html, text/*;q=0.9, */*;q=0.8\r\n");
    file->SendRequest();
    if (file->GetFileURL() != asked) f.location = file->GetFileURL();
    std::string body;
    char buffer[16384];
    // Checked before each read, so the body can pass the limit by up to 16383 bytes; what follows
    // is left unread.
    while (body.size() < kMaxPageBytes) {
      UINT n = file->Read(buffer, sizeof buffer);
      if (n == 0) break;
      body.append(buffer, n);
    }
    CString type;
    file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, type);
    // The address after redirects is the base, so relative links resolve against the page that was
    // really served.
    f.page = read_page(body, f.location, charset_of(type));
  } catch (const CInternetException& e) {
    f.page = message_page(std::string("The page could not be shown.\n\n") + e.what());
  }
}

void lay_out_now(HWND h, Browser& b) {
  RECT rc;
  GetClientRect(h, &rc);
  int width = rc.right - rc.left;
  if (!b.laid_out || b.layout.width != width) {
    b.layout = lay_out(b.page, width);
    b.laid_out = true;
  }
}

// Ends the download in progress, if any.
void end_current(Browser& b) {
  if (!b.current) return;
  auto f = std::move(b.current);
  b.current.reset();
  if (f->session) f->session->Close();
  b.stopped.push_back(f);
  if (b.sink) b.sink->DownloadComplete();
}

// url is taken by value because callers pass strings held in the history, the location or the
// page, which events and later loads can change. target counts for a history fetch alone.
void begin(HWND h, Browser& b, std::string url, Fetch::Kind kind, int target) {
  if (kind != Fetch::refresh && b.sink) {
    BOOL cancel = FALSE;
    b.sink->BeforeNavigate2(CString(url), &cancel);
    // Refusal comes before end_current, so a download in progress goes on.
    if (cancel) return;
  }
  end_current(b);
  auto f = std::make_shared<Fetch>();
  f->kind = kind;
  f->id = b.next_id++;
  f->url = std::move(url);
  f->target = target;
  b.current = f;
  if (b.sink) b.sink->DownloadBegin();
  if (b.current != f) return;  // the host went elsewhere meanwhile

  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  bool parsed = AfxParseURL(f->url.c_str(), service, server, object, port);
  if (f->url.empty() || f->url == "about:blank") {
    f->location = "about:blank";
  } else if (!parsed || (service != AFX_INET_SERVICE_HTTP && service != AFX_INET_SERVICE_HTTPS)) {
    f->location = f->url;
    f->page =
        message_page("The page could not be shown.\n\nOnly http and https addresses are opened.");
  } else {
    f->session = std::make_shared<CInternetSession>();
    f->thread = std::thread([f, h] {
      fetch(*f);
      PostMessage(h, kFetched, 0, static_cast<LPARAM>(f->id));
    });
    return;
  }
  // Posted even though there is nothing to wait for, so finish and its events run after begin has
  // returned, as they do with a worker.
  PostMessage(h, kFetched, 0, static_cast<LPARAM>(f->id));
}

// Looks among the stopped fetches first: one of those is joined and forgotten without events. An
// id found nowhere is ignored.
void finish(Browser& b, uint64_t id) {
  for (auto it = b.stopped.begin(); it != b.stopped.end(); ++it) {
    if ((*it)->id == id) {
      if ((*it)->thread.joinable()) (*it)->thread.join();
      b.stopped.erase(it);
      return;
    }
  }
  if (!b.current || b.current->id != id) return;
  auto f = std::move(b.current);
  b.current.reset();
  if (f->thread.joinable()) f->thread.join();

  b.page = std::move(f->page);
  b.laid_out = false;
  if (f->kind == Fetch::navigate) {
    // With four entries and index 1, resize keeps entries 0 and 1, and the new one becomes entry 2
    // with index 2. On the first load index -1 gives resize(0).
    b.history.resize(static_cast<size_t>(b.index + 1));
    b.history.push_back(f->location);
    b.index = static_cast<int>(b.history.size()) - 1;
  } else if (f->kind == Fetch::history && f->target >= 0 &&
             f->target < static_cast<int>(b.history.size())) {
    b.index = f->target;
    b.history[static_cast<size_t>(b.index)] = f->location;
  }
  if (f->kind != Fetch::refresh) b.location = f->location;

  // The sink may navigate again from any event; each event reads the state it reports
  // first.
  if (b.sink) b.sink->DownloadComplete();
  if (f->kind == Fetch::refresh) return;
  CString location = b.location;
  if (b.sink) b.sink->NavigateComplete2(location);
  BOOL back = b.index > 0, forward = b.index + 1 < static_cast<int>(b.history.size());
  if (b.sink) b.sink->CommandStateChange(CSC_NAVIGATEBACK, back);
  if (b.sink) b.sink->CommandStateChange(CSC_NAVIGATEFORWARD, forward);
}

// The sink goes first, so the host hears nothing from a window being destroyed. The sessions are
// closed before the first join, so the workers wind up side by side rather than one after another.
void shut_down(Browser& b) {
  b.sink = nullptr;
  if (b.current) {
    b.stopped.push_back(std::move(b.current));
    b.current.reset();
  }
  for (auto& f : b.stopped)
    if (f->session) f->session->Close();
  for (auto& f : b.stopped)
    if (f->thread.joinable()) f->thread.join();
  b.stopped.clear();
}

// VT_ERROR counts too, since COM passes an omitted optional argument that way.
bool missing(const VARIANT* v) {
  return !v || v->vt == VT_EMPTY || v->vt == VT_ERROR || v->vt == VT_NULL;
}

LRESULT browser_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Keeps Browser alive until the message is done, even if an event handler destroys the window.
  auto held = browser_of(h);
  if (!held) return DefWindowProc(h, msg, w, l);
  Browser& b = *held;
  switch (msg) {
    case kNavigate:
      begin(h, b, *reinterpret_cast<const std::string*>(l), Fetch::navigate, -1);
      return 0;
    case kGoBack:
      // index moves when the page arrives, so with index 3 two quick calls both aim at entry 2.
      if (b.index > 0)
        begin(h, b, b.history[static_cast<size_t>(b.index - 1)], Fetch::history, b.index - 1);
      return 0;
    case kGoForward:
      if (b.index + 1 < static_cast<int>(b.history.size()))
        begin(h, b, b.history[static_cast<size_t>(b.index + 1)], Fetch::history, b.index + 1);
      return 0;
    case kStop: end_current(b); return 0;
    case kRefresh:
      if (!b.location.empty()) begin(h, b, b.location, Fetch::refresh, -1);
      return 0;
    case kSetSink: b.sink = reinterpret_cast<CWebBrowserEvents*>(l); return 0;
    case kDropTarget:
      if (w) b.drop_target = w == 2;
      return b.drop_target;
    case kFetched: finish(b, static_cast<uint64_t>(l)); return 0;
    case kGetView: {
      auto* view = reinterpret_cast<BrowserView*>(l);
      lay_out_now(h, b);
      view->location = b.location;
      view->title = b.page.title;
      view->text = b.page.text;
      view->busy = b.current != nullptr;
      view->links.clear();
      for (size_t i = 0; i < b.page.links.size(); ++i) {
        const PageLink& link = b.page.links[i];
        std::string text = b.page.text.substr(link.begin, link.end - link.begin);
        view->links.push_back({link.url, std::move(text), b.layout.link_rects[i]});
      }
      return 0;
    }
    case WM_SIZE: b.laid_out = false; break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      lay_out_now(h, b);
      POINT p;
      // The cast to SHORT keeps the sign: 65535 becomes -1 for a point left of the window.
      p.x = static_cast<SHORT>(LOWORD(static_cast<uint64_t>(l)));
      p.y = static_cast<SHORT>(HIWORD(static_cast<uint64_t>(l)));
      int link = link_at(b.layout, p);
      if (msg == WM_LBUTTONDOWN) {
        b.pressed = link;
      } else {
        int pressed = b.pressed;
        b.pressed = -1;
        // Without link >= 0, pressing and releasing on plain text would match as -1 == -1.
        if (link >= 0 && link == pressed)
          begin(h, b, b.page.links[static_cast<size_t>(link)].url, Fetch::navigate, -1);
      }
      return 0;
    }
    case WM_DESTROY: shut_down(b); break;
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool browser_registered =
    (platform::ui::register_system_class(kWebBrowserClass, browser_proc, 0x8110), true);

}  // namespace

BrowserView browser_view(HWND control) {
  BrowserView view;
  SendMessage(control, kGetView, 0, reinterpret_cast<LPARAM>(&view));
  return view;
}

}  // namespace platform::net

using namespace platform::net;

BOOL CWebBrowser2::Create(LPCSTR window_name, DWORD style, const RECT& rect, HWND parent, UINT id) {
  m_hWnd = CreateWindowEx(0, kWebBrowserClass, window_name, style | WS_CHILD, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr);
  return m_hWnd != nullptr;
}

// Other classes are refused because WM_USER messages mean something different to each class;
// m_hWnd then keeps its value.
BOOL CWebBrowser2::Attach(HWND hwnd) {
  char name[64] = {};
  if (!hwnd || !GetClassName(hwnd, name, sizeof name) || std::string(name) != kWebBrowserClass)
    return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

void CWebBrowser2::SetEventSink(CWebBrowserEvents* sink) {
  SendMessage(m_hWnd, kSetSink, 0, reinterpret_cast<LPARAM>(sink));
}

void CWebBrowser2::Navigate(LPCSTR url, VARIANT* flags, VARIANT* target_frame, VARIANT* post_data,
                            VARIANT* headers) {
  // flags is not looked at; a value in one of the other three drops the navigation with a warning.
  if (!missing(target_frame) || !missing(post_data) || !missing(headers)) {
    platform::log_warning(
        "browser",
        "navigation to %s refused: target frames, post data and extra headers are not "
        "supported",
        url ? url : "");
    return;
  }
  // A local is enough: SendMessage returns after the handler has copied the address for begin.
  std::string address = url ? url : "";
  SendMessage(m_hWnd, kNavigate, 0, reinterpret_cast<LPARAM>(&address));
}

void CWebBrowser2::GoBack() { SendMessage(m_hWnd, kGoBack, 0, 0); }
void CWebBrowser2::GoForward() { SendMessage(m_hWnd, kGoForward, 0, 0); }
void CWebBrowser2::Stop() { SendMessage(m_hWnd, kStop, 0, 0); }
void CWebBrowser2::Refresh() { SendMessage(m_hWnd, kRefresh, 0, 0); }
CString CWebBrowser2::GetLocationURL() const { return browser_view(m_hWnd).location; }
CString CWebBrowser2::GetLocationName() const { return browser_view(m_hWnd).title; }
BOOL CWebBrowser2::GetBusy() const { return browser_view(m_hWnd).busy; }
void CWebBrowser2::SetRegisterAsDropTarget(BOOL value) {
  SendMessage(m_hWnd, kDropTarget, value ? 2 : 1, 0);
}
BOOL CWebBrowser2::GetRegisterAsDropTarget() const {
  return static_cast<BOOL>(SendMessage(m_hWnd, kDropTarget, 0, 0));
}
