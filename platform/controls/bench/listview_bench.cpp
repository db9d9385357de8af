// The list view with many rows: inserting 10,000 rows of five columns (held against copying
// the same texts into a plain vector of rows), and painting one screenful of a 10,000-row
// report and of a 100-row one (each held against filling the same area once: the cost must
// not grow with the rows out of view). Each case runs in turn with its reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/controls/listview.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/bench.h"

namespace {

// (the run's private ZENTARO_HOME is paint_bench.cpp's)
constexpr int kWidth = 600, kHeight = 400;

struct Report {
  HWND top = nullptr, list = nullptr;
  HFONT font = nullptr;
  Report() {
    top = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                         nullptr, nullptr);
    list =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                       0, 0, kWidth, kHeight, top, nullptr, nullptr);
    font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const char* titles[] = {"Title", "Artist", "Format", "Length", "Place"};
    for (int k = 0; k < 5; ++k) {
      LVCOLUMN c;
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.pszText = const_cast<char*>(titles[k]);
      c.cx = 120;
      c.iSubItem = k;
      ListView_InsertColumn(list, k, &c);
    }
  }
  ~Report() {
    DestroyWindow(top);
    DeleteObject(font);
  }
  // `rows` rows of five texts, appended as a program fills its list.
  void fill(int rows, const std::vector<std::string>& texts) {
    for (int i = 0; i < rows; ++i) {
      LVITEM it;
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = i;
      it.pszText = const_cast<char*>(texts[static_cast<size_t>(i * 5)].c_str());
      it.lParam = i;
      int at = ListView_InsertItem(list, &it);
      for (int k = 1; k < 5; ++k)
        ListView_SetItemText(list, at, k, texts[static_cast<size_t>(i * 5 + k)].c_str());
    }
  }
};

std::vector<std::string> texts(int rows) {
  std::vector<std::string> t;
  for (int i = 0; i < rows; ++i) {
    t.push_back("Song number " + std::to_string(i));
    t.push_back("Artist " + std::to_string(i % 97));
    t.push_back(i % 2 ? "MP3" : "WAV");
    t.push_back(std::to_string(60 + i % 500));
    t.push_back("Shelf " + std::to_string(i % 9));
  }
  return t;
}

// Held against the least any list does with the same rows, in turn in the same run: the
// 50,000 texts copied into rows of a plain vector.
void BM_InsertTenThousandRows(benchmark::State& state) {
  auto t = texts(10000);
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      std::vector<std::vector<std::string>> rows;
      for (int i = 0; i < 10000; ++i) rows.emplace_back(t.begin() + i * 5, t.begin() + i * 5 + 5);
      benchmark::DoNotOptimize(rows.data());
    });
    Report r;
    UpdateWindow(r.top);
    state.SetIterationTime(paired.measure([&] { r.fill(10000, t); }));
  }
  paired.report(state);
}
BENCHMARK(BM_InsertTenThousandRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// One screenful painted, held against filling the list's area once, in turn in the same
// run. The 10,000-row report must cost what the 100-row one does.
void paint_screenful(benchmark::State& state, int rows) {
  Report r;
  r.fill(rows, texts(rows));
  ListView_SetItemState(r.list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(r.list, rows / 2, FALSE);
  UpdateWindow(r.top);
  HDC dc = GetDC(r.list);
  RECT all{0, 0, kWidth, kHeight};
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW)); });
    state.SetIterationTime(paired.measure(
        [&] { RedrawWindow(r.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }));
  }
  ReleaseDC(r.list, dc);
  paired.report(state);
  state.counters["rows_in_view"] = ListView_GetCountPerPage(r.list);
}

void BM_PaintScreenfulOfTenThousandRows(benchmark::State& state) { paint_screenful(state, 10000); }
BENCHMARK(BM_PaintScreenfulOfTenThousandRows)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PaintScreenfulOfHundredRows(benchmark::State& state) { paint_screenful(state, 100); }
BENCHMARK(BM_PaintScreenfulOfHundredRows)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
