// The Windows-style file calls over real folders: search, paths, the current directory,
// copies and the like, temporary files, and the file classes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "fixture.h"
#include "platform/shell/file.h"
#include "platform/shell/resolve.h"

using namespace shelltest;
using Strings = std::vector<std::string>;

class Files : public ShellTest {};

TEST_F(Files, WildcardSearchMatchesWithoutRegardToCase) {
  make("cache/0a1b2c3d-rock.XMCD");
  make("cache/0A1B2C3D-jazz.xmcd");
  make("cache/0A1B2C3D-rock.xmcd.bak");
  make("cache/1A1B2C3D-rock.xmcd");
  make("cache/sub/inner.xmcd");
  make("labels/Cd.TAI");
  make("labels/md.tai");
  make("labels/md.tail");
  make("MPEGAV/AVSEQ01.DAT");
  make("MPEGAV/avseq02.dat");
  make("MPEGAV/readme.txt");
  char made[32];
  // The format pads to eight digits in upper case, giving "0A1B2C3D-*.xmcd". The file whose digits
  // are lower case can then match only if case is ignored.
  std::snprintf(made, sizeof made, "%08X-*.xmcd", 0x0A1B2C3Du);

  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  // The expected order ignores case as well: in byte order "MPEGAV" would come before "cache", and
  // the ".bak" file before "0a1b2c3d-rock.XMCD". The near misses matter too: "md.tail" must not
  // match "*.tai", and "sub/inner.xmcd" must not show up in its parent's search.
  struct Case {
    std::string pattern;
    Strings names;
  } cases[] = {
      {std::string("D:\\cache\\") + made, {"0A1B2C3D-jazz.xmcd", "0a1b2c3d-rock.XMCD"}},
      {"D:\\LABELS\\*.tai", {"Cd.TAI", "md.tai"}},
      {"MPEGAV\\*.DAT", {"AVSEQ01.DAT", "avseq02.dat"}},  // relative to the current directory
      {"D:\\cache\\*.*",
       {".", "..", "0A1B2C3D-jazz.xmcd", "0a1b2c3d-rock.XMCD", "0A1B2C3D-rock.xmcd.bak",
        "1A1B2C3D-rock.xmcd", "sub"}},
      {"D:\\labels\\m?.tai", {"md.tai"}},
      {"D:\\*", {"cache", "labels", "MPEGAV"}},  // a drive's root lists no "." or ".."
      {"D:\\labels\\md.TAI", {"md.tai"}},
      {"D:\\labels\\*.bmp", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_all(c.pattern), c.names) << c.pattern;

  // find_all returns an empty list both for no match and for a missing folder, so the error codes
  // that tell them apart are checked directly.
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("D:\\labels\\*.bmp", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("D:\\missing\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, FindDataDescribesTheEntry) {
  // 70000 does not fit in 16 bits, so a size cut to a short would show.
  make("a/file.bin", std::string(70000, 'z'));
  make("a/.hidden");
  fs::create_directory(root / "a" / "folder");
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("D:\\a\\file.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 70000u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // The write time, in 100 ns units since 1601, is close to now.
  const uint64_t ft =
      (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Ten million units make a second, and 11644473600 seconds lie between the start of 1601 and
  // that of 1970, so the subtraction leaves a Unix time. Ten minutes either way are allowed.
  EXPECT_NEAR(double(ft / 10000000 - 11644473600ull), double(time(nullptr)),
              600);  // NOLINT(bugprone-integer-division): whole seconds
  FindClose(h);
  // The folder is found in spite of its case, and the leading dot alone makes a file hidden.
  EXPECT_NE(GetFileAttributesA("D:\\a\\FOLDER") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA("D:\\a\\.hidden") & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The two errors differ by what is missing: the last part of the path, or the folder that should
  // hold it.
  EXPECT_EQ(GetFileAttributesA("D:\\a\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("D:\\none\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A recursive walk as the programs write it ("%s\*.*", skipping "." and "..") visits
// every file once and ends even where folder links make loops.
TEST_F(Files, FolderWalkSkipsDotsAndEndsOnLinkLoops) {
  make("tree/a.txt");
  make("tree/one/b.txt");
  make("tree/one/two/c.txt");
  make("tree/other/d.txt");
  make("elsewhere/e.txt");
  fs::create_directory_symlink(root / "tree",
                               root / "tree" / "one" / "two" / "up");  // to an ancestor
  // A relative link target is taken from the folder that holds the link, so "." here means "one".
  fs::create_directory_symlink(".", root / "tree" / "one" / "self");   // to itself
  // This link and the next form the pair. Walking in through "one", "to_other" shows d.txt, but
  // the "to_one" inside it leads back to "one" and stops there. Walking in through "other", the
  // roles are swapped.
  fs::create_directory_symlink(root / "tree" / "other", root / "tree" / "one" / "to_other");
  fs::create_directory_symlink(root / "tree" / "one",
                               root / "tree" / "other" / "to_one");             // a loop of two
  fs::create_directory_symlink(root / "elsewhere", root / "tree" / "outside");  // no loop: followed
  fs::create_symlink(root / "nowhere", root / "tree" / "dangling");

  // A multiset keeps repeats, so a file reported twice under the same path fails the comparison,
  // where a set would hide it.
  std::multiset<std::string> files;
  int folders = 0;
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    // The cap turns an endless walk into a failure. The assertion returns from this level only,
    // but every deeper call fails it too, so the recursion still unwinds.
    ASSERT_LT(++folders, 100) << "the walk does not end";
    // Each level has its own search object, so a nested walk does not disturb the position of the
    // one around it.
    CFileFind find;
    BOOL more = find.FindFile((folder + "\\*.*").c_str());
    while (more) {
      // FindNextFile makes the next entry current and tells whether another follows. It therefore
      // runs before the entry is read, and the last entry is still handled after more has become
      // false.
      more = find.FindNextFile();
      if (find.IsDots()) continue;
      if (find.IsDirectory())
        walk(std::string(find.GetFilePath()));
      else
        files.insert(std::string(find.GetFilePath()));
    }
  };
  walk("D:\\tree");
  std::multiset<std::string> names;
  // The 6 is the length of "\tree\", so "D:\tree\one\b.txt" becomes "one\b.txt".
  for (const std::string& f : files) names.insert(f.substr(f.find("\\tree\\") + 6));
  // A link that leads elsewhere is followed (so "one" is seen again through "to_one"); a
  // link back to a folder the walk is inside is not.
  EXPECT_EQ(names,
            (std::multiset<std::string>{
                "a.txt", "one\\b.txt", "one\\two\\c.txt", "one\\to_other\\d.txt", "other\\d.txt",
                "other\\to_one\\b.txt", "other\\to_one\\two\\c.txt", "outside\\e.txt"}));
}

// Paths that climb above their drive's root, are too long, name the network or a
// missing drive, or hold wildcards are refused with a clear error by every call.
TEST_F(Files, BadPathsAreRefused) {
  make("sub/file.txt");
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\sub"));
  // The longest path is 259 characters, as MAX_PATH is 260 with the terminating null. This one is
  // 3 + 257 = 260, one too many.
  const std::string long_name = "D:\\" + std::string(257, 'n');  // 260 characters
  // The climbing paths fail at the second "..": from "D:\sub" the first one reaches the root and
  // the next would leave the drive. The relative name of 254 characters is too long only once the
  // current folder is put before it: 7 + 254 = 261.
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {"D:\\..\\sub\\file.txt", ERROR_INVALID_NAME},
      {"D:\\sub\\..\\..\\etc\\passwd", ERROR_INVALID_NAME},
      {"..\\..\\file.txt", ERROR_INVALID_NAME},
      {"/../etc/passwd", ERROR_INVALID_NAME},
      {long_name, ERROR_FILENAME_EXCED_RANGE},
      {std::string(254, 'r'), ERROR_FILENAME_EXCED_RANGE},  // "D:\sub\" and 254 more
      {"\\\\server\\share\\file.txt", ERROR_BAD_NETPATH},
      {"Q:\\file.txt", ERROR_PATH_NOT_FOUND},
      {"D:\\sub\\*.txt", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 60));
    EXPECT_EQ(GetFileAttributesA(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(DeleteFileA(c.path.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
    // The source is a good file, so the error can only come from the destination.
    EXPECT_FALSE(CopyFileA("D:\\sub\\file.txt", c.path.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), c.error);
    CFileException e;
    CFile f;
    EXPECT_FALSE(f.Open(c.path.c_str(), CFile::modeRead, &e));
    EXPECT_EQ(DWORD(e.m_lOsError), c.error);
    // The exception's message must carry the layer's text for the same code, not just the number.
    EXPECT_NE(std::string(e.what()).find(platform::shell::error_text(c.error)), std::string::npos);
  }
  // A path of exactly 259 characters is still a path.
  DWORD error = 0;
  // Both forms reach the limit exactly: 3 + 256 for the absolute path, and 7 + 252 for the
  // relative one under "D:\sub\".
  EXPECT_EQ(platform::shell::full_path("D:\\" + std::string(256, 'n'), &error).size(), 259u);
  EXPECT_EQ(platform::shell::full_path(std::string(252, 'r'), &error).size(), 259u);
  // Had a climb been stopped at the root instead of refused, "D:\..\sub\file.txt" would have named
  // this file and the delete above would have removed it.
  EXPECT_TRUE(fs::exists(root / "sub" / "file.txt"));
}

TEST_F(Files, CurrentDirectoryKeepsOneFolderPerDrive) {
  make("sub/file.txt", "d");
  // A second drive is needed to show that each drive remembers its own folder.
  const fs::path c = platform::home_dir() / "c";
  fs::create_directories(c / "Program Files");
  ASSERT_TRUE(platform::path::set_drive('C', c));

  ASSERT_TRUE(SetCurrentDirectoryA("d:\\SUB"));
  char buf[MAX_PATH];
  // On success the length leaves out the terminating null. The drive letter comes back in upper
  // case, while the folder keeps the caller's spelling, "SUB", and not the disk's.
  EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), 6u);
  EXPECT_STREQ(buf, "D:\\SUB");
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "sub"));  // the process's folder follows
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), 7u);                 // the size needed

  // Moving to C: makes it the current drive but must leave D:'s folder as it was, which the next
  // lines read back.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
  DWORD error = 0;
  EXPECT_EQ(platform::shell::full_path("D:file.txt", &error),
            "D:\\SUB\\file.txt");  // D's own folder
  EXPECT_EQ(platform::shell::full_path("file.txt", &error), "C:\\Program Files\\file.txt");
  // A path with a root but no drive takes the current drive. The ".." is worked out on the text,
  // as no folder "x" exists.
  EXPECT_EQ(platform::shell::full_path("\\x\\..\\y", &error), "C:\\y");
  EXPECT_EQ(platform::shell::full_path("D:", &error), "D:\\SUB");
  EXPECT_NE(GetFileAttributesA("D:file.txt"), INVALID_FILE_ATTRIBUTES);

  // A file is refused with a different error from a name that does not exist.
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\sub\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\nothing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A working folder changed behind the layer's back is followed.
  ASSERT_EQ(chdir((root / "sub").c_str()), 0);
  // The text now has the disk's spelling, "sub": it was made from the real folder and not from the
  // "SUB" set earlier.
  GetCurrentDirectoryA(MAX_PATH, buf);
  EXPECT_STREQ(buf, "D:\\sub");
}

TEST_F(Files, CopyMoveDeleteAndFolders) {
  make("a.txt", "new");
  make("b.txt", "old");
  // Copy: replace, or refuse to.
  EXPECT_FALSE(CopyFileA("D:\\a.txt", "D:\\B.TXT", TRUE));
  // "B.TXT" must count as the existing "b.txt". Treated as a new name, it would pass the check and
  // leave a second file that differs only in case.
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_text(root / "b.txt"), "old");
  EXPECT_TRUE(CopyFileA("D:\\a.txt", "D:\\b.txt", FALSE));
  EXPECT_EQ(read_text(root / "b.txt"), "new");
  EXPECT_TRUE(CopyFileA("D:\\a.txt", "D:\\c.txt", TRUE));
  EXPECT_EQ(read_text(root / "c.txt"), "new");
  // A failed copy leaves the destination whole, and no temporary file behind.
  fs::create_directory(root / "folder");
  // The destination is a good existing file in each failing copy, so its text, checked below,
  // shows whether a failure touched it.
  EXPECT_FALSE(CopyFileA("D:\\folder", "D:\\b.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CopyFileA("D:\\missing.txt", "D:\\b.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(read_text(root / "b.txt"), "new");
  // A named pipe or a device is refused at once: never waited for nor copied without end.
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  // Reading /dev/zero never ends, and here it hides behind a link, so the refusal has to look at
  // what the link leads to.
  fs::create_symlink("/dev/zero", root / "zero");
  for (const char* source : {"D:\\pipe", "D:\\zero"}) {
    EXPECT_FALSE(CopyFileA(source, "D:\\b.txt", FALSE)) << source;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << source;
  }
  // Both are removed so that the listing below holds only what the copies left.
  fs::remove(root / "pipe");
  fs::remove(root / "zero");
  EXPECT_EQ(read_text(root / "b.txt"), "new");
  EXPECT_EQ(listing(root), (Strings{"a.txt", "b.txt", "c.txt", "folder"}));

  // Move never replaces.
  EXPECT_FALSE(MoveFileA("D:\\a.txt", "D:\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileA("D:\\a.txt", "D:\\folder\\moved.txt"));
  EXPECT_EQ(read_text(root / "folder" / "moved.txt"), "new");
  // A folder moves with its contents, so moved.txt goes along.
  EXPECT_TRUE(MoveFileA("D:\\folder", "D:\\renamed"));
  // a.txt went into the folder above, so now the source is missing.
  EXPECT_FALSE(MoveFileA("D:\\a.txt", "D:\\x.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Delete: files only.
  EXPECT_FALSE(DeleteFileA("D:\\renamed"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileA("D:\\C.TXT"));
  EXPECT_FALSE(DeleteFileA("D:\\c.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // One folder level at a time.
  EXPECT_TRUE(CreateDirectoryA("D:\\new", nullptr));
  EXPECT_FALSE(CreateDirectoryA("D:\\new", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent "x" does not exist and is not made on the way.
  EXPECT_FALSE(CreateDirectoryA("D:\\x\\y", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, TemporaryFilesAreDistinctAndPrivate) {
  char folder[MAX_PATH];
  // The return is the length without the terminating null, so n - 1 is the last character and n is
  // where a file name begins in the paths below.
  const DWORD n = GetTempPathA(259, folder);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, 259u);
  EXPECT_EQ(folder[n - 1], '\\');
  const auto native = platform::path::to_native(folder);
  ASSERT_TRUE(native);
  struct stat st;
  ASSERT_EQ(stat(native->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // no other user can plant a file in it

  char first[MAX_PATH], second[MAX_PATH];
  // The number 0 asks for a free name and creates the file at once. That is why the second call,
  // with the same arguments, cannot get the same name.
  const UINT a = GetTempFileNameA(folder, "QVX", 0, first);
  const UINT b = GetTempFileNameA(folder, "QVX", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_STRNE(first, second);
  for (const char* name : {first, second}) {
    const std::string s = name;
    EXPECT_EQ(s.substr(0, n), std::string(folder));
    EXPECT_EQ(s.substr(n, 3), "QVX");
    EXPECT_EQ(s.substr(s.size() - 4), ".tmp");
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << name;
  }
  // With a number of its own the name is only formed.
  char formed[MAX_PATH];
  // The given number is returned as it is and written in hexadecimal after the prefix: 0x1A2B
  // gives "QV1A2B.tmp".
  EXPECT_EQ(GetTempFileNameA("D:\\", "QV", 0x1A2B, formed), 0x1A2Bu);
  EXPECT_STREQ(formed, "D:\\QV1A2B.tmp");
  EXPECT_FALSE(fs::exists(root / "QV1A2B.tmp"));
  // The folder must exist even when the name is only formed.
  EXPECT_EQ(GetTempFileNameA("D:\\missing", "QV", 0, formed), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  ULARGE_INTEGER free_to_caller, total, total_free;
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder, &free_to_caller, &total, &total_free));
  EXPECT_GT(total.QuadPart, 0u);
  // A file system may hold blocks back from ordinary users, so the caller's share can be smaller
  // than the free total but not larger.
  EXPECT_LE(free_to_caller.QuadPart, total_free.QuadPart);
  EXPECT_LE(total_free.QuadPart, total.QuadPart);
}

TEST_F(Files, FileReadsSeeksAndSharesReading) {
  {
    // The block ends the writer's life, which closes the file before the readers open it.
    CFile out("D:\\data.bin", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    out.Write("0123456789", 10);
    EXPECT_EQ(out.GetLength(), 10u);
    EXPECT_EQ(out.GetFileName(), "data.bin");
    EXPECT_EQ(out.GetFileTitle(), "data");
  }
  CFile a, b;
  ASSERT_TRUE(a.Open("D:\\DATA.BIN", CFile::modeRead | CFile::shareDenyNone));
  ASSERT_TRUE(b.Open("D:\\data.bin", CFile::modeRead | CFile::shareDenyWrite));  // a second reader
  char buf[16] = {};
  // Seek returns the new position counted from the start. The read of three then moves it from 4
  // to 7.
  EXPECT_EQ(a.Seek(4, CFile::begin), 4);
  EXPECT_EQ(a.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "456");
  // Two before the end of ten bytes is 8, so the read that asks for 16 gets the last 2.
  EXPECT_EQ(a.Seek(-2, CFile::end), 8);
  EXPECT_EQ(a.Read(buf, 16), 2u);  // short only at the end
  // The second reader has its own position, still at 0 after all the moves of the first.
  EXPECT_EQ(b.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], '0');
  try {
    // Eleven back from the end of ten bytes would be -1. The failed seek must not move the
    // position, which stays at 10 where the last read ended.
    a.Seek(-11, CFile::end);
    ADD_FAILURE() << "a seek before the start";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
  EXPECT_EQ(a.GetPosition(), 10u);

  // modeNoTruncate keeps what is there.
  {
    CFile again("D:\\data.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
    EXPECT_EQ(again.GetLength(), 10u);
    // Two bytes written at the end make 12, and the new length of 11 cuts the "B" off again.
    again.SeekToEnd();
    again.Write("AB", 2);
    again.SetLength(11);
  }
  EXPECT_EQ(read_text(root / "data.bin"), "0123456789A");

  CFileException e;
  CFile c;
  EXPECT_FALSE(c.Open("D:\\none.bin", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_strFileName, "D:\\none.bin");
  // A folder exists but cannot be opened as a file, so the cause is refused access and not a
  // missing file.
  EXPECT_FALSE(c.Open("D:\\", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  // The constructor has no exception argument to fill, so it throws where Open returns FALSE.
  EXPECT_THROW(CFile("D:\\no\\such.bin", CFile::modeRead), CFileException);
}

TEST_F(Files, StdioFileReadsAndWritesLines) {
  // The text holds an empty line and a last line without a line end; both must come back as lines.
  make("windows.txt", "first\r\nsecond\r\n\r\nlast");
  CStdioFile text;
  ASSERT_TRUE(text.Open("D:\\windows.txt", CFile::modeRead | CFile::typeText));
  CString line;
  Strings lines;
  while (text.ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (Strings{"first", "second", "", "last"}));
  EXPECT_FALSE(text.ReadString(line));

  CStdioFile binary("D:\\windows.txt", CFile::modeRead | CFile::typeBinary);
  ASSERT_TRUE(binary.ReadString(line));
  EXPECT_EQ(line, "first\r");  // binary mode keeps the carriage return
  // Room for four means three characters and the null, so "second" comes in two pieces and the
  // second continues where the first stopped.
  char part[4];
  EXPECT_STREQ(binary.ReadString(part, sizeof part), "sec");
  EXPECT_STREQ(binary.ReadString(part, sizeof part), "ond");
  // "first" and its line end take 7 bytes and "second" 6 more, so the position is 13, just before
  // the carriage return. It must count what was handed out, not what a buffer has read ahead.
  EXPECT_EQ(binary.GetPosition(), 13u);
  binary.Seek(0, CFile::begin);
  char raw[5] = {};
  EXPECT_EQ(binary.Read(raw, 4), 4u);
  EXPECT_STREQ(raw, "firs");

  {
    // Neither text nor binary is asked for, and the file is written as text: each "\n" becomes
    // "\r\n".
    CStdioFile out("D:\\out.txt", CFile::modeCreate | CFile::modeWrite);
    out.WriteString("a\nb\n");
  }
  EXPECT_EQ(read_text(root / "out.txt"), "a\r\nb\r\n");
}
