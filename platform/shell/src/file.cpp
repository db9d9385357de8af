/*
 * Gives direct and stdio-buffered access to one open file, and walks the files that match a
 * pattern, with system failures turned into Win32 errors. CFile owns a descriptor, -1 while
 * closed, which open_file gets from the path that native_path maps. CStdioFile lays a FILE stream
 * over that same descriptor, and from then on closing the stream closes both. Open answers FALSE
 * and fills in the caller's exception, while reading, writing or seeking without an open file
 * throws ERROR_INVALID_HANDLE. A search starts with FindFile and needs one FindNextFile before the
 * first match can be looked at.
 */
#include "platform/shell/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"
#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"

using namespace platform::shell;

CFileException::CFileException(int cause, LONG os_error, CString file_name)
    : m_cause(cause), m_lOsError(os_error), m_strFileName(std::move(file_name)) {
  // The text is built from the member because the parameter has been moved from by now. A nameless
  // failure reads "file: ..."; a negative os_error has no Win32 text and gets the general wording.
  message_ = m_strFileName.empty() ? std::string("file") : std::string(m_strFileName);
  message_ += ": ";
  message_ += os_error >= 0 ? error_text(static_cast<DWORD>(os_error)) : "the operation failed";
}

// Several Win32 errors share one cause, so the cause alone can't give the error back;
// make_exception keeps both in the exception.
int CFileException::OsErrorToException(LONG os_error) {
  switch (static_cast<DWORD>(os_error)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_GEN_FAILURE: return hardIO;
    default: return genericException;
  }
}

namespace {

CFileException make_exception(DWORD os_error, const CString& name) {
  return CFileException(CFileException::OsErrorToException(static_cast<LONG>(os_error)),
                        static_cast<LONG>(os_error), name);
}

// Opens the file a CFile names: the descriptor, or -1 with *error set.
int open_file(LPCSTR name, UINT flags, DWORD* error) {
  if (!name) {
    *error = ERROR_INVALID_PARAMETER;
    return -1;
  }
  auto native = native_path(name, error);
  if (!native) return -1;
  // O_CLOEXEC keeps the descriptor out of programs this process starts.
  int mode = O_CLOEXEC;
  // The low two bits of the flags hold the access mode; a value that is neither write nor
  // read-write opens for reading.
  switch (flags & 3) {
    case CFile::modeWrite: mode |= O_WRONLY; break;
    case CFile::modeReadWrite: mode |= O_RDWR; break;
    default: mode |= O_RDONLY; break;
  }
  // modeCreate empties an existing file unless modeNoTruncate is given too; a missing file is made
  // in both cases.
  if (flags & CFile::modeCreate) mode |= O_CREAT | ((flags & CFile::modeNoTruncate) ? 0 : O_TRUNC);
  int fd = ::open(native->c_str(), mode, 0666);
  if (fd < 0) {
    // errno is copied first because missing_error may make system calls that change it. ENOENT
    // alone doesn't tell a missing file from a missing folder, so missing_error looks for the
    // folder.
    const int e = errno;
    *error = e == ENOENT   ? missing_error(*native)
             : e == EISDIR ? ERROR_ACCESS_DENIED
                           : error_from_errno(e);
    return -1;
  }
  // The system lets a directory be opened for reading, so this check refuses it with the same
  // error that EISDIR gives when opening for writing.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    platform::close_quietly(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  *error = ERROR_SUCCESS;
  return fd;
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
CString title_of(const CString& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : CString(name.substr(0, dot));
}

}  // namespace

// --- CFile ----------------------------------------------------------------------

CFile::CFile() = default;

CFile::CFile(LPCSTR file_name, UINT flags) {
  CFileException e;
  if (!Open(file_name, flags, &e)) throw e;
}

CFile::~CFile() { platform::close_quietly(fd_); }

void CFile::Throw(DWORD os_error) const { throw make_exception(os_error, path_); }

// An open file is let go before the new one is tried, so after a failed Open the object is closed
// and no longer holds the old file. `error` may be null.
BOOL CFile::Open(LPCSTR file_name, UINT flags, CFileException* error) {
  if (fd_ >= 0) Abort();
  DWORD e = 0;
  int fd = open_file(file_name, flags, &e);
  if (fd < 0) {
    if (error) *error = make_exception(e, file_name ? file_name : "");
    return FALSE;
  }
  fd_ = fd;
  flags_ = flags;
  path_ = file_name;
  return TRUE;
}

// Repeats short reads until `count` bytes are in, so a smaller result means the end of the file.
// Asking for 4096 bytes of a 100-byte file reads 100, then 0, and answers 100.
UINT CFile::Read(void* buffer, UINT count) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Throw(error_from_errno(errno));
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = ::write(fd_, in, count);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as a full disk; going round again could loop forever.
    if (n <= 0) Throw(n < 0 ? error_from_errno(errno) : ERROR_DISK_FULL);
    in += n;
    count -= static_cast<UINT>(n);
  }
}

