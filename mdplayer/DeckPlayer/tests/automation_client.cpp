// A program of the desktop tests that uses the MD player as an automation client would:
// it creates "RIDezare.Application", asks the object for a name and calls a member, holds
// it until the file "release" appears in $ZENTARO_HOME (at most 60 s), then lets it go.
// What it saw goes to $ZENTARO_HOME/automation_client.log, one line per step:
// "create <hresult>", "name <hresult>", "call <hresult>", "released".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mdplayer/DeckPlayerNames.h"
#include "platform/com/com.h"
#include "platform/com/dispatch.h"

namespace {

std::filesystem::path Home() {
  const char* home = std::getenv("ZENTARO_HOME");
  return home ? home : ".";
}

void Log(const char* step, HRESULT hr) {
  std::ofstream log(Home() / "automation_client.log", std::ios::app);
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
  log << step << ' ' << code << std::endl;
}

}  // namespace

int main() {
  if (FAILED(CoInitialize(nullptr))) return 1;
  CLSID clsid{};
  HRESULT hr = platform::com::clsid_from_progid(mdplayer::kAutomationProgId, &clsid);
  IDispatch* object = nullptr;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&object));
  Log("create", hr);
  if (FAILED(hr) || !object) return 0;
  DISPID id = 0;
  std::u16string name = u"Play";
  LPOLESTR names[] = {name.data()};
  Log("name", object->GetIDsOfNames(GUID{}, names, 1, 0, &id));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  Log("call", object->Invoke(1, GUID{}, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(Home() / "release") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  object->Release();
  std::ofstream(Home() / "automation_client.log", std::ios::app) << "released" << std::endl;
  CoUninitialize();
  return 0;
}
