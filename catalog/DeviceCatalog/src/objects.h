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
  HRESULT EnumStockPhysloc2(const char* filter, const char* sort, IAVDBEnumStockPhysloc2** out) override;
  HRESULT BeginTrans() override;
  HRESULT CommitTrans() override;
  HRESULT Rollback() override;
  HRESULT CreateStockShortcut(IAVDBStockShortcut** out) override;

 private:
  CDaoDatabase* OpenDatabase() const { return database_ && database_->IsOpen() ? database_.get() : nullptr; }
  std::unique_ptr<CDaoDatabase> database_;
};

class StockUnit final : public ComObject<IAVDBStockUnit> {
 public:
  explicit StockUnit(IUnknown* outer) : ComObject(outer) {}
  ~StockUnit() override;

  HRESULT Open(SHORT type, const char* subtype, LONG flags) override;
  HRESULT Close() override;
  HRESULT Delete() override;
  HRESULT GetName(char** name) override;
  HRESULT SetName(const char* name) override;
  HRESULT GetMaxMedia(LONG* maxMedia) override;
  HRESULT SetMaxMedia(LONG maxMedia) override;
  HRESULT SetRoot(IAVDBStockRoot* root) override;
  HRESULT IsOpen(BOOL* open) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT GetType(SHORT* type) override;
  HRESULT SetType(SHORT type) override;
  HRESULT GetSubtype(char** subtype) override;
  HRESULT SetSubtype(const char* subtype) override;
  HRESULT GetRoot(VARIANT* root) override;
  HRESULT CreateStockPhysloc(IAVDBStockPhysloc** out) override;
  HRESULT EnumStockPhysloc(const char* filter, const char* sort, IAVDBEnumStockPhysloc** out) override;
  HRESULT GetFields(SHORT* type, char** subtype, char** name, LONG* maxMedia, LONG mask) override;
  HRESULT SetFields(SHORT type, const char* subtype, const char* name, LONG maxMedia, LONG mask) override;

 private:
  template <typename F>
  HRESULT EditRow(F&& assign);
  ComPtr<IAVDBStockRoot> root_;  // declared first: the record set goes before the root
  std::unique_ptr<CDaoUnitTable> rs_;
};

class StockPhysloc final : public ComObject<IAVDBStockPhysloc> {
 public:
  explicit StockPhysloc(IUnknown* outer) : ComObject(outer) {}
  ~StockPhysloc() override;

  HRESULT SetUnit(IAVDBStockUnit* unit) override;
  HRESULT Open(LONG mediumNumber, LONG flags) override;
  HRESULT Close() override;
  HRESULT Delete() override;
  HRESULT GetMediumKey(char** mediumKey) override;
  HRESULT SetMediumKey(const char* mediumKey) override;
  HRESULT IsOpen(BOOL* open) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT GetMediumNumber(LONG* mediumNumber) override;
  HRESULT SetMediumNumber(LONG mediumNumber) override;
  HRESULT GetType(SHORT* type) override;
  HRESULT SetType(SHORT type) override;
  HRESULT GetSubtype(char** subtype) override;
  HRESULT SetSubtype(const char* subtype) override;
  HRESULT GetFields(SHORT* type, char** subtype, LONG* mediumNumber, char** mediumKey, LONG mask) override;
  HRESULT SetFields(SHORT type, const char* subtype, LONG mediumNumber, const char* mediumKey, LONG mask) override;

 private:
  template <typename F>
  HRESULT EditRow(F&& assign);
  ComPtr<IAVDBStockUnit> unit_;
  std::unique_ptr<CDaoPhyslocTable> rs_;
};

class StockShortcut final : public ComObject<IAVDBStockShortcut> {
 public:
  explicit StockShortcut(IUnknown* outer) : ComObject(outer) {}

  HRESULT GetMediumKey(SHORT type, const char* subtype, LONG mediumNumber, char** mediumKey) override;
  HRESULT RegisterMedium(SHORT type, const char* subtype, const char* name, LONG maxMedia, LONG mediumNumber,
                         const char* mediumKey) override;
  HRESULT SetRoot(IAVDBStockRoot* root) override;

 private:
  HRESULT StoreUnit(CDaoDatabase* db, SHORT type, const char* subtype, const char* name, LONG maxMedia);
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
  ~EnumBase() override {
    CloseQuietly(rs_.get());
    rs_.reset();
  }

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

class EnumStockUnit final : public EnumBase<IAVDBEnumStockUnit, IAVDBStockRoot, CDaoUnitTable, IAVDBStockUnit> {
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