// Works out the absolute target first, so that a place before the start is reported as
// ERROR_NEGATIVE_SEEK and not as a general system error. From the end of a 100-byte file, an
// offset of -10 gives 100 - 10 = 90.
LONG CFile::Seek(LONG offset, UINT from) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t base = whence == SEEK_SET ? 0 : ::lseek(fd_, 0, whence);
  if (base < 0) Throw(error_from_errno(errno));
  if (base + offset < 0) Throw(ERROR_NEGATIVE_SEEK);
  off_t pos = ::lseek(fd_, base + offset, SEEK_SET);
  if (pos < 0) Throw(error_from_errno(errno));
  return static_cast<LONG>(pos);
}

DWORD CFile::GetPosition() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) Throw(error_from_errno(errno));
  return static_cast<DWORD>(pos);
}

DWORD CFile::GetLength() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  struct stat st;
  if (::fstat(fd_, &st) != 0) Throw(error_from_errno(errno));
  return static_cast<DWORD>(st.st_size);
}

void CFile::SetLength(DWORD length) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) Throw(error_from_errno(errno));
}

// CFile keeps no buffer of its own, so only the open check is left to do; nothing is forced to the
// disk.
void CFile::Flush() {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE);
}

void CFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before closing, so a throw leaves the object closed and the destructor can't close a
  // reused descriptor number. EINTR is no failure here, since Linux has released the descriptor by
  // then.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Throw(error_from_errno(errno));
}

// Gives up the file without reporting a close failure; Close is the call that reports one.
void CFile::Abort() {
  platform::close_quietly(fd_);
  fd_ = -1;
}

CString CFile::GetFileName() const {
  return platform::path::split(path_).fname + platform::path::split(path_).ext;
}

CString CFile::GetFileTitle() const { return title_of(GetFileName()); }

// --- CStdioFile -----------------------------------------------------------------

CStdioFile::CStdioFile(LPCSTR file_name, UINT flags) {
  CFileException e;
  if (!Open(file_name, flags, &e)) throw e;
}

// The stream's last buffered bytes are written here, but a failure goes unreported; call Close
// first to learn of it. Clearing fd_ keeps the base destructor from closing the descriptor again.
CStdioFile::~CStdioFile() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  fd_ = -1;  // closed with the stream
}

BOOL CStdioFile::Open(LPCSTR file_name, UINT flags, CFileException* error) {
  // Closes the old stream together with its descriptor, so CFile::Open finds nothing left to
  // close.
  if (fd_ >= 0) Abort();
  if (!CFile::Open(file_name, flags, error)) return FALSE;
  const char* mode = (flags & 3) == modeWrite ? "w" : (flags & 3) == modeReadWrite ? "r+" : "r";
  // fdopen keeps the descriptor's own open flags (no truncation here).
  stream_ = ::fdopen(fd_, mode);
  if (!stream_) {
    // errno is read before Abort, whose close could change it. Without a stream the descriptor
    // still belongs to CFile, so CFile::Abort must close it.
    const DWORD e = error_from_errno(errno);
    CFile::Abort();
    if (error) *error = make_exception(e, file_name);
    return FALSE;
  }
  return TRUE;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  size_t n = std::fread(buffer, 1, count, stream_);
  if (n < count && std::ferror(stream_)) Throw(error_from_errno(errno));
  return static_cast<UINT>(n);
}

// Bytes may stay in the stream's buffer, so a full disk can show up only at Flush or Close. On a
// modeReadWrite file, C requires a Seek when changing between reading and writing.
void CStdioFile::Write(const void* buffer, UINT count) {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  if (std::fwrite(buffer, 1, count, stream_) != count) Throw(error_from_errno(errno));
}

LONG CStdioFile::Seek(LONG offset, UINT from) {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  // GetLength flushes first, so unwritten bytes count towards the end: with 10 bytes written to a
  // new file and still buffered, end with -4 gives 6.
  long base = whence == SEEK_SET   ? 0
              : whence == SEEK_CUR ? std::ftell(stream_)
                                   : static_cast<long>(GetLength());
  if (base < 0) Throw(error_from_errno(errno));
  if (base + offset < 0) Throw(ERROR_NEGATIVE_SEEK);
  if (std::fseek(stream_, base + offset, SEEK_SET) != 0) Throw(error_from_errno(errno));
  return static_cast<LONG>(base + offset);
}

DWORD CStdioFile::GetPosition() const {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  // The stream's position is asked for because the descriptor's own runs ahead after buffered
  // reads and lags behind after buffered writes.
  long pos = std::ftell(stream_);
  if (pos < 0) Throw(error_from_errno(errno));
  return static_cast<DWORD>(pos);
}

DWORD CStdioFile::GetLength() const {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  // fstat sees only what has reached the system, so buffered bytes must go out first.
  std::fflush(stream_);
  return CFile::GetLength();
}

void CStdioFile::SetLength(DWORD length) {
  // Must come before the cut: bytes still buffered would otherwise be written afterwards and could
  // make the file longer again. It also makes the open check.
  Flush();
  CFile::SetLength(length);
}

void CStdioFile::Flush() {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  if (std::fflush(stream_) != 0) Throw(error_from_errno(errno));
}

