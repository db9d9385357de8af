// One catalogue connection of the search window: its own read-only connection to the
// content database through the table server, the record sets a query needs, and, when a
// query needs where media are, the peripheral catalogue. Nothing stays open after the
// object goes. Each failing step is reported once with its error code and the name of the
// object that failed (101 creation, 102 initialisation, 103 opening).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "catalog/avdbcore.h"
#include "catalog/avdbstock.h"
#include "platform/types.h"

namespace seekpane {

// The record sets by class, with the names the errors carry.
struct SetClass {
  const CLSID* clsid;
  const char* name;
};
inline constexpr SetClass kContentsTable{&CLSID_AVDBContentsTable, "CLSID_AVDBContentsTable"};
inline constexpr SetClass kContentsSet{&CLSID_AVDBContentsSet, "CLSID_AVDBContentsSet"};
inline constexpr SetClass kPackageTable{&CLSID_AVDBPackageTable, "CLSID_AVDBPackageTable"};
inline constexpr SetClass kPackageSet{&CLSID_AVDBPackageSet, "CLSID_AVDBPackageSet"};
inline constexpr SetClass kPkgthumbSet{&CLSID_AVDBPkgthumbSet, "CLSID_AVDBPkgthumbSet"};
inline constexpr SetClass kHistorySet{&CLSID_AVDBHistorySet, "CLSID_AVDBHistorySet"};
inline constexpr SetClass kPlaycountSet{&CLSID_AVDBPlaycountSet, "CLSID_AVDBPlaycountSet"};
inline constexpr SetClass kArtistSet{&CLSID_AVDBArtistSet, "CLSID_AVDBArtistSet"};

// Error codes of the error box.
constexpr int kErrCreate = 101, kErrInit = 102, kErrOpen = 103, kErrShortcut = 104,
              kErrRecord = 105, kErrIndex = 106, kErrSeek = 107, kErrFree = 108;

class Connection {
 public:
  // `report` shows an error (null: failures are silent).
  using Report = std::function<void(int code, const char* name)>;
  explicit Connection(Report report);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Creates the database object and the record sets, opens the database (shared,
  // read-only) and attaches the sets; false after the first failure (reported).
  bool Connect(std::initializer_list<SetClass> sets);
  // Opens set `i` (empty filter or sort: none); false and reported on failure.
  bool Open(size_t i, const char* filter, const char* sort);
  void Close(size_t i);
  IAVDBRecordSet* Set(size_t i) const { return sets_[i].set; }
  // Opens the peripheral catalogue read-only; false and reported on failure.
  bool OpenStock();
  IAVDBStockRoot* Stock() const { return stock_; }

  // Walks the open set `i`: stops at the end or when a step fails, skips deleted rows and
  // null records, hands each record to `row` (which answers false to stop) and gives it
  // back. Answers the number of records handed.
  int ForEach(size_t i, const std::function<bool(void* record)>& row);
  template <class Record, class F>
  int Each(size_t i, F&& f) {
    return ForEach(i, [&](void* r) { return f(static_cast<Record*>(r)); });
  }

  void Fail(int code, const char* name) const {
    if (report_) report_(code, name);
  }

 private:
  struct OpenSet {
    IAVDBRecordSet* set = nullptr;
    const char* name = "";
    bool open = false;
  };
  Report report_;
  IAVDBDatabase* db_ = nullptr;
  bool db_open_ = false;
  std::vector<OpenSet> sets_;
  IAVDBStockRoot* stock_ = nullptr;
};

}  // namespace seekpane
