// Writes packages into the registered content database through the content catalogue,
// one transaction per package: the new package and its two positions, committed
// together. The content of ID 1 must already stand in some package.
//   catalogcore-writer <count>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <catalog/avdb.h>
#include <platform/com/com.h>
#include <platform/com/object.h>

using platform::com::ComPtr;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long count = std::atol(argv[1]);
  if (FAILED(CoInitialize(nullptr))) return 3;
  int rc = 0;
  {
    ComPtr<IAVDBRoot> root;
    if (FAILED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                                reinterpret_cast<void**>(root.out()))) ||
        FAILED(root->Open(nullptr, FALSE, FALSE)))
      return 4;
    for (long i = 0; i < count && rc == 0; ++i) {
      const std::string name = "written " + std::to_string(i);
      HRESULT hr = root->BeginTrans();
      ComPtr<IAVDBPackage> package;
      if (SUCCEEDED(hr)) hr = root->CreatePackage(reinterpret_cast<IAVDBPackage**>(package.out()));
      if (SUCCEEDED(hr)) hr = package->SelectByName(name.c_str(), 0x4);
      for (int n = 0; n < 2 && SUCCEEDED(hr); ++n) hr = package->AddContentsById(1, 0, nullptr);
      if (SUCCEEDED(hr)) hr = root->CommitTrans();
      if (FAILED(hr)) {
        std::fprintf(stderr, "writer: package %ld: 0x%08X\n", i, static_cast<unsigned>(hr));
        root->Rollback();
        rc = 1;
      }
    }
  }
  CoUninitialize();
  return rc;
}