void CStdioFile::Close() {
  if (!stream_) return;
  FILE* s = stream_;
  // Both members are cleared first because fclose ends the stream and its descriptor even when it
  // fails.
  stream_ = nullptr;
  fd_ = -1;
  if (std::fclose(s) != 0) Throw(error_from_errno(errno));
}

void CStdioFile::Abort() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  fd_ = -1;
}

// Reads one line without its '\n', and in text mode without a '\r' at its end. `any` tells an
// empty line from the end of the file: in text mode "a\r\n\r\nb" gives "a", "" and "b" with TRUE,
// then FALSE.
BOOL CStdioFile::ReadString(CString& line) {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  line.Empty();
  bool any = false;
  for (;;) {
    int c = std::getc(stream_);
    if (c == EOF) {
      if (std::ferror(stream_)) Throw(error_from_errno(errno));
      break;
    }
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (text_mode() && !line.empty() && line.back() == '\r') line.pop_back();
  return any ? TRUE : FALSE;
}

// Unlike the CString form, keeps the '\n', so an empty line is not null. At most `max` - 1
// characters are stored; a `max` of 1 has room for the terminator only and answers null.
LPSTR CStdioFile::ReadString(LPSTR buffer, UINT max) {
  if (!stream_) Throw(ERROR_INVALID_HANDLE);
  if (!buffer || max == 0) return nullptr;
  UINT n = 0;
  while (n + 1 < max) {
    int c = std::getc(stream_);
    if (c == EOF) {
      if (std::ferror(stream_)) Throw(error_from_errno(errno));
      break;
    }
    // Steps back over the '\r' so that the '\n' takes its place: "ab\r\n" is stored as "ab\n".
    if (c == '\n' && text_mode() && n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n == 0 ? nullptr : buffer;
}

void CStdioFile::WriteString(LPCSTR text) {
  if (!text) return;
  if (!text_mode()) {
    Write(text, static_cast<UINT>(std::strlen(text)));
    return;
  }
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Text passed in should use a bare '\n': "a\nb" becomes four bytes, while a "\r\n" would come
    // out as "\r\r\n".
    if (*p == '\n') out += '\r';
    out += *p;
  }
  Write(out.data(), static_cast<UINT>(out.size()));
}

// --- CFileFind ------------------------------------------------------------------

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (context_) ::FindClose(context_);
  context_ = nullptr;
  found_.reset();
  next_.reset();
  root_.Empty();
}

// The first match goes into next_, not found_, so the getters answer empty values until
// FindNextFile is called. A null pattern matches every name.
BOOL CFileFind::FindFile(LPCSTR pattern, DWORD) {
  Close();
  const std::string p = pattern ? pattern : "*.*";
  auto next = std::make_unique<WIN32_FIND_DATAA>();
  HANDLE h = ::FindFirstFileA(p.c_str(), next.get());
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  context_ = h;
  next_ = std::move(next);
  // The folder of the pattern, made full.
  std::string folder =
      p.substr(0, p.find_last_of("\\/") == std::string::npos ? 0 : p.find_last_of("\\/") + 1);
  // A drive without a separator, as in "C:*.txt", keeps its "C:".
  if (folder.empty() && p.size() >= 2 && p[1] == ':') folder = p.substr(0, 2);
  DWORD error = 0;
  root_ = full_path(folder.empty() ? "." : folder, &error);
  // GetFilePath just appends the name, so root_ must end in one backslash; a drive root already
  // has it.
  if (!root_.empty() && root_.back() != '\\') root_ += '\\';
  return TRUE;
}

// Makes the match read ahead the current one and reads the next. The result tells whether another
// follows, not whether this one is valid: with matches A and B, the first call shows A and answers
// TRUE, the second shows B and answers FALSE. Callers must handle the current match before
// stopping at FALSE.
BOOL CFileFind::FindNextFile() {
  if (!context_ || !next_) return FALSE;
  if (!found_) found_ = std::make_unique<WIN32_FIND_DATAA>();
  std::swap(found_, next_);
  return ::FindNextFileA(context_, next_.get());
}

CString CFileFind::GetFileName() const { return found_ ? CString(found_->cFileName) : CString(); }

CString CFileFind::GetFilePath() const { return found_ ? root_ + found_->cFileName : CString(); }

CString CFileFind::GetFileTitle() const { return title_of(GetFileName()); }

DWORD CFileFind::GetLength() const { return found_ ? found_->nFileSizeLow : 0; }

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!found_ || !time) return FALSE;
  *time = found_->ftLastWriteTime;
  return TRUE;
}

// A walk that goes into subfolders must skip these two, or it would return to the same folder or
// climb out of it.
BOOL CFileFind::IsDots() const {
  if (!found_ || !IsDirectory()) return FALSE;
  return std::strcmp(found_->cFileName, ".") == 0 || std::strcmp(found_->cFileName, "..") == 0;
}

// One shared bit is enough: a mask of two attributes matches an entry that has either.
BOOL CFileFind::MatchesMask(DWORD mask) const {
  return found_ && (found_->dwFileAttributes & mask) != 0;
}
