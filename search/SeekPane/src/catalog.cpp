/*
 * Runs catalogue queries over COM: Connect creates the database object and its record sets, Open
 * starts one set with a filter and sort, and ForEach passes its rows to a callback. Sets are
 * addressed by their position in the list given to Connect, so a caller's indices must follow that
 * order. Connect has to succeed before Open, and Open before ForEach, which does not open the set
 * itself. The peripheral catalogue is independent of that sequence and is opened by OpenStock. A
 * failing step leaves what was already created in the members, where the destructor cleans it up.
 */
#include "catalog.h"

#include "platform/com/com.h"

namespace seekpane {

Connection::Connection(Report report) : report_(std::move(report)) {}

// Copes with a connection that stopped halfway, because the open flags tell which sets and whether
// the database need a Close before their Release. The sets go first, since they are attached to
// the database.
Connection::~Connection() {
  for (OpenSet& s : sets_) {
    if (!s.set) continue;
    if (s.open) s.set->Close();
    s.set->Release();
  }
  if (db_) {
    if (db_open_) db_->Close();
    db_->Release();
  }
  if (stock_) {
    stock_->Close();
    stock_->Release();
  }
}

bool Connection::Connect(std::initializer_list<SetClass> sets) {
  if (FAILED(CoCreateInstance(CLSID_AVDBDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBDatabase,
                              reinterpret_cast<void**>(&db_))) ||
      !db_) {
    db_ = nullptr;
    Fail(kErrCreate, "CLSID_AVDBDatabase");
    return false;
  }
  for (const SetClass& c : sets) {
    OpenSet s;
    s.name = c.name;
    if (FAILED(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBRecordSet,
                                reinterpret_cast<void**>(&s.set))) ||
        !s.set) {
      Fail(kErrCreate, c.name);
      return false;
    }
    // Stored only once creation has succeeded, so every entry holds a valid pointer and its index
    // equals its place in the list.
    sets_.push_back(s);
  }
  if (FAILED(db_->Create(nullptr))) {
    Fail(kErrInit, "pIDb");
    return false;
  }
  // Stricter than the FAILED tests around it: a success code other than S_OK, such as S_FALSE,
  // also counts as a failed opening.
  if (db_->Open(nullptr, FALSE, TRUE) != S_OK) {
    Fail(kErrOpen, "pIDb");
    return false;
  }
  db_open_ = true;
  for (OpenSet& s : sets_) {
    if (FAILED(s.set->SetDatabase(db_))) {
      Fail(kErrInit, s.name);
      return false;
    }
  }
  return true;
}

bool Connection::Open(size_t i, const char* filter, const char* sort) {
  OpenSet& s = sets_[i];
  // Lets one set serve several queries in turn. The flag is cleared before the new attempt, so if
  // that fails the destructor does not close the set a second time.
  if (s.open) {
    s.set->Close();
    s.open = false;
  }
  const char* f = filter && *filter ? filter : nullptr;
  const char* o = sort && *sort ? sort : nullptr;
  if (FAILED(s.set->Open(f, o))) {
    Fail(kErrOpen, s.name);
    return false;
  }
  s.open = true;
  return true;
}

void Connection::Close(size_t i) {
  OpenSet& s = sets_[i];
  if (s.open) s.set->Close();
  s.open = false;
}

bool Connection::OpenStock() {
  if (FAILED(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                              IAVDBStockRoot::kIID, reinterpret_cast<void**>(&stock_))) ||
      !stock_) {
    stock_ = nullptr;
    Fail(kErrCreate, "CLSID_AVDBStockRoot");
    return false;
  }
  if (FAILED(stock_->Open(nullptr, FALSE, TRUE))) {
    Fail(kErrInit, "pIStockRoot");
    return false;
  }
  return true;
}

// Starts at the set's current position without rewinding. A failed step ends the walk just as the
// end of the set does, unreported, so the count cannot tell the two apart. With rows A, B
// (deleted) and C the answer is 2; if the callback answers false on A it is 1, because a record is
// counted before it is handed over.
int Connection::ForEach(size_t i, const std::function<bool(void* record)>& row) {
  IAVDBRecordSet* set = sets_[i].set;
  int handed = 0;
  for (;;) {
    BOOL eof = TRUE;
    if (FAILED(set->IsEOF(&eof)) || eof) break;
    BOOL deleted = FALSE;
    // If the deleted state cannot be read, the row is treated as present.
    if (SUCCEEDED(set->IsDeleted(&deleted)) && deleted) {
      if (FAILED(set->MoveNext())) break;
      continue;
    }
    void* record = nullptr;
    if (FAILED(set->GetRecord(&record))) break;
    bool more = true;
    if (record) {
      ++handed;
      more = row(record);
      // Given back even when the callback asked to stop, and before moving on, so a callback must
      // copy what it needs and not keep the pointer.
      set->FreeRecord(&record);
    }
    if (!more || FAILED(set->MoveNext())) break;
  }
  return handed;
}

}  // namespace seekpane
