// Where the media of packages and contents are.
#include "location.h"

#include <catalog/CatalogAid.h>
#include <catalog/avdbstock.h>

namespace catalogfacade {

// root_ is set only when Acquire succeeded, so a failed lease closes nothing here.
StockLease::~StockLease() {
  if (root_) root_->Close();
}

HRESULT StockLease::Acquire(IAVDBStockRoot* given) {
  // A second call keeps the root already leased, whatever it is given.
  if (root_) return S_OK;
  if (given) {
    // ComPtr takes over this reference and releases it later, leaving the caller's own count as it
    // was.
    given->AddRef();
    root_ = ComPtr<IAVDBStockRoot>(given);
    return S_OK;
  }
  ComPtr<IAVDBStockRoot> root;
  HRESULT hr = CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAVDBStockRoot, root.out());
  if (FAILED(hr)) return hr;
  hr = root->Open(nullptr, FALSE, TRUE);
  if (FAILED(hr)) {
    // root_ is not set yet, so the destructor would not close this root.
    root->Close();
    return hr;
  }
  root_ = std::move(root);
  return S_OK;
}

HRESULT LocatePackage(IAVDBRoot* root, IAVDBStockRoot* stock, LONG packageID, SHORT* unitType,
                      char** unitSubtype, LONG* mediumNumber) {
  CCatalogAid aid;
  return aid.GetLocOfPkg(root, stock, packageID, unitType, unitSubtype, mediumNumber);
}

HRESULT LocateContent(IAVDBRoot* root, IAVDBStockRoot* stock, LONG packageID, SHORT order,
                      SHORT* unitType, char** unitSubtype, LONG* mediumNumber) {
  CCatalogAid aid;
  return aid.GetLocOfCont(root, stock, packageID, order, unitType, unitSubtype, mediumNumber);
}

}  // namespace catalogfacade
