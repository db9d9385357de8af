// The page search over 20 saved programs of 64 pages each (read from their data files as
// the saved-data window holds them), held against a plain byte search of the same page
// texts in the same run. Goal: under 50 ms a search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/pages.h"
#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/PageSearch.h"
#include "fmtuner/RadioDeskNames.h"
#include "testkit/bench.h"
#include "testkit/home.h"

namespace {

struct Saved {
  CCapProgramIndexList list;
  std::vector<SjisString> texts;  // each page's title and lines, joined
};

Saved& Fixture() {
  static Saved saved = [] {
    Saved s;
    static testkit::TempHome home;  // the settings of this run, not the user's
    const auto dir = testkit::make_temp_dir("search-bench");
    std::string folder = "Z:" + dir.string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    CSectionSettings(radiodesk::kSection).WriteString(radiodesk::kCaptureFolderValue, folder);
    const char* words[] = {"天気", "交通", "ニュース", "音楽", "スポーツ", "株価", "FM", "占い"};
    for (int p = 0; p < 20; ++p) {
      std::vector<std::pair<std::string, std::string>> texts;
      for (int n = 1; n <= 64; ++n)
        texts.push_back({std::string(words[(p + n) % 8]) + "情報" + std::to_string(n),
                         "きょうの" + std::string(words[n % 8]) + "は晴れ 03-1234-5678\n" +
                             "お便りは desk@fm.jp まで " + std::string(words[(n * 3) % 8])});
      CCapProgramIndex e;
      e.SetStoredProgram(pages::Program(p + 1, texts));
      e.SetTime(CTime(1700000000 + 60 * p));
      e.SetTitle(pages::Sjis("2023/11/15 番組" + std::to_string(p)));
      e.MakeFileName();
      e.Save();
      s.list.Append(e);
    }
    for (CCapProgramIndex& e : s.list.Entries())
      for (const CPage& page : e.GetProgram()->GetPageList().Pages()) {
        SjisString l1, l2;
        page.GetLine(1, l1);
        page.GetLine(2, l2);
        s.texts.push_back(page.GetTitle() + l1 + l2);
      }
    return s;
  }();
  return saved;
}

void BM_PageSearch(benchmark::State& state) {
  Saved& s = Fixture();
  const pagesearch::Parameters p{1, pages::Sjis("天気 スポーツ"), true, false};
  const std::vector<SjisString> keywords = pagesearch::SplitKeywords(p.text);
  testkit::Paired paired;
  size_t found = 0;
  for (auto _ : state) {
    paired.reference([&] {
      size_t hits = 0;
      for (const SjisString& t : s.texts)
        hits += std::all_of(keywords.begin(), keywords.end(),
                            [&](const SjisString& k) { return t.find(k) != std::string::npos; });
      benchmark::DoNotOptimize(hits);
    });
    state.SetIterationTime(
        paired.measure([&] { found = pagesearch::SearchSavedPages(s.list, p).size(); }));
  }
  paired.report(state);
  state.counters["result_bytes"] = static_cast<double>(found);
}
BENCHMARK(BM_PageSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
