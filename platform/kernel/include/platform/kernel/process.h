// Processes: started from an argument vector, never through a shell.
//
// Command lines. Where a program is given one string (the Win32 calls below), it is
// split into arguments by the rule of the Windows C runtime:
//  - arguments are separated by spaces and tabs outside double quotes;
//  - the first argument (the program) ends at the first space or tab outside quotes;
//    quotes in it only group, and backslashes in it are plain characters;
//  - in later arguments, 2n backslashes followed by a quote give n backslashes and the
//    quote opens or closes a quoted part; 2n+1 backslashes followed by a quote give n
//    backslashes and a literal quote; backslashes not followed by a quote are literal;
//  - inside a quoted part, two quotes ("") give one literal quote and the part goes on.
// join_command_line is the inverse: split_command_line(join_command_line(v)) == v.
// The openers are the exception: a command line (without an application name) whose
// program is "xdg-open", "xdg-email" or "Explorer" (which runs xdg-open), in any case and
// with or without ".exe", passes everything after the program, less the blanks before it
// and one pair of quotes around all of it, as one argument. So the browser command with a
// URL written after it ("xdg-open http://host/a b") opens that whole address, as the
// original system's browser and shell read their command lines.
//
// Programs. A Windows-style path ("C:\Zentaro\orvex.exe") becomes native through the
// drive table. When the file does not exist and its name ends in ".exe", the name
// without it is tried. A bare name (no folder) is looked for beside the running
// program, then in the current folder, then along PATH.
//
// Input idle. A started program raises signal_input_idle() when its message loop first
// waits for messages (the window layer does it); the starter's wait_input_idle ends
// then. It travels over a pipe whose end the child finds through ZENTARO_INPUT_IDLE.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/handles.h"

namespace platform::kernel {

std::vector<std::string> split_command_line(std::string_view command_line);
std::string join_command_line(const std::vector<std::string>& args);

// Native path of the program a command line or application name names, or nullopt.
std::optional<std::string> resolve_program(std::string_view name);

struct LaunchRequest {
  std::string program;            // native path of the file to run
  std::vector<std::string> args;  // argument vector, args[0] included
  std::string working_dir;        // empty: the current folder
};

// A started program. Waits run on platform::clock().
class Process {
 public:
  virtual ~Process() = default;
  virtual pid_t pid() const = 0;
  // True when the process has ended (within `timeout_ms`; INFINITE waits on).
  bool wait(DWORD timeout_ms);
  // WAIT_OBJECT_0 once the child signalled input idle, WAIT_TIMEOUT, or WAIT_FAILED
  // when it ended without signalling.
  DWORD wait_input_idle(DWORD timeout_ms);
  // STILL_ACTIVE while running; the exit status, or 128 + signal number when killed.
  DWORD exit_code();

  // State, changed by the implementation under detail::wait_mutex().
  bool ended_ = false;
  bool idle_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
};

// Starts programs. The real one spawns them; tests install a recording one.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // nullptr with GetLastError set (ERROR_FILE_NOT_FOUND, ...) on failure.
  virtual std::shared_ptr<Process> launch(const LaunchRequest& request) = 0;
};

// The launcher in use (the spawning one unless replaced). set_launcher(nullptr)
// restores the spawning one.
Launcher& launcher();
void set_launcher(Launcher* l);

// Records what would have started; every "process" has ended with exit code 0 and is
// idle at once.
class RecordingLauncher final : public Launcher {
 public:
  std::shared_ptr<Process> launch(const LaunchRequest& request) override;
  std::vector<LaunchRequest> requests();

 private:
  std::mutex mu_;
  std::vector<LaunchRequest> requests_;
};

class ScopedRecordingLauncher {
 public:
  ScopedRecordingLauncher() { set_launcher(&rec_); }
  ~ScopedRecordingLauncher() { set_launcher(nullptr); }
  RecordingLauncher* operator->() { return &rec_; }

 private:
  RecordingLauncher rec_;
};

// Starts `request` through the launcher in use.
std::shared_ptr<Process> start_process(const LaunchRequest& request);

// A handle (for WaitForSingleObject and the Win32 calls) to a started process.
HANDLE process_handle(std::shared_ptr<Process> p);

// Called by a started program once its message loop first waits; later calls do
// nothing. Harmless in a program nobody waits on.
void signal_input_idle();

}  // namespace platform::kernel

// Win32-shaped process calls.
struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved, lpDesktop, lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow, cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // waits like hProcess (the program's main thread ends with it)
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// `application` (may be null: the program is the command line's first argument) runs
// with the argument vector split from `command_line` (argv[0] as written there).
// Security attributes, handle inheritance, creation flags and the environment block
// are accepted and not used: the child inherits this process's environment.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, void* process_attributes,
                    void* thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    void* environment, LPCSTR current_directory, STARTUPINFOA* startup_info,
                    PROCESS_INFORMATION* info);
// Starts a command line; > 31 on success, else ERROR_FILE_NOT_FOUND (2).
UINT WinExec(LPCSTR command_line, UINT show);
// Runs a program with parameters (a command-line tail, split by the rule above) in
// `directory` (null: the current one). Only programs are run, with the verb null, ""
// or "open": a document or another verb gives SE_ERR_NOASSOC. Returns a value above
// 32 on success, else SE_ERR_FNF, SE_ERR_PNF or SE_ERR_NOASSOC.
constexpr INT SE_ERR_FNF = 2;
constexpr INT SE_ERR_PNF = 3;
constexpr INT SE_ERR_NOASSOC = 31;
void* ShellExecuteA(void* window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                    INT show);
BOOL GetExitCodeProcess(HANDLE process, DWORD* code);
DWORD WaitForInputIdle(HANDLE process, DWORD timeout_ms);
DWORD GetCurrentProcessId();
