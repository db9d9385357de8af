// A package's web link opened with the browser's command: the address is one argument of
// the browser's program, whatever it holds; only web addresses are opened.
#include <gtest/gtest.h>

#include "WebLinks.h"

using orvex::BrowserArguments;

namespace {

using Args = std::vector<std::string>;

TEST(WebLinks, TheAddressIsOneArgumentOfTheBrowsersProgram) {
  struct Case {
    const char* command;
    const char* url;
    Args args;
  };
  const Case cases[] = {
      // "%1" in its own quotes: the address takes its place.
      {R"("C:\Program Files\Browser\web.exe" -nohome "%1")",
       "http://example.com/a b\"c",
       {R"(C:\Program Files\Browser\web.exe)", "-nohome", "http://example.com/a b\"c"}},
      // Blanks, quotes and what a shell would read stay inside the one argument.
      {"web.exe %1",
       "https://host/x\" --kiosk \"y;rm -rf ~&calc",
       {"web.exe", "https://host/x\" --kiosk \"y;rm -rf ~&calc"}},
      // "%1" inside an argument is replaced there.
      {"web.exe -url=%1", "http://h/", {"web.exe", "-url=http://h/"}},
      // Without "%1" the address comes last.
      {"web.exe -new", "HTTPS://Host/Page", {"web.exe", "-new", "HTTPS://Host/Page"}},
  };
  for (const Case& c : cases) {
    const auto args = BrowserArguments(c.command, c.url);
    ASSERT_TRUE(args.has_value()) << c.url;
    EXPECT_EQ(*args, c.args) << c.command;
  }
}

TEST(WebLinks, OnlyWebAddressesAreOpened) {
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/", "mailto:a@b",
        "C:\\Windows\\calc.exe", "http://", "", "http://a/\nb", "-http://a/", " http://a/"})
    EXPECT_FALSE(BrowserArguments("web.exe %1", url).has_value()) << url;
  EXPECT_FALSE(BrowserArguments("", "http://a/").has_value()) << "no browser command";
}

}  // namespace
