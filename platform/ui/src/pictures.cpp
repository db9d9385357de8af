// Bitmaps, icons and cursors from resources and files; the system's cursors drawn here.
#include "platform/ui/pictures.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/gdi/dc.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/resource_file.h"
#include "platform/ui/metrics.h"

// Loads bitmaps, icons and cursors from module resources or image files, draws the system's own
// pictures, and keeps the current cursor and its show count. Each icon or cursor is a heap object
// entered in a process-wide set of live handles, and functions given a handle look it up there
// before touching it. Loading goes from finding the resource through decoding, choosing a size and
// scaling to make_icon, which registers the result. Drawing and inspection work on copies from
// icon_picture, so the lock is not held meanwhile. Cursor changes reach the screen through one
// registered listener, called after the lock is released.
struct HICON__ {
  platform::gdi::Surface image;  // alpha 0 where transparent
  POINT hot{0, 0};
  bool icon = true;
  bool shared = false;  // the system's, or loaded with LR_SHARED: never freed
};

namespace {

constexpr DWORD kNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND
constexpr uint32_t kMagenta = 0x00FF00FFu;

// State shared by all threads, with `mu` guarding every other field. Icons and cursors share one
// handle type, and so one live set.
struct Icons {
  std::mutex mu;
  std::set<HICON> live;
  std::map<uintptr_t, HICON> system;  // by id, cursors and icons apart (icons + 0x10000)
  HCURSOR current = nullptr;
  int display_count = 0;  // ShowCursor's count: the cursor shows while it is 0 or more
  platform::ui::CursorListener listener = nullptr;
};

Icons& icons() {
  static Icons* i = new Icons;  // used by threads that may outlive main
  return *i;
}

// Takes the lock itself, so it must not be called with `mu` held.
HICON make_icon(platform::gdi::Surface image, POINT hot, bool icon, bool shared) {
  auto* h = new HICON__{std::move(image), hot, icon, shared};
  std::lock_guard g(icons().mu);
  icons().live.insert(h);
  return h;
}

bool is_live(HICON h) {
  std::lock_guard g(icons().mu);
  return h && icons().live.count(h);
}

std::string module_of(const char* module) {
  return module ? module : platform::res::current_module();
}

// A name is either a small integer stored in the pointer or a real string, and must be told apart
// before it is read as text. A null name finds nothing.
std::optional<std::string> find(const char* module, WORD type, const char* name) {
  std::string m = module_of(module);
  if (!name) return std::nullopt;
  if (IS_INTRESOURCE(name))
    return platform::res::find_resource(m, type, UINT(reinterpret_cast<uintptr_t>(name)));
  return platform::res::find_resource(m, type, std::string_view(name));
}

bool decode(std::string_view bytes, platform::gdi::Surface& out) {
  return platform::gdi::decode_image_memory(bytes.data(), bytes.size(), out) ==
         platform::gdi::kImageOk;
}

// The system's cursors and icon, drawn from a few strokes: black outlines on white.
HICON system_picture(uintptr_t id, bool icon) {
  auto& ic = icons();
  // The same id can name both a cursor and an icon: 32512 is stored under 32512 as a cursor and
  // under 98048 as an icon.
  const uintptr_t key = id + (icon ? 0x10000 : 0);
  {
    std::lock_guard g(ic.mu);
    if (auto it = ic.system.find(key); it != ic.system.end()) return it->second;
  }
  const int n = 32;
  platform::gdi::Surface s;
  s.width = s.height = n;
  // Zero pixels are fully transparent, so only what is drawn below shows.
  s.pixels.assign(size_t(n * n), 0);
  auto set = [&](int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < n && y < n) s.pixels[size_t(y * n + x)] = c;
  };
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  POINT hot{0, 0};
  if (icon) {  // a window with a title bar
    for (int y = 2; y < 30; ++y)
      for (int x = 2; x < 30; ++x)
        set(x, y, (x == 2 || x == 29 || y == 2 || y == 29) ? black : y < 8 ? 0xFF000080u : white);
  } else if (id == 32512 || id == 32650) {  // the arrow
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x <= y / 1 && x < 12; ++x)
        set(x, y, (x == 0 || x == y || y == 16) ? black : white);
  } else if (id == 32513) {  // the text beam
    hot = POINT{4, 8};
    for (int y = 0; y < 17; ++y) set(4, y, black);
    for (int x = 2; x <= 6; ++x) set(x, 0, black), set(x, 16, black);
  } else {  // the others: a cross through the hot spot
    hot = POINT{8, 8};
    for (int i = 0; i < 17; ++i) set(8, i, black), set(i, 8, black);
  }
  // Drawing and registering happen outside the lock, because make_icon takes it. Two threads may
  // therefore both get this far with the same key.
  HICON h = make_icon(std::move(s), hot, icon, true);
  std::lock_guard g(ic.mu);
  auto [it, fresh] = ic.system.emplace(key, h);
  if (!fresh) {  // another thread drew it first
    // The losing copy was never handed out, so it can be deleted directly; DestroyIcon would keep
    // it, as it is marked shared.
    ic.live.erase(h);
    delete h;
  }
  return it->second;
}

