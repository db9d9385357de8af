// The eight classes of the peripheral catalogue server.
#pragma once

#include <memory>

#include "module.h"

namespace devicecatalog {

class StockRoot final : public ComObject<IAVDBStockRoot> {
 public:
  explicit StockRoot(IUnknown* outer);
  ~StockRoot() override;

  HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) override;
  HRESULT CreateStockUnit(IAVDBStockUnit** out) override;
  HRESULT EnumStockUnit(const char* filter, const char* sort, IAVDBEnumStockUnit** out) override;
  HRESULT Reserved6(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT GetDatabase(VARIANT* out) override;
  HRESULT EnumStockUnit2(const char* filter, const char* sort, IAVDBEnumStockUnit2** out) override;
  HRESULT Close() override { return S_OK; }
  HRESULT EnumStockPhysloc2(const char* filter, const char* sort,
                            IAVDBEnumStockPhysloc2** out) override;
  HRESULT BeginTrans() override;
  HRESULT CommitTrans() override;
  HRESULT Rollback() override;
  HRESULT CreateStockShortcut(IAVDBStockShortcut** out) override;

 private:
  CDaoDatabase* OpenDatabase() const {
    return database_ && database_->IsOpen() ? database_.get() : nullptr;
  }
  template <typename F>
  HRESULT InWorkspace(F&& step);
  std::unique_ptr<CDaoDatabase> database_;
};

// What a unit and a location object share: the record set of their one row, the object
// they stand under (a unit under its root, a location under its unit), and the methods
// on the row as a whole and on the two key columns both tables have.
template <typename Interface, typename Parent, typename Set>
class RowObject : public ComObject<Interface> {
 public:
  explicit RowObject(IUnknown* outer) : ComObject<Interface>(outer) {}
  ~RowObject() override { DropSet(rs_); }

  HRESULT Close() override {
    if (!rs_) return E_FAIL;
    return dao_guard([&] {
      if (rs_->IsOpen()) rs_->Close();
      return S_OK;
    });
  }
  HRESULT Delete() override {
    if (!rs_ || !rs_->IsOpen()) return E_FAIL;
    return dao_guard([&] {
      rs_->Delete();
      return S_OK;
    });
  }
  HRESULT IsOpen(BOOL* open) override {
    if (!open) return E_POINTER;
    *open = rs_ && rs_->IsOpen();
    return S_OK;
  }
  HRESULT IsDeleted(BOOL* deleted) override {
    if (!deleted) return E_POINTER;
    *deleted = rs_ && rs_->IsOpen() && rs_->IsDeleted();
    return S_OK;
  }
  HRESULT GetType(SHORT* type) override { return ReadValue(&Set::m_type, type); }
  HRESULT SetType(SHORT type) override { return WriteField(&Set::m_type, type); }
  HRESULT GetSubtype(char** subtype) override { return ReadText(&Set::m_subtype, subtype); }
  HRESULT SetSubtype(const char* subtype) override { return WriteField(&Set::m_subtype, subtype); }

 protected:
  // Stands the object under `parent` with a new, closed record set on the database of
  // `root`; the old set goes first, E_FAIL when the root has no database open.
  HRESULT Attach(Parent* parent, IAVDBStockRoot* root) {
    DropSet(rs_);
    CDaoDatabase* db = DatabaseOf(root);
    if (!db) return E_FAIL;
    return dao_guard([&] {
      rs_ = std::make_unique<Set>(db);
      parent->AddRef();  // the new parent is held before the old one goes
      parent_ = ComPtr<Parent>(parent);
      return S_OK;
    });
  }
  template <typename F>
  HRESULT EditRow(F&& assign) {
    return EditCurrentRow(rs_.get(), assign);
  }
  // One column of the current row for an out-parameter (a text as a task-allocated copy,
  // NULL until it is made).
  template <typename T, typename S>
  HRESULT ReadValue(T S::*field, T* out) {
    if (!out) return E_POINTER;
    if (!rs_) return E_FAIL;
    *out = (*rs_).*field;
    return S_OK;
  }
  template <typename S>
  HRESULT ReadText(CString S::*field, char** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!rs_) return E_FAIL;
    return task_strdup_out((*rs_).*field, out);
  }
  // One column of the current row changed through one edit.
  template <typename T, typename S, typename V>
  HRESULT WriteField(T S::*field, V value) {
    return EditRow([&](Set& rs) { rs.*field = value; });
  }

  ComPtr<Parent> parent_;  // declared first: the record set goes before its parent
  std::unique_ptr<Set> rs_;
};

class StockUnit final : public RowObject<IAVDBStockUnit, IAVDBStockRoot, CDaoUnitTable> {
 public:
  explicit StockUnit(IUnknown* outer) : RowObject(outer) {}

  HRESULT Open(SHORT type, const char* subtype, LONG flags) override;
  HRESULT GetName(char** name) override;
  HRESULT SetName(const char* name) override;
  HRESULT GetMaxMedia(LONG* maxMedia) override;
  HRESULT SetMaxMedia(LONG maxMedia) override;
  HRESULT SetRoot(IAVDBStockRoot* root) override;
  HRESULT GetRoot(VARIANT* root) override;
  HRESULT CreateStockPhysloc(IAVDBStockPhysloc** out) override;
  HRESULT EnumStockPhysloc(const char* filter, const char* sort,
                           IAVDBEnumStockPhysloc** out) override;
  HRESULT GetFields(SHORT* type, char** subtype, char** name, LONG* maxMedia, LONG mask) override;
  HRESULT SetFields(SHORT type, const char* subtype, const char* name, LONG maxMedia,
                    LONG mask) override;
};

