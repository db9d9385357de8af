#include "BandMeterApp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BandMeterDlg.h"
#include "common/RegistryKey.h"
#include "common/SingleInstance.h"
#include "platform/com/com.h"
#include "platform/kernel.h"
#include "platform/shell/system.h"

namespace bandmeter {

namespace {

// The window after "/hWnd" (exactly so, as an argument of its own), in decimal; 0 without
// it or when it is not a number.
DWORD TargetFromArguments(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/hWnd") != 0) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(argv[i + 1], &end, 10);
    return (end != argv[i + 1] && *end == '\0' && errno == 0 && v <= 0xFFFFFFFFul)
               ? static_cast<DWORD>(v)
               : 0;
  }
  return 0;
}

}  // namespace

BOOL CBandMeterApp::InitInstance() {
  CoInitialize(nullptr);
  GreetUILibrary("Orvex");  // nothing depends on its answer
  std::vector<char*> argv;
  for (std::string& a : m_args) argv.push_back(a.data());
  const DWORD target = TargetFromArguments(static_cast<int>(argv.size()), argv.data());
  const Messages& m = messages();

  const CSingleInstance instance(kMutexName);
  if (instance.Result() == CSingleInstance::kAnotherRuns) {
    // Another copy runs: it draws into the new window from now on.
    DWORD first = 0;
    CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadDword("hWnd", first);
    PostMessage(DwordToHandle(first), m.retarget, target, 0);
    CoUninitialize();
    return FALSE;
  }
  if (!instance.First()) {
    CoUninitialize();
    return FALSE;
  }
  {
    CBandMeterDlg dlg(DwordToHandle(target));
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).WriteDword("hWnd", 0);
  CoUninitialize();
  return FALSE;
}

}  // namespace bandmeter
