// The internet exception and the texts of the internet layer's error codes.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace platform::net {

namespace {

// Maps error codes to English sentences and carries them in an exception. The exception's
// constructor and GetErrorMessage both look the code up through find_text, but treat an unknown
// one differently: error_text makes up a numbered sentence, while GetErrorMessage reports failure.
// AfxThrowInternetException throws for a given code, or for the calling thread's last error.
struct ErrorText {
  DWORD code;
  const char* text;
};

constexpr ErrorText kTexts[] = {
    {ERROR_INVALID_HANDLE, "The handle is not open."},
    {ERROR_INTERNET_OUT_OF_HANDLES, "No more internet handles can be made."},
    {ERROR_INTERNET_TIMEOUT, "The operation timed out."},
    {ERROR_INTERNET_INTERNAL_ERROR, "An internal error occurred."},
    {ERROR_INTERNET_INVALID_URL, "The address is not valid."},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "The address does not use http or https."},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name could not be resolved."},
    {ERROR_INTERNET_INVALID_OPTION, "The option is not known."},
    {ERROR_INTERNET_INCORRECT_PASSWORD, "The user name or password was not accepted."},
    {ERROR_INTERNET_INVALID_OPERATION, "The operation is not valid here."},
    {ERROR_INTERNET_OPERATION_CANCELLED, "The operation was cancelled: its handle was closed."},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, "The handle is of the wrong kind for this operation."},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE, "The request has not been sent."},
    {ERROR_INTERNET_CANNOT_CONNECT, "No connection with the server could be made."},
    {ERROR_INTERNET_CONNECTION_ABORTED, "The connection ended before the answer was complete."},
    {ERROR_INTERNET_CONNECTION_RESET, "The connection with the server was reset."},
    {ERROR_INTERNET_FORCE_RETRY, "The request must be sent again."},
    {ERROR_INTERNET_INVALID_CA, "The server's certificate is not trusted."},
    {ERROR_HTTP_HEADER_NOT_FOUND, "The header was not found."},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server's answer is not valid HTTP."},
    {ERROR_HTTP_INVALID_HEADER, "A header is not valid, or the header block is too long."},
    {ERROR_HTTP_HEADER_ALREADY_EXISTS, "The header is already there."},
    {ERROR_HTTP_REDIRECT_FAILED,
     "The redirection could not be followed (only http and https are)."},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "No secure channel with the server could be made."},
};

const char* find_text(DWORD error) {
  for (const auto& t : kTexts)
    if (t.code == error) return t.text;
  return nullptr;
}

}  // namespace

std::string error_text(DWORD error) {
  const char* t = find_text(error);
  // An unknown code such as 12999 gives "Internet error 12999."
  return t ? t : "Internet error " + std::to_string(error) + ".";
}

}  // namespace platform::net

CInternetException::CInternetException(DWORD error, DWORD_PTR context, std::string detail)
    : m_dwError(error), m_dwContext(context), message_(platform::net::error_text(error)) {
  // The detail follows in brackets, as in "The operation timed out. (detail)".
  if (!detail.empty()) message_ += " (" + detail + ")";
}

// Copies the table's sentence without the detail. An unknown code leaves an empty string and
// returns FALSE; a null buffer or a max of 0 is not written to.
BOOL CInternetException::GetErrorMessage(LPSTR buffer, UINT max, UINT* help_context) const {
  if (help_context) *help_context = 0;
  const char* t = platform::net::find_text(m_dwError);
  if (!buffer || max == 0) return FALSE;
  buffer[0] = 0;
  if (!t) return FALSE;
  // max - 1 leaves room for the closing zero: with max 10, "The handle is not open." becomes "The
  // handl", and the result is still TRUE.
  size_t n = std::min<size_t>(std::strlen(t), max - 1);
  std::memcpy(buffer, t, n);
  buffer[n] = 0;
  return TRUE;
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
  // GetLastError is read here for error 0, so nothing that changes it may run between the failure
  // and this call.
  throw CInternetException(error ? error : GetLastError(), context);
}
