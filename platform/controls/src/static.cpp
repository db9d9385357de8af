// The static control: a label that keeps its text, or a picture (a bitmap or an icon); with
// SS_NOTIFY a click notifies the parent.
#include "platform/controls/static.h"

#include <cstdlib>

#include "control.h"
#include "paint.h"
#include "platform/gdi.h"
#include "platform/ui/pictures.h"

namespace platform::controls {

namespace {

// Only these two types have their window text read as a resource name when the control is created.
bool is_picture(HWND h) {
  DWORD type = style_of(h) & SS_TYPEMASK;
  return type == SS_ICON || type == SS_BITMAP;
}

// Destroys the image only if the control loaded it itself; a handle set by the program is merely
// forgotten and remains the program's to free. Either way the picture ends up empty.
void drop_own_picture(StaticPicture& p) {
  if (p.owned && p.handle) {
    if (p.type == IMAGE_BITMAP)
      DeleteObject(p.handle);
    else
      DestroyIcon(static_cast<HICON>(p.handle));
  }
  p = StaticPicture{};
}

// A picture static made with a resource's name as its text loads it and takes its size.
void load_named_picture(HWND h) {
  std::string name = text_of(h);
  if (name.empty()) return;
  const char* ref = name.c_str();
  // A name such as "#32" means the resource numbered 32. Otherwise ref points into name, which
  // must therefore outlive the load.
  if (name[0] == '#') ref = MAKEINTRESOURCE(UINT(std::strtoul(name.c_str() + 1, nullptr, 10)));
  bool bitmap = (style_of(h) & SS_TYPEMASK) == SS_BITMAP;
  HANDLE image = bitmap ? static_cast<HANDLE>(LoadBitmap(nullptr, ref))
                        : static_cast<HANDLE>(LoadIcon(nullptr, ref));
  // A failed load leaves both the current picture and the control's size alone.
  if (!image) return;
  auto m = model<StaticPicture>(h);
  drop_own_picture(*m);
  *m = StaticPicture{image, bitmap ? IMAGE_BITMAP : IMAGE_ICON, true};
  SIZE size = picture_size(*m);
  // With SS_CENTERIMAGE the control keeps the size it was given instead of taking the picture's.
  if (!(style_of(h) & SS_CENTERIMAGE))
    SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT static_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (LRESULT painted; paint_message(Painted::Static, h, msg, w, l, &painted)) return painted;
  switch (msg) {
    case WM_CREATE:
      if (is_picture(h)) load_named_picture(h);
      break;
    case WM_NCDESTROY:
      // The model can already be absent at this point, so it is checked before use.
      if (auto m = platform::ui::window_model(h))
        drop_own_picture(*std::static_pointer_cast<StaticPicture>(m));
      break;
    case STM_SETIMAGE:
    case STM_SETICON: {
      UINT type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(w);
      if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_ENHMETAFILE) return 0;
      auto m = model<StaticPicture>(h);
      // Taken before the drop. An image the control owned is about to be destroyed, so null is
      // returned in place of a dead handle.
      HANDLE previous = m->owned ? nullptr : m->handle;
      drop_own_picture(*m);
      *m = StaticPicture{reinterpret_cast<HANDLE>(msg == STM_SETICON ? w : static_cast<WPARAM>(l)),
                         type, false};
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
    case STM_GETICON: {
      auto m = model<StaticPicture>(h);
      UINT type = msg == STM_GETICON ? IMAGE_ICON : static_cast<UINT>(w);
      // Asking for a type other than the one held gives 0 rather than a handle of the wrong kind.
      return m->type == type ? reinterpret_cast<LRESULT>(m->handle) : 0;
    }
    default: break;
  }
  if (msg == WM_LBUTTONUP && (style_of(h) & SS_NOTIFY)) {
    notify(h, 0);  // STN_CLICKED
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

[[maybe_unused]] const bool static_registered =
    (platform::ui::register_system_class("Static", static_proc, 0x0082), true);

}  // namespace

}  // namespace platform::controls