class StockPhysloc final : public RowObject<IAVDBStockPhysloc, IAVDBStockUnit, CDaoPhyslocTable> {
 public:
  explicit StockPhysloc(IUnknown* outer) : RowObject(outer) {}

  HRESULT SetUnit(IAVDBStockUnit* unit) override;
  HRESULT Open(LONG mediumNumber, LONG flags) override;
  HRESULT GetMediumKey(char** mediumKey) override;
  HRESULT SetMediumKey(const char* mediumKey) override;
  HRESULT GetMediumNumber(LONG* mediumNumber) override;
  HRESULT SetMediumNumber(LONG mediumNumber) override;
  HRESULT GetFields(SHORT* type, char** subtype, LONG* mediumNumber, char** mediumKey,
                    LONG mask) override;
  HRESULT SetFields(SHORT type, const char* subtype, LONG mediumNumber, const char* mediumKey,
                    LONG mask) override;
};

class StockShortcut final : public ComObject<IAVDBStockShortcut> {
 public:
  explicit StockShortcut(IUnknown* outer) : ComObject(outer) {}

  HRESULT GetMediumKey(SHORT type, const char* subtype, LONG mediumNumber,
                       char** mediumKey) override;
  HRESULT RegisterMedium(SHORT type, const char* subtype, const char* name, LONG maxMedia,
                         LONG mediumNumber, const char* mediumKey) override;
  HRESULT SetRoot(IAVDBStockRoot* root) override;

 private:
  HRESULT StoreUnit(CDaoDatabase* db, SHORT type, const char* subtype, const char* name,
                    LONG maxMedia);
  HRESULT StoreLocation(CDaoDatabase* db, SHORT type, const char* subtype, LONG mediumNumber,
                        const char* mediumKey);
  ComPtr<IAVDBStockRoot> root_;
};

// The enumerator family: Parent is the interface it opens on, Set its record set, Item
// the interface of the objects it hands out; Derived makes one object for the current
// row (MakeItem) and opens the set (OpenSet).
template <typename Interface, typename Parent, typename Set, typename Item>
class EnumBase : public ComObject<Interface> {
 public:
  explicit EnumBase(IUnknown* outer) : ComObject<Interface>(outer) {}
  ~EnumBase() override { DropSet(rs_); }

  HRESULT Open(Parent* parent, const char* filter, const char* sort) override;
  HRESULT Next(ULONG count, Item** objects, ULONG* fetched) override;
  HRESULT Skip(LONG n) override;
  HRESULT Reset() override;
  HRESULT Clone() override { return E_NOTIMPL; }

 protected:
  // The root to take the database from.
  virtual IAVDBStockRoot* RootFor(Parent* parent) = 0;
  // Opens `rs` with the caller's filter and sort.
  virtual HRESULT OpenSet(Set& rs, const char* filter, const char* sort);
  // Makes the object of the current row.
  virtual HRESULT MakeItem(Item** out) = 0;

  ComPtr<Parent> parent_;
  std::unique_ptr<Set> rs_;
};

class EnumStockUnit final
    : public EnumBase<IAVDBEnumStockUnit, IAVDBStockRoot, CDaoUnitTable, IAVDBStockUnit> {
 public:
  explicit EnumStockUnit(IUnknown* outer) : EnumBase(outer) {}

 protected:
  IAVDBStockRoot* RootFor(IAVDBStockRoot* parent) override { return parent; }
  HRESULT MakeItem(IAVDBStockUnit** out) override;
};

class EnumStockUnit2 final
    : public EnumBase<IAVDBEnumStockUnit2, IAVDBStockRoot, CDaoPhyslocUnit, IAVDBStockUnit> {
 public:
  explicit EnumStockUnit2(IUnknown* outer) : EnumBase(outer) {}

 protected:
  IAVDBStockRoot* RootFor(IAVDBStockRoot* parent) override { return parent; }
  HRESULT OpenSet(CDaoPhyslocUnit& rs, const char* filter, const char* sort) override;
  HRESULT MakeItem(IAVDBStockUnit** out) override;
};

class EnumStockPhysloc final
    : public EnumBase<IAVDBEnumStockPhysloc, IAVDBStockUnit, CDaoPhyslocTable, IAVDBStockPhysloc> {
 public:
  explicit EnumStockPhysloc(IUnknown* outer) : EnumBase(outer) {}

 protected:
  IAVDBStockRoot* RootFor(IAVDBStockUnit* parent) override { return RootOf(parent); }
  HRESULT OpenSet(CDaoPhyslocTable& rs, const char* filter, const char* sort) override;
  HRESULT MakeItem(IAVDBStockPhysloc** out) override;
};

class EnumStockPhysloc2 final
    : public EnumBase<IAVDBEnumStockPhysloc2, IAVDBStockRoot, CDaoPhyslocTable, IAVDBStockPhysloc> {
 public:
  explicit EnumStockPhysloc2(IUnknown* outer) : EnumBase(outer) {}

 protected:
  IAVDBStockRoot* RootFor(IAVDBStockRoot* parent) override { return parent; }
  HRESULT MakeItem(IAVDBStockPhysloc** out) override;
};

}  // namespace devicecatalog
