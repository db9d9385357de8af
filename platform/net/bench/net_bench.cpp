// The internet classes and the page reader, each held in turn, in the same run, against
// what they stand on ("ratio"; testkit::Paired): reading a reply in line pieces against
// libcurl reading it whole, the page reader against libxml2's parse alone. And how soon a
// request waiting on a silent server ends once its session is closed from another thread.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/HTMLparser.h>

#include <future>
#include <memory>
#include <string>

#include "platform/net/internet.h"
#include "platform/net/page.h"
#include "testkit/bench.h"
#include "testkit/http_server.h"

namespace {

std::string cddb_like_reply(size_t bytes) {
  std::string s = "210 rock 1f033b03 CD database entry follows\r\n";
  for (int i = 0; s.size() < bytes; ++i)
    s += "TTITLE" + std::to_string(i % 99) + "=A track title of some length\r\n";
  return s + ".\r\n";
}

std::string store_page() {
  std::string s = "<html><head><title>Search results</title></head><body><table>";
  for (int i = 0; i < 400; ++i) {
    s += "<tr><td><a href=\"product.asp?sku=" + std::to_string(i) +
         "\"><img src=\"t.gif\" alt=\"Album " + std::to_string(i) + "\"></a></td><td><b>Artist " +
         std::to_string(i) +
         "</b><br>A title of an album &amp; more<br><font size=2>Price 2,500</font></td></tr>\n";
  }
  return s + "</table><script>var x = 1;</script></body></html>";
}

size_t append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// A reply read in line pieces; the reference: libcurl alone, the whole body into one string.
void BM_ReadStringPieces(benchmark::State& state) {
  const std::string body = cddb_like_reply(static_cast<size_t>(state.range(0)));
  testkit::HttpServer server(
      [&](const testkit::HttpRequest&) { return testkit::HttpReply::text(body); });
  const std::string url = server.url("/~cddb/cddb.cgi");
  CInternetSession session;
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      CURL* easy = curl_easy_init();
      std::string reply;
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                       "cmd=cddb+read+rock+1f033b03&hello=a+b+c+d&proto=4\r\n");
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
      curl_easy_perform(easy);
      curl_easy_cleanup(easy);
      benchmark::DoNotOptimize(reply);
    });
    state.SetIterationTime(paired.measure([&] {
      std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
      std::unique_ptr<CHttpFile> f(
          c->OpenRequest(CHttpConnection::HTTP_VERB_POST, "/~cddb/cddb.cgi"));
      std::string request = "cmd=cddb+read+rock+1f033b03&hello=a+b+c+d&proto=4\r\n";
      f->SendRequest(nullptr, 0, request.data(), static_cast<DWORD>(request.size()));
      char piece[1024];
      std::string reply;
      while (f->ReadString(piece, sizeof piece)) reply += piece;
      benchmark::DoNotOptimize(reply);
    }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(body.size()));
  paired.report(state);
}
BENCHMARK(BM_ReadStringPieces)->Arg(4 << 10)->Arg(1 << 20)->UseManualTime();

// A store's page read and laid out; the reference: libxml2's HTML parse alone.
void BM_ReadPage(benchmark::State& state) {
  const std::string html = store_page();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] {
      htmlDocPtr doc = htmlReadMemory(
          html.data(), static_cast<int>(html.size()), nullptr, nullptr,
          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    });
    state.SetIterationTime(paired.measure([&] {
      auto page = platform::net::read_page(html, "http://store.zentaro.test/result.asp?q=1");
      auto layout = platform::net::lay_out(page, 640);
      benchmark::DoNotOptimize(layout);
    }));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(html.size()));
  paired.report(state);
}
BENCHMARK(BM_ReadPage)->UseManualTime();

// From the close on another thread to the waiting request's failure.
void BM_CancelLatency(benchmark::State& state) {
  testkit::HttpServer server(testkit::silent_handler());
  int seen = 0;
  for (auto _ : state) {
    CInternetSession session;
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
    std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, "/"));
    auto sending = std::async(std::launch::async, [&] {
      try {
        f->SendRequest();
      } catch (const CInternetException&) {
      }
      return std::chrono::steady_clock::now();
    });
    server.wait_for_requests(++seen);
    auto closed = std::chrono::steady_clock::now();
    session.Close();
    auto ended = sending.get();
    state.SetIterationTime(std::chrono::duration<double>(ended - closed).count());
  }
}
BENCHMARK(BM_CancelLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
