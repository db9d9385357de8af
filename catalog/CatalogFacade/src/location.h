// Where the media of packages and contents are: the peripheral catalogue asked through
// the catalogue helpers.
#pragma once

#include <catalog/avdbstock.h>

#include "facade.h"

namespace catalogfacade {

// The peripheral catalogue for one call: the caller's root (one reference taken) or,
// when the caller gave none, a root created in process and opened read-only on the
// "DatabaseFile2" setting. Closed and released at the end of the call; Close does
// nothing to the database, so the caller's root stays usable.
class StockLease {
 public:
  StockLease() = default;
  ~StockLease();
  StockLease(const StockLease&) = delete;
  StockLease& operator=(const StockLease&) = delete;

  HRESULT Acquire(IAVDBStockRoot* given);
  IAVDBStockRoot* get() const { return root_.get(); }

 private:
  ComPtr<IAVDBStockRoot> root_;
};

// The location of a package's medium / of the medium of the content at (package, order),
// written to the three fields: -1, NULL, -1 when unknown.
HRESULT LocatePackage(IAVDBRoot* root, IAVDBStockRoot* stock, LONG packageID, SHORT* unitType,
                      char** unitSubtype, LONG* mediumNumber);
HRESULT LocateContent(IAVDBRoot* root, IAVDBStockRoot* stock, LONG packageID, SHORT order,
                      SHORT* unitType, char** unitSubtype, LONG* mediumNumber);

// A record with its location: `get(record)` hands the record out; with `located` its
// three location fields are then filled by `locate(r, stock)` from the peripheral
// catalogue leased for the call. A failed look-up lets the record go through `free`
// and hands out nothing.
template <typename R, typename Get, typename Locate, typename Free>
HRESULT RecordWithLocation(R** record, bool located, IAVDBStockRoot* stock, Get&& get,
                           Locate&& locate, Free&& free) {
  if (!record) return E_POINTER;
  *record = nullptr;
  HRESULT hr = get(record);
  if (FAILED(hr) || !located) return hr;
  R* r = *record;
  {
    StockLease lease;
    hr = lease.Acquire(stock);
    if (SUCCEEDED(hr)) hr = locate(*r, lease.get());
  }
  if (FAILED(hr)) {
    free(&r);
    *record = nullptr;
  }
  return hr;
}

}  // namespace catalogfacade
