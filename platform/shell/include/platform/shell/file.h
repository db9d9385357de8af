// The class library's file classes over the shell layer's paths (files.h): CFile (binary
// file), CStdioFile (buffered, with text lines) and CFileFind (search).
//
// Failures throw CFileException by value (catch it by reference); Open reports them in
// the exception object it is given instead. There are no sharing modes on Linux: the
// share flags are accepted and every open shares reading and writing. Lengths and
// positions are 32-bit, as the class library's were.
#pragma once

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/shell/files.h"

class CFileException : public std::exception {
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG os_error = -1, CString file_name = {});

  // "<file>: <what went wrong>".
  const char* what() const noexcept override { return message_.c_str(); }

  // The cause for a Win32 error code.
  static int OsErrorToException(LONG os_error);

  int m_cause;
  LONG m_lOsError;  // the Win32 error code
  CString m_strFileName;

 private:
  std::string message_;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens at once; throws CFileException on failure.
  CFile(LPCSTR file_name, UINT flags);
  // Closes; errors of the close are not reported (call Close to see them).
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // modeCreate makes the file (emptied unless modeNoTruncate). A folder cannot be
  // opened (accessDenied). FALSE with `error` filled when given.
  virtual BOOL Open(LPCSTR file_name, UINT flags, CFileException* error = nullptr);
  // The bytes read; fewer than asked only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // The new position; a position before the start throws badSeek.
  virtual LONG Seek(LONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
  virtual DWORD GetPosition() const;
  virtual DWORD GetLength() const;
  virtual void SetLength(DWORD length);
  virtual void Flush();
  virtual void Close();
  // Closes without reporting anything.
  virtual void Abort();

  BOOL IsOpen() const { return fd_ >= 0; }
  // The path as given to Open, its name ("b.txt") and title ("b").
  CString GetFilePath() const { return path_; }
  CString GetFileName() const;
  CString GetFileTitle() const;

 protected:
  [[noreturn]] void Throw(DWORD os_error) const;
  int fd_ = -1;
  UINT flags_ = 0;
  CString path_;
};

// Buffered file. Opened without typeBinary it is in text mode: ReadString drops the
// carriage return of a CR LF line end and WriteString writes "\n" as CR LF, as files
// written by the original programs have them. Text is passed as bytes; a caller whose
// file is defined in CP932 converts it.
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(LPCSTR file_name, UINT flags);
  ~CStdioFile() override;

  BOOL Open(LPCSTR file_name, UINT flags, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  LONG Seek(LONG offset, UINT from) override;
  DWORD GetPosition() const override;
  DWORD GetLength() const override;
  void SetLength(DWORD length) override;
  void Flush() override;
  void Close() override;
  void Abort() override;

  // One line without its line end; FALSE at the end of the file when nothing was read.
  BOOL ReadString(CString& line);
  // At most `max` - 1 bytes of one line, its "\n" kept; null at the end of the file.
  LPSTR ReadString(LPSTR buffer, UINT max);
  void WriteString(LPCSTR text);

 private:
  bool text_mode() const { return (flags_ & typeBinary) == 0; }
  FILE* stream_ = nullptr;
};

// Search over FindFirstFileA/FindNextFileA, in the class library's way: FindNextFile
// moves to the next match and answers whether another one follows it, so a loop
//   BOOL more = find.FindFile(pattern); while (more) { more = find.FindNextFile(); ... }
// visits every match.
class CFileFind {
 public:
  CFileFind() = default;
  virtual ~CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Starts a search ("*.*" when null); FALSE when nothing matches.
  virtual BOOL FindFile(LPCSTR pattern = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  void Close();

  // Of the match FindNextFile moved to.
  CString GetFileName() const;
  CString GetFilePath() const;  // the folder searched (full path) and the name
  CString GetFileTitle() const;
  CString GetRoot() const { return root_; }  // the folder searched, ending in "\"
  DWORD GetLength() const;
  BOOL GetLastWriteTime(FILETIME* time) const;
  BOOL IsDots() const;
  BOOL MatchesMask(DWORD mask) const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

 private:
  HANDLE context_ = nullptr;
  CString root_;
  std::unique_ptr<WIN32_FIND_DATAA> found_, next_;
};
