/*
 * Tests how programs are started, waited for and ended through the Windows-style process calls,
 * and how their command lines are split and joined. Most cases run a small helper program whose
 * first argument picks what it does, start it through start(), and then either close both handles
 * or call finish() for a helper that hangs. Cases that only ask what would be started put a
 * ScopedRecordingLauncher in place first and compare the requests it took down. Cases about
 * time-outs install a ScopedVirtualClock, let the waiting thread register with it, and only then
 * advance it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace pk = platform::kernel;
using Args = std::vector<std::string>;

namespace {

// The name carries no ".exe"; tests that add one check that the program is still found.
std::string helper() { return (testkit::bin_dir() / "kernel_test_helper").string(); }

// Each argument in the file ends with a NUL, so "a\0\0b\0" reads back as {"a", "", "b"} and empty
// arguments survive. Bytes after the last NUL are dropped, and a file that cannot be opened gives
// an empty list.
Args read_args(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  Args out;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      out.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// A failed start is only recorded as a test failure, and the caller then gets a zeroed structure.
// On success the caller owns both handles in it. With app left null, the program is found from the
// command line itself.
PROCESS_INFORMATION start(const std::string& command_line, const char* app = nullptr) {
  // CreateProcessA takes a writable buffer, so it gets a copy rather than the caller's string.
  std::string cmd = command_line;
  PROCESS_INFORMATION pi{};
  STARTUPINFOA si{};
  si.cb = 68;
  EXPECT_TRUE(
      CreateProcessA(app, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  return pi;
}

// For helpers that never end by themselves. The wait has no deadline, so it also returns while a
// virtual clock stands still. The handles are closed, but their old values stay in pi.
void finish(PROCESS_INFORMATION& pi) {
  kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

}  // namespace

// The program name follows other rules than the arguments: in C:\dir\"q" the backslash before the
// quote is kept and the quote only groups, while in the argument a\"b the backslash makes the
// quote literal. A blank line gives no arguments at all, but "" after the program gives an empty
// one.
TEST(CommandLine, SplitsAsTheWindowsRuntimeDoes) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b\t c ", {"prog", "a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" /a", {"C:\\Program Files\\x.exe", "/a"}},
      {"C:\\dir\\\"q\" x",
       {"C:\\dir\\q", "x"}},  // the program keeps backslashes, quotes only group
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\\\\b", {"p", "a\\\\b"}},           // backslashes before no quote stay
      {"p a\\\"b", {"p", "a\"b"}},             // \" is a literal quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},     // \\" is one backslash, quote opens
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},       // \\\" is a backslash and a quote
      {"p \"a\"\"b\" c", {"p", "a\"b", "c"}},  // "" inside quotes is a quote
      {"p \"\" x", {"p", "", "x"}},            // empty argument
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"orvex.exe /RecMode:1", {"orvex.exe", "/RecMode:1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pk::split_command_line(c.line), c.args) << c.line;
}

TEST(CommandLine, JoinIsTheInverseOfSplit) {
  Args args = {"C:\\Program Files\\p.exe",
               "plain",
               "",
               "two words",
               "say \"hi\"",
               "end\\",
               "dir\\ x\\",
               "\\\\\"",
               "tab\there",
               "$(touch x); | >"};
  // Only the round trip is fixed, not the joined text, so the quoting may change as long as
  // splitting undoes it.
  EXPECT_EQ(pk::split_command_line(pk::join_command_line(args)), args);
}

TEST(Process, ArgumentsArriveExactlyAndNoShellIsInvolved) {
  auto dir = testkit::make_temp_dir();
  auto out = dir / "args";
  Args args = {
      helper(),   "args",           out.string(),     "two words", "say \"hi\"", "C:\\path with\\",
      "a\\\\\"b", "$(touch pwned)", "; ls | cat > x", "*",         "",           "日本語"};
  PROCESS_INFORMATION pi = start(pk::join_command_line(args));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  // Starts at 1 so that a call that leaves it untouched cannot pass for exit code 0.
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  // The helper must write out its whole argument list, argument zero included, because that is
  // what args holds.
  EXPECT_EQ(read_args(out), args);
  // A shell would have run the touch command and left this file in its working directory, so both
  // likely places are looked at.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::filesystem::remove_all(dir);
}

TEST(Process, AStartedProgramInheritsNoDescriptorButItsStandardStreams) {
  auto dir = testkit::make_temp_dir();
  auto out = dir / "fds";
  // Descriptors of this process that are not close-on-exec, as a library or a stream may
  // leave them, at numbers the child would not use itself.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int file = ::open((dir / "kept").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  // dup2 leaves close-on-exec off on the new descriptor, so without some action by the launcher
  // these three would stay open in the child.
  ASSERT_EQ(dup2(p[0], 100), 100);
  ASSERT_EQ(dup2(p[1], 101), 101);
  ASSERT_EQ(dup2(file, 102), 102);
  // start() asks for handles to be inherited, and even then none of the descriptors above may
  // arrive.
  PROCESS_INFORMATION pi = start(pk::join_command_line({helper(), "fds", out.string()}));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  std::ifstream in(out);
  std::vector<int> fds;
  for (std::string l; std::getline(in, l);) fds.push_back(std::stoi(l));
  // The order in which the helper lists its descriptors does not matter.
  std::sort(fds.begin(), fds.end());
  // The standard streams, the input-idle pipe (3) and the listing's own two descriptors.
  EXPECT_EQ(fds, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // The originals may have low numbers that look like the child's own 3, 4 or 5; it is the copies
  // at 100 to 102 that would show up clearly in the list.
  for (int fd : {p[0], p[1], file, 100, 101, 102}) close(fd);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::filesystem::remove_all(dir);
}

TEST(Process, ArgumentZeroComesFromTheCommandLineNotTheProgramPath) {
  auto out = testkit::make_temp_dir() / "args";
  // The program named with ".exe" is found without it.
  std::string app = helper() + ".exe";
  // app alone picks the file to run. The first word of the line is not looked up as a program; it
  // is just handed over as argument zero.
  PROCESS_INFORMATION pi = start("orvex.exe args " + out.string(), app.c_str());
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(read_args(out), (Args{"orvex.exe", "args", out.string()}));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Process, ExitCodesAndStillActive) {
  PROCESS_INFORMATION pi = start(helper() + " exit 7");
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  pi = start(helper() + " hang");
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // No wait comes first: a running process answers with STILL_ACTIVE, and the call itself
  // succeeds.
  EXPECT_EQ(code, STILL_ACTIVE);
  finish(pi);  // killed
  // pi still holds the value of the handle that finish() closed, so this asks with a stale handle,
  // which must be refused rather than answered with the kill's exit code.
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code) == FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Process, KilledProcessReportsItsSignal) {
  PROCESS_INFORMATION pi = start(helper() + " hang");
  kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL);
  // The thread handle is waited on here, not the process handle: it too must become signalled when
  // the program ends.
  ASSERT_EQ(WaitForSingleObject(pi.hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // Death by a signal is reported as 128 plus its number, as shells do; SIGKILL is 9, so the code
  // is 137.
  EXPECT_EQ(code, 128u + SIGKILL);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Process, WaitTimesOutOnTheVirtualClock) {
  platform::ScopedVirtualClock vc;
  PROCESS_INFORMATION pi = start(helper() + " hang");
  auto waited =
      std::async(std::launch::async, [&] { return WaitForSingleObject(pi.hProcess, 2000); });
  // The wait must be registered before time moves. Advancing earlier would set its deadline 2000
  // ms after the new time, and the steps below would no longer reach it.
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(1999);
  // 1999 of 2000 ms have passed, and the 20 ms of real time give a wait that ends too early the
  // chance to show itself.
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  vc->advance(1);
  EXPECT_EQ(waited.get(), WAIT_TIMEOUT);
  // A zero time-out only polls, so it returns without the clock being advanced, and it shows that
  // the time-out left the process running.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  finish(pi);
}

TEST(Process, InputIdle) {
  PROCESS_INFORMATION pi = start(helper() + " idle");
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 0), WAIT_OBJECT_0);  // stays idle
  finish(pi);

  // A program that ends without becoming idle fails the wait.
  pi = start(helper() + " exit 0");
  // WAIT_FAILED, not WAIT_TIMEOUT, tells the caller that the program is gone and waiting again is
  // pointless.
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 10000), WAIT_FAILED);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  // One that never becomes idle times out (virtual time).
  platform::ScopedVirtualClock vc;
  pi = start(helper() + " hang");
  auto waited =
      std::async(std::launch::async, [&] { return WaitForInputIdle(pi.hProcess, 10000); });
  ASSERT_TRUE(vc->await_waiters(1));
  vc->advance(10000);
  EXPECT_EQ(waited.get(), WAIT_TIMEOUT);
  finish(pi);
}

TEST(Process, RecordingLauncherStartsNothing) {
  pk::ScopedRecordingLauncher rec;
  auto out = testkit::make_temp_dir() / "args";
  PROCESS_INFORMATION pi = start(helper() + " args " + out.string() + " \"x y\"");
  // The handles of a recorded start behave like those of a program that became idle and has
  // already ended, so code that waits on them goes on at once.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 0), WAIT_OBJECT_0);
  ASSERT_EQ(rec->requests().size(), 1u);
  EXPECT_EQ(rec->requests()[0].program, helper());
  EXPECT_EQ(rec->requests()[0].args, (Args{helper(), "args", out.string(), "x y"}));
  // The helper's "args" mode would have written this file, so its absence shows that no program
  // ran.
  EXPECT_FALSE(std::filesystem::exists(out));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Process, ShellExecuteRunsProgramsWithParameters) {
  pk::ScopedRecordingLauncher rec;
  // ShellExecuteA returns its result as a pointer-sized value: above 32 means success, anything
  // lower is an error code such as SE_ERR_FNF.
  auto big = [](void* r) { return reinterpret_cast<intptr_t>(r); };
  EXPECT_GT(
      big(ShellExecuteA(nullptr, nullptr, helper().c_str(), "/hWnd 1234 \"a b\"", nullptr, 10)),
      32);
  EXPECT_GT(big(ShellExecuteA(nullptr, "open", (helper() + ".exe").c_str(), nullptr, nullptr, 10)),
            32);
  ASSERT_EQ(rec->requests().size(), 2u);
  // The parameter string is split like a command line and the program is put in front as argument
  // zero.
  EXPECT_EQ(rec->requests()[0].args, (Args{helper(), "/hWnd", "1234", "a b"}));
  EXPECT_EQ(rec->requests()[1].program, helper());
  EXPECT_EQ(big(ShellExecuteA(nullptr, nullptr, "no-such-program", nullptr, nullptr, 10)),
            SE_ERR_FNF);
  auto doc = testkit::make_temp_dir() / "notes.txt";
  std::ofstream(doc) << "text";
  // The file exists but is not a program, which gives a different error from a missing one.
  EXPECT_EQ(big(ShellExecuteA(nullptr, nullptr, doc.c_str(), nullptr, nullptr, 10)),
            SE_ERR_NOASSOC);
  // The same program starts with the verb "open" or none, so it is the verb that is refused here.
  EXPECT_EQ(big(ShellExecuteA(nullptr, "print", helper().c_str(), nullptr, nullptr, 10)),
            SE_ERR_NOASSOC);
  // None of the three failed calls may leave a request behind.
  EXPECT_EQ(rec->requests().size(), 2u);
}

// The openers take the rest of their command line whole; other programs split it.
TEST(Process, OpenersTakeTheRestOfTheLineAsOneArgument) {
  pk::ScopedRecordingLauncher rec;
  // Blanks, inner quotes and a backslash in one address: an opener gets it unchanged, while
  // /bin/echo gets three arguments and loses the quotes.
  const std::string url = "http://example.test/a b/\"quoted\" name?x=1&y=\\2";
  struct Case {
    std::string line;
    Args args;
  } cases[] = {
      {"xdg-open " + url, {"xdg-open", url}},
      {"Explorer \"http://example.test/c d\"", {"Explorer", "http://example.test/c d"}},
      {"xdg-email  mailto:a@b.test", {"xdg-email", "mailto:a@b.test"}},
      {"EXPLORER.EXE", {"EXPLORER.EXE"}},
      {"/bin/echo " + url, {"/bin/echo", "http://example.test/a", "b/quoted", "name?x=1&y=\\2"}},
  };
  for (const Case& c : cases) {
    EXPECT_GT(WinExec(c.line.c_str(), 5), 31u) << c.line;
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(rec->requests().empty());
    EXPECT_EQ(rec->requests().back().args, c.args) << c.line;
  }
  // Request 1 comes from the Explorer case: the program is replaced by xdg-open while argument
  // zero keeps the name as written.
  EXPECT_EQ(rec->requests()[1].program, *pk::resolve_program("xdg-open"));
}

// An unquoted program path with blanks: the runs of words up to each blank are tried in
// order, and the first that is a program starts with the rest of the line as arguments.
TEST(Process, UnquotedPathWithBlanksTriesEachRunOfWords) {
  pk::ScopedRecordingLauncher rec;
  const auto root = testkit::make_temp_dir();
  std::filesystem::create_directories(root / "Program Files" / "Kova App");
  std::filesystem::create_directories(root / "Other Place" / "Sub");
  std::filesystem::create_symlink(helper(), root / "Program Files" / "Kova App" / "tool.exe");
  std::filesystem::create_symlink(helper(), root / "Other");  // a shorter run that exists
  ASSERT_TRUE(platform::path::set_drive('Q', root));
  // In the first case Q:\Program and Q:\Program Files\Kova are no programs, so the third run,
  // ending in tool.exe, starts with /x and "a b". In the fourth, Q:\Other exists and wins, and
  // Place\Sub\tool.exe becomes its first argument.
  struct Case {
    std::string line;
    Args args;  // empty: nothing starts
  } cases[] = {
      {"Q:\\Program Files\\Kova App\\tool.exe /x \"a b\"",
       {"Q:\\Program Files\\Kova App\\tool.exe", "/x", "a b"}},
      {"  Q:\\Program Files\\Kova App\\tool.exe", {"Q:\\Program Files\\Kova App\\tool.exe"}},
      {"Q:\\Other Place\\Sub\\tool.exe /y", {"Q:\\Other", "Place\\Sub\\tool.exe", "/y"}},
      {"\"Q:\\Program Files\\Kova\" App\\tool.exe", {}},  // quoted: no other runs tried
      {"Q:\\Program Files\\Kova App\\none.exe /x", {}},
  };
  for (const Case& c : cases) {
    std::string cmd = c.line;
    PROCESS_INFORMATION pi{};
    const size_t before = rec->requests().size();
    const BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, nullptr, &pi);
    if (c.args.empty()) {
      EXPECT_FALSE(ok) << c.line;
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.line;
      EXPECT_EQ(rec->requests().size(), before) << c.line;
      continue;
    }
    ASSERT_TRUE(ok) << c.line;
    EXPECT_EQ(rec->requests().back().args, c.args) << c.line;
    // The recorded program is a symbolic link to the helper, so both paths are resolved before
    // they are compared.
    EXPECT_EQ(std::filesystem::canonical(rec->requests().back().program),
              std::filesystem::canonical(helper()))
        << c.line;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
}

TEST(Process, BadStarts) {
  std::string cmd = "no-such-program-here --x";
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::string empty;
  EXPECT_FALSE(CreateProcessA(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi));
  // WinExec returns the error code itself, which for a missing file lies below the 32 that marks
  // success.
  EXPECT_EQ(WinExec("no-such-program-here", 5), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
