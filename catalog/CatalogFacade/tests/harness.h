// Helpers the content catalogue tests share: taking objects out through the runtime's
// out-parameters and running the built programs.
#pragma once

#include <platform/com/object.h>
#include <platform/kernel/process.h>
#include <platform/types.h>
#include <testkit/home.h>

namespace facadetest {

// The engine's "no current record".
constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);

// The holder as an out-parameter of interface I.
template <typename I>
I** Out(platform::com::ComPtr<I>& holder) {
  return reinterpret_cast<I**>(holder.out());
}

// Runs a program of the build with no arguments; its exit code (0xFFFFFFFF when it did
// not end within 20 seconds).
inline DWORD RunProgram(const char* name) {
  platform::kernel::LaunchRequest request;
  request.program = (testkit::bin_dir() / name).string();
  request.args = {name};
  auto process = platform::kernel::start_process(request);
  if (!process || !process->wait(20000)) return 0xFFFFFFFF;
  return process->exit_code();
}

}  // namespace facadetest
