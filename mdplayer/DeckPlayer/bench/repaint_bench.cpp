// Repainting the MD player's main window with 255 tracks in its list (the display panels,
// the drawn buttons, the list's visible rows), held against the platform's list view alone
// with 255 plain rows of the same size and columns, repainted the same way, in turn in the
// same run. Goal: the window's repaint under 16 ms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

#include "DeckPlayerDlg.h"
#include "DeckPlayerResources.h"
#include "DeckPlayerStrings.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/listview.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "testkit/bench.h"

namespace {

constexpr int kRows = 255;

// No screen, and settings of a home of the run's own.
const bool g_environment = [] {
  setenv("ZENTARO_DISPLAY", "headless", 1);
  char home[] = "/tmp/deckplayer-bench-XXXXXX";
  if (mkdtemp(home)) setenv("ZENTARO_HOME", home, 1);
  return true;
}();

void Fill(HWND list) {
  for (int i = 0; i < kRows; ++i) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    const std::string number = std::to_string(i + 1);
    item.pszText = const_cast<char*>(number.c_str());
    ListView_InsertItem(list, &item);
    const std::string title = "Track title " + std::to_string(i + 1);
    ListView_SetItemText(list, i, 1, const_cast<char*>(title.c_str()));
    ListView_SetItemText(list, i, 2, const_cast<char*>("04:41"));
  }
}

void Repaint(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BM_MainWindowWith255Tracks(benchmark::State& state) {
  (void)g_environment;
  deckplayer::RegisterResources();
  deckplayer::RegisterWindowResources();
  platform::res::set_program_module(deckplayer::kResourceModule);
  deckplayer::CRIDezareDlg dlg(nullptr, false);
  dlg.Create(nullptr);
  dlg.ShowWindow(SW_SHOW);
  Fill(::GetDlgItem(dlg.m_hWnd, deckplayer::kTrackList));

  // The reference: the list view alone, as large as the window's list, the same columns.
  HWND plain = CreateWindowEx(0, WC_LISTVIEW, "", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, 304,
                              200, nullptr, nullptr, nullptr);
  const char* headings[] = {"No.", "Contents", "Time"};
  const int widths[] = {45, 180, 50};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(headings[c]);
    column.cx = widths[c];
    ListView_InsertColumn(plain, c, &column);
  }
  Fill(plain);

  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { Repaint(plain); });
    state.SetIterationTime(paired.measure([&] { Repaint(dlg.m_hWnd); }));
  }
  paired.report(state);
  DestroyWindow(plain);
  dlg.DestroyWindow();
}
BENCHMARK(BM_MainWindowWith255Tracks)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
