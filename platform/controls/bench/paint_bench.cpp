// Repainting a 640x480 dialog of 30 basic controls (frame, background and every control),
// held in turn against filling a 640x480 surface once with a plain fill, the floor of any
// repaint, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

testkit::TempHome g_home;  // a private ZENTARO_HOME for the run

INT_PTR quiet_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// 30 controls in six columns of five: labels, check boxes, radio buttons, edits, push
// buttons and list boxes, in a client area of 640 x 480 pixels (8-point units).
HWND make_dialog() {
  static DialogTemplate t = [] {
    DialogTemplate d;
    d.caption = "Thirty controls";
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.cx = 640 * 4 / 6;
    d.cy = 480 * 8 / 13;
    struct Kind {
      const char* cls;
      DWORD style, ex;
    } kinds[] = {{"Static", SS_LEFT, 0},
                 {"Button", BS_AUTOCHECKBOX, 0},
                 {"Button", BS_AUTORADIOBUTTON, 0},
                 {"Edit", ES_LEFT, WS_EX_CLIENTEDGE},
                 {"Button", BS_PUSHBUTTON, 0},
                 {"ListBox", 0, WS_EX_CLIENTEDGE}};
    int id = 100;
    for (int col = 0; col < 6; ++col)
      for (int row = 0; row < 5; ++row) {
        DialogItem it;
        it.id = id++;
        it.class_name = kinds[col].cls;
        it.text = "Item " + std::to_string(id);
        it.style = kinds[col].style | WS_VISIBLE;
        it.ex_style = kinds[col].ex;
        it.x = 5 + col * 70;
        it.y = 5 + row * 58;
        it.cx = 64;
        it.cy = col == 5 ? 50 : 14;
        d.items.push_back(it);
      }
    return d;
  }();
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, quiet_proc, 0);
  for (int i = 0; i < 5; ++i)
    for (const char* s : {"One", "Two", "Three"})
      SendDlgItemMessage(dlg, 125 + i, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  return dlg;
}

// A plain fill of a 640x480 32-bit surface: the floor of any repaint of that area.
struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  Surface() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 640;
    bi.bmiHeader.biHeight = -480;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  void fill() {
    RECT all{0, 0, 640, 480};
    FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  }
};

// Held against the fill in turn, in the same run: "ratio".
void BM_RepaintDialogOfThirtyControls(benchmark::State& state) {
  HWND dlg = make_dialog();
  Surface surface;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { surface.fill(); });
    state.SetIterationTime(paired.measure([&] {
      RedrawWindow(dlg, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }));
  }
  paired.report(state);
  DestroyWindow(dlg);
}
BENCHMARK(BM_RepaintDialogOfThirtyControls)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
