// What the controls share: their state in the window's model slot, their style, the
// notice to the parent, copying an item's text out.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "platform/ui.h"
#include "platform/ui/extension.h"

// What a control answers to WM_GETDLGCODE. DLGC_HASSETSEL: the dialog manager chooses the
// whole text of the control when its keys (Tab, WM_NEXTDLGCTL) give it the focus, so what
// is typed next replaces it.
constexpr UINT DLGC_WANTARROWS = 0x0001, DLGC_HASSETSEL = 0x0008, DLGC_WANTCHARS = 0x0080;

namespace platform::controls {

template <typename M>
std::shared_ptr<M> model(HWND h) {
  return platform::ui::model_of<M>(h);
}

inline DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

// WM_COMMAND with the control's id and `code` to its parent.
inline void notify(HWND ctl, WORD code) {
  HWND parent = GetParent(ctl);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(ctl)), code),
                reinterpret_cast<LPARAM>(ctl));
}

// WM_NOTIFY from `ctl` to its parent: `hdr` (the head of the notice's structure) gets the
// control's handle, id and `code`; the parent's answer comes back.
inline LRESULT notify_parent(HWND ctl, NMHDR* hdr, UINT code) {
  HWND parent = GetParent(ctl);
  hdr->hwndFrom = ctl;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(ctl));
  hdr->code = code;
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Where a WM_VSCROLL/WM_HSCROLL code (SB_*) of the window's own bar takes position `pos`:
// `line` and `page` the steps, `last` the end, `thumb` where the thumb was dragged.
inline int scrolled(int pos, WORD code, int line, int page, int last, int thumb) {
  switch (code) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return last;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return thumb;
    default: return pos;
  }
}

inline std::string text_of(HWND h) { return platform::ui::window_text(h); }
inline void set_text_raw(HWND h, std::string text) {
  platform::ui::set_window_text_raw(h, std::move(text));
}

// Copies an item's text into the caller's buffer (which holds it: the caller asked for its
// length first); `error` for no buffer.
inline LRESULT copy_out(const std::string& s, LPARAM buffer, LRESULT error) {
  if (!buffer) return error;
  char* out = reinterpret_cast<char*>(buffer);
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return static_cast<LRESULT>(s.size());
}

}  // namespace platform::controls