bool is_system_id(const char* name) {
  if (!IS_INTRESOURCE(name)) return false;
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  return id >= 32512 && id <= 32767;
}

// An icon or cursor resource at the size asked for (0: the first picture's own).
HICON load_icon(const char* module, const char* name, bool icon, int cx, int cy, bool shared) {
  // System pictures are used only when no module is given, and they ignore the size asked for.
  if (!module && is_system_id(name)) return system_picture(reinterpret_cast<uintptr_t>(name), icon);
  auto bytes = find(module, icon ? platform::res::kIcon : platform::res::kCursor, name);
  if (!bytes) {
    SetLastError(kNotFound);
    return nullptr;
  }
  auto images = platform::res::decode_icon(*bytes);
  if (!images) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // the picture nearest the width asked for
  const platform::res::IconImage* best = nullptr;
  platform::gdi::Surface best_pixels;
  for (const auto& img : *images) {
    platform::gdi::Surface s;
    // Every picture is decoded, not just the chosen one, so a single damaged picture fails the
    // whole load.
    if (!decode(img.bmp, s)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // Only a strictly nearer width replaces the choice, so a tie keeps the earlier picture. For cx
    // 32, widths 16 and 48 are equally far and 16 stays if it came first; 24 would beat both. With
    // cx 0 the first picture is kept.
    if (!best || (cx > 0 && std::abs(s.width - cx) < std::abs(best_pixels.width - cx))) {
      best = &img;
      best_pixels = std::move(s);
    }
  }
  // Magenta stands for transparent whatever its alpha. It is cleared before scaling, so the copied
  // pixels carry the transparency along.
  for (uint32_t& p : best_pixels.pixels)
    if ((p & 0x00FFFFFFu) == kMagenta) p = 0;
  POINT hot{best->hot_x, best->hot_y};
  if (cx <= 0) cx = best_pixels.width;
  if (cy <= 0) cy = best_pixels.height;
  if (cx != best_pixels.width || cy != best_pixels.height) {
    // The hot spot scales with the picture: x 8 in a width of 32 becomes 12 at a width of 48.
    hot = POINT{hot.x * cx / best_pixels.width, hot.y * cy / best_pixels.height};
    // stretched by nearest pixels, so transparency stays all or nothing
    platform::gdi::Surface scaled;
    scaled.width = cx;
    scaled.height = cy;
    scaled.pixels.resize(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x)
        scaled.pixels[size_t(y) * size_t(cx) + size_t(x)] =
            best_pixels.at(x * best_pixels.width / cx, y * best_pixels.height / cy);
    best_pixels = std::move(scaled);
  }
  return make_icon(std::move(best_pixels), hot, icon, shared);
}

}  // namespace

