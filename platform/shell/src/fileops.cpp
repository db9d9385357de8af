/*
 * Implements the Win32 file, folder, temporary-name and disk-space calls on POSIX. An exported
 * function checks any pointers it requires, maps a Windows path to a native one, makes the system
 * call, and turns errno into a Win32 error that fail() stores for the thread. File contents reach
 * their final name through TempBeside: the data goes into a temporary file in the destination's
 * folder, is closed, and is then put in place by put_in_place. An error on the way therefore
 * leaves an existing destination as it was, and the destructor removes the temporary.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "platform/clock.h"
#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"

namespace platform::shell {

namespace {

// A temporary file beside `target`, removed on destruction unless kept.
struct TempBeside {
  std::string path;
  int fd = -1;
  bool keep = false;
  explicit TempBeside(const fs::path& target) {
    // For "/a/b.txt" the template is "/a/.b.txt.XXXXXX", whose X's mkostemp overwrites in `path`.
    // It must share the target's folder because link and rename work only within one file system.
    path = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    // An empty path tells the destructor that there is nothing to unlink.
    if (fd < 0) path.clear();
  }
  // A copy would close the same descriptor and unlink the same name a second time.
  TempBeside(const TempBeside&) = delete;
  TempBeside& operator=(const TempBeside&) = delete;
  ~TempBeside() {
    platform::close_quietly(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
  // Closes the file; the Win32 error of a failed close (a late write error).
  DWORD close() {
    // `fd` is cleared even when the close fails, so the destructor does not close a number that
    // may by then belong to another file.
    int rc = ::close(fd);
    fd = -1;
    return rc == 0 ? ERROR_SUCCESS : error_from_errno(errno);
  }
};

// A write may take only part of the data, so the loop advances by what was accepted. A result of 0
// counts as failure, which keeps the loop from spinning; an empty input succeeds without a write.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Puts the finished temporary file in place of `to`: replacing it, or only when it does
// not exist yet (a hard link fails on an existing name, atomically).
DWORD put_in_place(TempBeside& tmp, const fs::path& to, bool fail_if_exists) {
  // After the link the file has two names. `keep` stays false, so the destructor drops the
  // temporary one and the data lives on under `to`.
  if (fail_if_exists) {
    if (::link(tmp.path.c_str(), to.c_str()) != 0)
      return errno == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(errno);
    return ERROR_SUCCESS;  // the temporary name goes with `tmp`
  }
  if (::rename(tmp.path.c_str(), to.c_str()) != 0) return error_from_errno(errno);
  // The rename has used up the temporary name, so the destructor must no longer unlink it.
  tmp.keep = true;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD copy_file(const fs::path& from, const fs::path& to, bool fail_if_exists) {
  // Only a plain file is copied: a folder, a pipe (whose open would wait for a writer) or
  // a device (which may never end) is refused at once.
  int why = 0;
  platform::UniqueFd in = platform::open_regular_file(from, UINT64_MAX, &why);
  if (!in) {
    if (why == EISDIR || why == ENODEV) return ERROR_ACCESS_DENIED;
    return why == ENOENT ? missing_error(from) : error_from_errno(why);
  }
  struct stat st;
  if (::fstat(in.get(), &st) != 0) return error_from_errno(errno);
  struct stat dst;
  // These early checks avoid copying data for nothing. With `fail_if_exists` the binding check is
  // still the link in put_in_place, since `to` may appear while the copy runs.
  if (::stat(to.c_str(), &dst) == 0) {
    if (fail_if_exists) return ERROR_FILE_EXISTS;
    if (S_ISDIR(dst.st_mode)) return ERROR_ACCESS_DENIED;
    // Device and inode together identify a file, so this also catches a hard link or a symbolic
    // link to the source under another name.
    if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino)
      return ERROR_SHARING_VIOLATION;  // onto itself
  }
  TempBeside tmp(to);
  if (tmp.fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(errno);
  // The kernel copies within a file system; elsewhere through a buffer.
  bool by_buffer = false;
  // With null offsets, both descriptors' own positions advance, up to 1 MiB a call. If the kernel
  // gives up partway, the buffer loop below goes on from the same point in both files.
  for (;;) {
    ssize_t n = ::copy_file_range(in.get(), nullptr, tmp.fd, nullptr, 1 << 20, 0);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      by_buffer = true;
      break;
    }
    if (n < 0) return error_from_errno(errno);
  }
  if (by_buffer) {
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(in.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return error_from_errno(errno);
      if (n == 0) break;
      if (!write_all(tmp.fd, buf, static_cast<size_t>(n))) return error_from_errno(errno);
    }
  }
  ::fchmod(tmp.fd, st.st_mode & 07777);
  // Closing comes before the naming step, so a write error that only close reports cannot replace
  // a good destination with a damaged file.
  if (DWORD e = tmp.close()) return e;
  return put_in_place(tmp, to, fail_if_exists);
}

// An empty text yields an empty file. The mode is set explicitly because mkostemp creates files as
// 0600, and fchmod, unlike open, is not subject to the umask.
DWORD write_file_atomically(const fs::path& path, std::string_view text) {
  TempBeside tmp(path);
  if (tmp.fd < 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(errno);
  if (!write_all(tmp.fd, text.data(), text.size())) return error_from_errno(errno);
  ::fchmod(tmp.fd, 0644);
  if (DWORD e = tmp.close()) return e;
  return put_in_place(tmp, path, false);
}

}  // namespace platform::shell

using namespace platform::shell;

DWORD GetFileAttributesA(LPCSTR path) {
  if (!path) return fail(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
  DWORD error = 0;
  auto native = native_path(path, &error);
  if (!native) return fail(error, INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA data;
  // The name serves only to decide the hidden attribute. Links are followed, so a link reports its
  // target's attributes and a dangling one fails.
  if (!find_data_of(*native, native->filename().string(), &data))
    return fail(missing_error(*native), INVALID_FILE_ATTRIBUTES);
  return data.dwFileAttributes;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL fail_if_exists) {
  if (!existing || !destination) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto from = native_path(existing, &error);
  if (!from) return fail(error, FALSE);
  auto to = native_path(destination, &error);
  if (!to) return fail(error, FALSE);
  error = copy_file(*from, *to, fail_if_exists != FALSE);
  return error ? fail(error, FALSE) : TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR destination) {
  if (!existing || !destination) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto from = native_path(existing, &error);
  if (!from) return fail(error, FALSE);
  auto to = native_path(destination, &error);
  if (!to) return fail(error, FALSE);
  struct stat st;
  if (::lstat(from->c_str(), &st) != 0) return fail(missing_error(*from), FALSE);
  // The kernel checks for an existing destination and renames in one step, so nothing that appears
  // in between is overwritten.
  if (::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) == 0)
    return TRUE;
  int e = errno;
  if (e == EINVAL) {
    // A file system without the no-replace rename.
    struct stat dst;
    // lstat makes a dangling link at the destination count as existing.
    if (::lstat(to->c_str(), &dst) == 0) return fail(ERROR_ALREADY_EXISTS, FALSE);
    if (::rename(from->c_str(), to->c_str()) == 0) return TRUE;
    e = errno;
  }
  if (e == EEXIST) return fail(ERROR_ALREADY_EXISTS, FALSE);
  // A rename cannot cross file systems, so a regular file is copied and then removed. Folders and
  // symbolic links, told apart by the lstat above, are not copied and end in the error below.
  if (e == EXDEV && S_ISREG(st.st_mode)) {
    error = copy_file(*from, *to, true);
    // Reports the same code as the rename path does for an existing destination.
    if (error == ERROR_FILE_EXISTS) error = ERROR_ALREADY_EXISTS;
    if (error) return fail(error, FALSE);
    // The source goes only once the copy is in place. If this unlink fails, both files remain and
    // the call reports failure.
    if (::unlink(from->c_str()) != 0) return fail(error_from_errno(errno), FALSE);
    return TRUE;
  }
  // The source was found above, so ENOENT is put down to the destination's folder.
  return fail(e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e), FALSE);
}

BOOL DeleteFileA(LPCSTR path) {
  if (!path) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto native = native_path(path, &error);
  if (!native) return fail(error, FALSE);
  struct stat st;
  // lstat looks at the link itself, so a link to a folder passes the folder check and is deleted
  // without touching the folder.
  if (::lstat(native->c_str(), &st) != 0) return fail(missing_error(*native), FALSE);
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED, FALSE);
  if (::unlink(native->c_str()) != 0) return fail(error_from_errno(errno), FALSE);
  return TRUE;
}

// Creates only the last folder of the path; a missing parent gives ERROR_PATH_NOT_FOUND. The
// second argument is ignored, and the umask narrows the mode 0777.
BOOL CreateDirectoryA(LPCSTR path, void*) {
  if (!path) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  auto native = native_path(path, &error);
  if (!native) return fail(error, FALSE);
  if (::mkdir(native->c_str(), 0777) != 0)
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(errno), FALSE);
  return TRUE;
}

namespace {

// Copies `text` with its terminator into a caller's buffer of `size` bytes: the length,
// or the size needed (terminator included) when it does not fit.
DWORD answer_text(const std::string& text, DWORD size, LPSTR buffer) {
  // For "C:\T\", five bytes long, a size of 5 returns 6 and writes nothing, while a size of 6
  // copies the text and returns 5. A result above `size` thus means that it did not fit.
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string folder;
  try {
    folder = platform::path::to_windows(temp_folder());
  } catch (const std::exception&) {
    return fail(ERROR_PATH_NOT_FOUND, DWORD{0});
  }
  if (folder.back() != '\\') folder += '\\';
  return answer_text(folder, size, buffer);
}

// The buffer comes without a size, so it must hold the whole path and its terminator. A nonzero
// `unique` only forms a name, whereas 0 also creates the file.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (!folder || !buffer) return fail(ERROR_INVALID_PARAMETER, UINT{0});
  DWORD error = 0;
  std::string full = full_path(folder, &error);
  if (full.empty()) return fail(error, UINT{0});
  auto native = native_of_full(full, &error);
  std::error_code ec;
  if (!native || !fs::is_directory(*native, ec)) return fail(ERROR_DIRECTORY, UINT{0});
  // At most three characters of the prefix (whole UTF-8 characters).
  std::string pre;
  // "abcd" gives "abc", and a null prefix gives nothing. Continuation bytes stay with their first
  // byte, so a two-byte letter counts once and is never cut in half.
  for (size_t i = 0, chars = 0; prefix && prefix[i] && chars < 3; ++chars) {
    size_t n = 1;
    while (prefix[i + n] && (static_cast<unsigned char>(prefix[i + n]) & 0xC0) == 0x80) ++n;
    pre.append(prefix + i, n);
    i += n;
  }
  auto name_for = [&](UINT number) {
    char tail[16];
    // At least four hexadecimal digits: 0x1F gives "001F.tmp".
    std::snprintf(tail, sizeof tail, "%.4X.tmp", number & 0xFFFF);
    return std::make_pair(platform::path::join(full, pre + tail), *native / (pre + tail));
  };
  if (unique != 0) {
    auto [windows, file] = name_for(unique);
    if (path_chars(windows) > kMaxPathChars) return fail(ERROR_FILENAME_EXCED_RANGE, UINT{0});
    std::memcpy(buffer, windows.c_str(), windows.size() + 1);
    return unique & 0xFFFF;
  }
  // Numbers from the tick count on, skipping 0, until one names no file yet.
  UINT start = static_cast<UINT>(platform::clock().now_ms()) & 0xFFFF;
  // Tries each 16-bit value once, wrapping around: from 0xFFFF it goes to 0, which is skipped
  // because a result of 0 means failure, and then to 1.
  for (UINT k = 0; k < 0x10000; ++k) {
    UINT number = (start + k) & 0xFFFF;
    if (number == 0) continue;
    auto [windows, file] = name_for(number);
    if (path_chars(windows) > kMaxPathChars) return fail(ERROR_FILENAME_EXCED_RANGE, UINT{0});
    // O_EXCL makes the test for a free name and its creation one step, so two callers cannot get
    // the same name. The empty file stays behind to hold the name.
    platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd && errno == EEXIST) continue;
    if (!fd) return fail(error_from_errno(errno), UINT{0});
    std::memcpy(buffer, windows.c_str(), windows.size() + 1);
    return number;
  }
  return fail(ERROR_FILE_EXISTS, UINT{0});
}

BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* total_free) {
  DWORD error = 0;
  auto native = native_path(folder ? folder : ".", &error);
  if (!native) return fail(error, FALSE);
  struct statvfs vfs;
  if (::statvfs(native->c_str(), &vfs) != 0)
    return fail(errno == ENOENT ? missing_error(*native) : error_from_errno(errno), FALSE);
  // The block counts are in units of f_frsize, with f_bsize standing in when that is 0. For
  // example, 1000 blocks of 4096 bytes are 4096000 bytes. f_bavail leaves out blocks reserved for
  // privileged users, which f_bfree includes.
  const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (free_to_caller) free_to_caller->QuadPart = static_cast<uint64_t>(vfs.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<uint64_t>(vfs.f_blocks) * unit;
  if (total_free) total_free->QuadPart = static_cast<uint64_t>(vfs.f_bfree) * unit;
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return answer_text(current_directory(), size, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (!path) return fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = 0;
  if (set_current_directory(path, &error).empty()) return fail(error, FALSE);
  return TRUE;
}
