// The internet layer's handles, flags, query levels and error codes, the handle close and
// the error dialog (answered by a hook that tests script).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/ui/types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;
using DWORD_PTR = uintptr_t;

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Access types of a session.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // proxies from the environment
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = INTERNET_OPEN_TYPE_PRECONFIG;

// Services.
constexpr DWORD INTERNET_SERVICE_FTP = 1, INTERNET_SERVICE_GOPHER = 2, INTERNET_SERVICE_HTTP = 3;

// Request flags.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000, INTERNET_FLAG_RAW_DATA = 0x40000000,
                INTERNET_FLAG_EXISTING_CONNECT = 0x20000000, INTERNET_FLAG_ASYNC = 0x10000000,
                INTERNET_FLAG_PASSIVE = 0x08000000, INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000,
                INTERNET_FLAG_DONT_CACHE = 0x04000000, INTERNET_FLAG_SECURE = 0x00800000,
                INTERNET_FLAG_KEEP_CONNECTION = 0x00400000,
                INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000, INTERNET_FLAG_NO_COOKIES = 0x00080000,
                INTERNET_FLAG_NO_AUTH = 0x00040000, INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100,
                INTERNET_FLAG_NO_UI = 0x00000200;

// Options (SetOption); times in milliseconds.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2, INTERNET_OPTION_SEND_TIMEOUT = 5,
                INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// AddRequestHeaders.
constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000, HTTP_ADDREQ_FLAG_ADD = 0x20000000,
                HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// QueryInfo levels.
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1, HTTP_QUERY_CONTENT_LENGTH = 5,
                HTTP_QUERY_STATUS_CODE = 19, HTTP_QUERY_STATUS_TEXT = 20,
                HTTP_QUERY_RAW_HEADERS_CRLF = 22, HTTP_QUERY_LOCATION = 33,
                HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Status codes.
constexpr DWORD HTTP_STATUS_OK = 200, HTTP_STATUS_MOVED = 301, HTTP_STATUS_REDIRECT = 302,
                HTTP_STATUS_REDIRECT_METHOD = 303, HTTP_STATUS_DENIED = 401,
                HTTP_STATUS_NOT_FOUND = 404, HTTP_STATUS_PROXY_AUTH_REQ = 407;

// Error codes of the internet layer (CInternetException::m_dwError, GetLastError).
constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001, ERROR_INTERNET_TIMEOUT = 12002,
                ERROR_INTERNET_INTERNAL_ERROR = 12004, ERROR_INTERNET_INVALID_URL = 12005,
                ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006,
                ERROR_INTERNET_NAME_NOT_RESOLVED = 12007, ERROR_INTERNET_INVALID_OPTION = 12009,
                ERROR_INTERNET_INCORRECT_PASSWORD = 12014, ERROR_INTERNET_INVALID_OPERATION = 12016,
                ERROR_INTERNET_OPERATION_CANCELLED = 12017,
                ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018,
                ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019,
                ERROR_INTERNET_CANNOT_CONNECT = 12029, ERROR_INTERNET_CONNECTION_ABORTED = 12030,
                ERROR_INTERNET_CONNECTION_RESET = 12031, ERROR_INTERNET_FORCE_RETRY = 12032,
                ERROR_INTERNET_INVALID_CA = 12045, ERROR_HTTP_HEADER_NOT_FOUND = 12150,
                ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152, ERROR_HTTP_INVALID_HEADER = 12153,
                ERROR_HTTP_HEADER_ALREADY_EXISTS = 12155, ERROR_HTTP_REDIRECT_FAILED = 12156,
                ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_CANCELLED = 1223;

// InternetErrorDlg.
constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01, FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02,
                FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04, FLAGS_ERROR_UI_FLAGS_NO_UI = 0x08;

// Closes a session, connection or request handle. A request running on another thread
// under it (or under it directly) ends at once with ERROR_INTERNET_OPERATION_CANCELLED.
// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL InternetCloseHandle(HINTERNET handle);

// The error dialog for a request: with ERROR_INTERNET_INCORRECT_PASSWORD it asks for a
// user name and password. The answer comes from the hook (ERROR_INTERNET_FORCE_RETRY:
// send the request again; ERROR_CANCELLED: the user gave up); without a hook nothing can
// be asked, so the answer is ERROR_CANCELLED. With FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS the
// credentials of a retry are kept by the request and sent with its next SendRequest.
// ERROR_INVALID_HANDLE for a handle that is not an open request.
DWORD InternetErrorDlg(HWND owner, HINTERNET request, DWORD error, DWORD flags, void** data);

namespace platform::net {

struct ErrorDlgCall {
  HWND owner = nullptr;
  DWORD error = 0;
  DWORD flags = 0;
  DWORD status = 0;  // the request's last status code
  std::string url;   // the request's address
  DWORD thread_id = 0;
};
struct ErrorDlgAnswer {
  DWORD result = ERROR_CANCELLED;
  std::string user, password;  // taken with ERROR_INTERNET_FORCE_RETRY
};
// The hook answers every error dialog (on the thread that shows it); every call is
// recorded either way.
void set_error_dlg_hook(std::function<ErrorDlgAnswer(const ErrorDlgCall&)> hook);
std::vector<ErrorDlgCall> error_dlg_calls();
void clear_error_dlg_calls();

}  // namespace platform::net