HBITMAP LoadBitmap(const char* module, const char* name) {
  auto bytes = find(module, platform::res::kBitmap, name);
  if (!bytes) {
    SetLastError(kNotFound);
    return nullptr;
  }
  platform::gdi::Surface s;
  if (!decode(*bytes, s)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return platform::gdi::bitmap_from_surface(s);
}

// A module's icon is a new, unshared handle on each call, to be freed with DestroyIcon; a system
// icon is the one shared copy.
HICON LoadIcon(const char* module, const char* name) {
  return load_icon(module, name, true, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                   false);
}

HCURSOR LoadCursor(const char* module, const char* name) {
  // Zero sizes keep the first picture at its own size.
  return load_icon(module, name, false, 0, 0, false);
}

HANDLE LoadImage(const char* module, const char* name, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_BITMAP) {
    if (!(flags & LR_LOADFROMFILE)) return LoadBitmap(module, name);
    if (!name || IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto native = platform::path::to_native(name);
    platform::gdi::Surface s;
    // A name that has no native form is tried as it was given.
    int32_t rc = platform::gdi::decode_image(native ? native->string() : std::string(name), s);
    if (rc != platform::gdi::kImageOk) {
      SetLastError(rc == platform::gdi::kErrFileOpen ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
      return nullptr;
    }
    return platform::gdi::bitmap_from_surface(s);
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool icon = type == IMAGE_ICON;
  // The system size fills in only a dimension left at 0. Without LR_DEFAULTSIZE the 0 goes on to
  // load_icon, which takes the picture's own size.
  if ((flags & LR_DEFAULTSIZE) && cx == 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  if ((flags & LR_DEFAULTSIZE) && cy == 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  return load_icon(module, name, icon, cx, cy, (flags & LR_SHARED) != 0);
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard g(icons().mu);
  // The handle is looked up before it is dereferenced, so one already destroyed is refused without
  // touching freed memory.
  if (!icon || !icons().live.count(icon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Shared pictures report success but stay alive, since other holders may have the same handle.
  if (icon->shared) return TRUE;
  icons().live.erase(icon);
  // Keeps GetCursor and ShowCursor from handing out a freed handle.
  if (icons().current == icon) icons().current = nullptr;
  delete icon;
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  platform::gdi::Surface s;
  if (!platform::ui::icon_picture(icon, s)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A size of 0 means the system's icon size with DI_DEFAULTSIZE and the picture's own size
  // otherwise; each dimension is settled separately.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : s.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : s.height;
  return platform::gdi::draw_surface(dc, x, y, cx, cy, s, 0, 0, s.width, s.height);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  platform::gdi::Surface s;
  POINT hot;
  if (!info || !platform::ui::icon_picture(icon, s, &hot)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::gdi::Surface mask = s;
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    const bool clear = (s.pixels[i] >> 24) == 0;
    // The mask is white where the picture is transparent and black elsewhere, and the colour
    // bitmap is made fully opaque. A pixel 0x80123456 gives mask 0xFF000000 and colour 0xFF123456.
    mask.pixels[i] = clear ? 0xFFFFFFFFu : 0xFF000000u;
    s.pixels[i] = clear ? 0xFF000000u : s.pixels[i] | 0xFF000000u;
  }
  std::lock_guard g(icons().mu);
  info->fIcon = icon->icon;
  info->xHotspot = DWORD(hot.x);
  info->yHotspot = DWORD(hot.y);
  info->hbmMask = platform::gdi::bitmap_from_surface(mask);
  info->hbmColor = platform::gdi::bitmap_from_surface(s);
  return TRUE;
}

// Null is accepted and means no cursor. A handle that is not live changes nothing and returns
// null, just as when no cursor was set before.
HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor && !is_live(cursor)) return nullptr;
  HCURSOR previous;
  platform::ui::CursorListener tell;
  bool shown;
  {
    std::lock_guard g(icons().mu);
    previous = std::exchange(icons().current, cursor);
    tell = icons().listener;
    shown = icons().display_count >= 0;
  }
  // Called without the lock, because a listener that asks icon_picture for the image would need
  // it. While the cursor is hidden the change is only stored, and ShowCursor reports it later.
  if (tell && shown && previous != cursor) tell(cursor);
  return previous;
}

int ShowCursor(BOOL show) {
  platform::ui::CursorListener tell;
  HCURSOR now;
  int count;
  bool crossed;
  {
    std::lock_guard g(icons().mu);
    count = icons().display_count += show ? 1 : -1;
    // Only the step between -1 and 0 changes what is seen. Two hides from 0 give -1 and -2 and
    // tell the listener once; of the two shows that follow, only the one reaching 0 tells it.
    crossed = show ? count == 0 : count == -1;
    tell = icons().listener;
    now = icons().current;
  }
  // While hidden the presenter shows no cursor; the one set meanwhile comes back with it.
  if (tell && crossed) tell(show ? now : nullptr);
  return count;
}

HCURSOR GetCursor() {
  std::lock_guard g(icons().mu);
  return icons().current;
}

namespace platform::ui {

// Replaces the previous listener. The new one is not told the current cursor here and hears only
// of later changes.
void set_cursor_listener(CursorListener listener) {
  std::lock_guard g(icons().mu);
  icons().listener = listener;
}

bool icon_picture(HICON icon, platform::gdi::Surface& out, POINT* hot_spot) {
  std::lock_guard g(icons().mu);
  if (!icon || !icons().live.count(icon)) return false;
  // Copied under the lock, so the caller's picture stays valid even if another thread destroys the
  // icon right after.
  out = icon->image;
  if (hot_spot) *hot_spot = icon->hot;
  return true;
}

}  // namespace platform::ui
