// FetchPage: one web page downloaded with an HTTP GET on the caller's thread. The store
// window reads an album's data block from the page text rather than from the browser, so
// it downloads the product page again through this. One redirect is followed; a server
// that wants a password asks the user once.
#pragma once

#include "platform/cstring.h"

// The page text; empty, or what was read so far, when the download fails. Pages that a
// server answers with an error status (404, ...) come back like any page.
CString FetchPage(CString address);

// Failures of a download: 1 an address that is not HTTP or a refused password; 2 a
// failed redirect or an unexpected status after one.
class CTearException {
 public:
  explicit CTearException(int code) : m_nErrorCode(code) {}
  int m_nErrorCode;
};
[[noreturn]] void RaiseFetchError(int code);
