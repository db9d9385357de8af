// AfxParseURL: the pieces of an address as the page fetch and the browser split it.
#include <gtest/gtest.h>

#include "platform/net/internet.h"

namespace {

TEST(ParseUrl, SplitsServiceServerObjectAndPort) {
  struct Case {
    const char* url;
    BOOL ok;
    DWORD service;
    const char* server;
    const char* object;
    INTERNET_PORT port;
  } cases[] = {
      {"http://store.zentaro.test/product.asp?sku=123", TRUE, AFX_INET_SERVICE_HTTP,
       "store.zentaro.test", "/product.asp?sku=123", 80},
      {"HTTP://Store.Zentaro.Test:8080", TRUE, AFX_INET_SERVICE_HTTP, "Store.Zentaro.Test", "/",
       8080},
      {"http://user:pw@127.0.0.1:81/a/b#frag", TRUE, AFX_INET_SERVICE_HTTP, "127.0.0.1",
       "/a/b#frag", 81},
      {"http://host?q=1", TRUE, AFX_INET_SERVICE_HTTP, "host", "/?q=1", 80},
      {"  https://[::1]:8443/x  ", TRUE, AFX_INET_SERVICE_HTTPS, "[::1]", "/x", 8443},
      {"https://secure.zentaro.test/", TRUE, AFX_INET_SERVICE_HTTPS, "secure.zentaro.test", "/",
       443},
      {"ftp://files.zentaro.test/pub/a.txt", TRUE, AFX_INET_SERVICE_FTP, "files.zentaro.test",
       "/pub/a.txt", 21},
      {"mailto:someone@zentaro.test", TRUE, AFX_INET_SERVICE_MAILTO, "", "someone@zentaro.test", 0},
      {"file:///C:/Music/a.htm", TRUE, AFX_INET_SERVICE_FILE, "", "/C:/Music/a.htm", 0},
      {"store.zentaro.test/product.asp", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
      {"javascript:alert(1)", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
      {"", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
      {"http://", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http:/host/x", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://host:0/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://host:65536/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://host:8o/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://bad host/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://[::1/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The outputs start with values that no case expects, so a result that was never written can't
    // pass as correct.
    DWORD service = 99;
    CString server = "old", object = "old";
    INTERNET_PORT port = 99;
    BOOL ok = AfxParseURL(c.url, service, server, object, port);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(service, c.service);
    // After a failure only the service is compared; the server, object and port listed in those
    // rows are not checked.
    if (ok) {
      EXPECT_EQ(server, c.server);
      EXPECT_EQ(object, c.object);
      EXPECT_EQ(port, c.port);
    }
  }
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // A null address is reported as a failure, like an empty one.
  EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
}

}  // namespace
