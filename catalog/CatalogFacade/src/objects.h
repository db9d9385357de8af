// The object classes of the content catalogue server.
#pragma once

#include <memory>

#include "facade.h"
#include "imaging.h"

namespace catalogfacade {

// Owns the open database and the imaging host. The other objects keep no database pointer of their
// own; they ask their root for it each time, directly or through their package, so they see at
// once when it is opened or closed.
class Root final : public ComObject<IAVDBRoot> {
 public:
  explicit Root(IUnknown* outer);
  ~Root() override;

  // A database object that exists but is not open also gives null, so callers have a single test
  // for "no usable database". The pointer stays owned by the root and must not be deleted or kept
  // beyond it.
  CDaoDatabase* GetDatabase() override {
    return database_ && database_->IsOpen() ? database_.get() : nullptr;
  }
  // Untyped in the interface, so a caller has to cast it back to CImagingHost. It is null as long
  // as no host has been made, and the root keeps ownership.
  void* GetImagingHost() override { return host_.get(); }
  HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) override;
  HRESULT GetDbInfo(AVDBRecordOfDbname** out, LONG mask) override;
  HRESULT FreeDbInfo(AVDBRecordOfDbname** record) override;
  HRESULT BeginTrans() override;
  HRESULT CommitTrans() override;
  HRESULT Rollback() override;
  HRESULT CreatePackage(IAVDBPackage** out) override;
  HRESULT CreateEnumPackage(const char* filter, const char* sort, IAVDBEnumPackage** out) override;
  HRESULT CreateEnumPackage2(const char* where, const char* orderBy,
                             IAVDBEnumPackage2** out) override;
  HRESULT CreateArtkind(IAVDBArtkind** out) override;
  HRESULT CreateEnumArtkind(const char* filter, const char* sort, IAVDBEnumArtkind** out) override;
  HRESULT CreateArtname(IAVDBArtname** out) override;
  HRESULT CreateEnumArtname(const char* filter, const char* sort, IAVDBEnumArtname** out) override;
  HRESULT CreateShortcut(IAVDBShortcut** out) override;
  // The array and the count belong together: both go back to FreePackages, which needs the count
  // to know how many records to go through.
  HRESULT QueryPackages(const char* filter, const char* sort, AVDBRecordOfPackage** out, LONG mask,
                        LONG* count) override;
  HRESULT FreePackages(AVDBRecordOfPackage** array, LONG count) override;

 private:
  // Members are destroyed in reverse order, so the host goes before the database.
  std::unique_ptr<CDaoDatabase> database_;
  std::unique_ptr<CImagingHost> host_;
};

// One package, reached through the root it is attached to. The selection is kept as filter and
// sort text together with its flags, not as a permanently open row, and Contents and PkgURL below
// follow the same pattern. Package is also the parent through which history, contents, thumbnail
// and URL objects find the database.
class Package final : public ComObject<IAVDBPackage> {
 public:
  // outer is the controlling object under COM aggregation, null when the package stands alone.
  explicit Package(IUnknown* outer) : ComObject(outer) {}
  ~Package() override;

  HRESULT Attach(IAVDBRoot* root) override;
  // Returns the bare pointer without adding a reference, so callers must not release it, and one
  // who keeps it needs a reference of his own. It is null before Attach, which History::Attach
  // checks for.
  IAVDBRoot* GetRoot() override { return root_; }
  HRESULT GetPackageId(LONG* id) override;
  HRESULT SelectByName(const char* name, LONG flags) override;
  HRESULT SelectById(LONG packageID, LONG flags) override;
  // Does nothing and reports success. The interface declares it, so the override has to stay for
  // the class to be creatable.
  HRESULT Reserved8() override { return S_OK; }
  HRESULT Delete() override;
  HRESULT Duplicate(IAVDBPackage** copy) override;
  HRESULT CopyRows(LONG* newPackageID) override;
  HRESULT SetRecord(const AVDBRecordOfPackage* record, LONG mask) override;
  HRESULT GetLocation(AVDBRecordOfPackage** record, LONG mask, IAVDBStockRoot* stock) override;
  HRESULT GetRecord(AVDBRecordOfPackage** record, LONG mask) override;
  HRESULT FreeRecord(AVDBRecordOfPackage** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT CreateContents(IAVDBContents** out) override;
  HRESULT CreatePkgURL(IAVDBPkgURL** out) override;
  HRESULT CreateEnumContents(const char* filter, const char* sort,
                             IAVDBEnumContents** out) override;
  HRESULT CreateHistory(IAVDBHistory** out) override;
  HRESULT CreateEnumHistory(const char* filter, const char* sort, IAVDBEnumHistory** out) override;
  HRESULT CreatePkgthumb(IAVDBPkgthumb** out) override;
  HRESULT CreateEnumPkgthumb(const char* filter, const char* sort,
                             IAVDBEnumPkgthumb** out) override;
  HRESULT MakeThumbnail(const char* imageFile, BOOL replicate) override;
  HRESULT AddContentsFromNamedPackage(const char* sourcePackageName, SHORT sourceOrder,
                                      SHORT position, IAVDBContents** out) override;
  HRESULT AddContentsFrom(LONG sourcePackageID, SHORT sourceOrder, SHORT position,
                          IAVDBContents** out) override;
  HRESULT AddContentsById(LONG contentsID, SHORT position, IAVDBContents** out) override;
  HRESULT QueryContents(const char* filter, const char* sort, AVDBRecordOfContents** out, LONG mask,
                        LONG* count) override;
  HRESULT FreeContents(AVDBRecordOfContents** array, LONG count) override;

 private:
  // Null both before Attach and while the root's database is not open. It is asked for anew on
  // each use, so its result should not be stored.
  CDaoDatabase* Db() const { return root_ ? root_->GetDatabase() : nullptr; }
  // Opens the selection on its (first) row; 0x800A0BCD when there is none.
  // Gives a new package the configured default picture (failures ignored).
  void GiveDefaultThumbnail(LONG packageID);
  void OpenSelection();
  LONG SelectedId();
  LONG CreatePackageRow(const char* name);

  std::unique_ptr<CDaoPackage> rs_;
  // Null until the package is attached.
  IAVDBRoot* root_ = nullptr;
  CString filter_, sort_;
  LONG flags_ = 0;
};

// A URL of a package, chosen by its order. It holds only the package and goes through it to the
// root and the database.
class PkgURL final : public ComObject<IAVDBPkgURL> {
 public:
  explicit PkgURL(IUnknown* outer) : ComObject(outer) {}
  ~PkgURL() override;

  HRESULT Attach(IAVDBPackage* package) override;
  HRESULT SelectByOrder(LONG order, LONG flags) override;
  HRESULT Reserved5() override { return S_OK; }
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT SetRecord(const AVDBRecordOfPkgURL* record, LONG mask) override;
  HRESULT GetRecord(AVDBRecordOfPkgURL** record, LONG mask) override;
  HRESULT FreeRecord(AVDBRecordOfPkgURL** record) override;
  HRESULT Delete() override;

 private:
  void OpenSelection();
  // Every step of the chain is tested, so a missing package, a package without root and a closed
  // database all end in null.
  CDaoDatabase* Db() const {
    return package_ && package_->GetRoot() ? package_->GetRoot()->GetDatabase() : nullptr;
  }

  std::unique_ptr<CDaoPkgURL> rs_;
  IAVDBPackage* package_ = nullptr;
  CString filter_, sort_;
  LONG flags_ = 0;
};

// A content at a position in a package. History identifies its plays by exactly this pair, taken
// from GetPackage and GetOrder, so both must answer before a play can be selected or added through
// a contents object.
class Contents final : public ComObject<IAVDBContents> {
 public:
  explicit Contents(IUnknown* outer) : ComObject(outer) {}
  ~Contents() override;

  HRESULT Attach(IAVDBPackage* package) override;
  // A bare pointer like Package::GetRoot: no reference is added, and it is null before Attach.
  IAVDBPackage* GetPackage() override { return package_; }
  HRESULT GetContentsId(LONG* id) override;
  // The position within the package, a SHORT, not to be confused with the LONG id from
  // GetContentsId. History rows are matched by this position.
  HRESULT GetOrder(SHORT* order) override;
  HRESULT SelectByOrder(SHORT order, LONG flags) override;
  HRESULT Reserved8() override { return S_OK; }
  HRESULT Remove() override;
  HRESULT MoveToNamedPackage(const char* packageName, SHORT position) override;
  HRESULT MoveToPackage(LONG packageID, SHORT position) override;
  HRESULT CopyToNamedPackage(const char* packageName, SHORT position) override;
  HRESULT CopyToPackage(LONG packageID, SHORT position) override;
  HRESULT SetRecord(const AVDBRecordOfContents* record, LONG mask) override;
  HRESULT GetRecordWithLocation(AVDBRecordOfContents** record, LONG mask,
                                IAVDBStockRoot* stock) override;
  HRESULT GetRecord(AVDBRecordOfContents** record, LONG mask) override;
  HRESULT FreeRecord(AVDBRecordOfContents** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT CreateArtist(IAVDBArtist** out) override;
  HRESULT CreateEnumArtist(const char* filter, const char* sort, IAVDBEnumArtist** out) override;
  HRESULT CreateHistory(IAVDBHistory** out) override;
  HRESULT CreateEnumHistory(const char* filter, const char* sort, IAVDBEnumHistory** out) override;
  HRESULT CreateContthumb(IAVDBContthumb** out) override;
  HRESULT CreateEnumContthumb(const char* filter, const char* sort,
                              IAVDBEnumContthumb** out) override;
  // The result is a plain array of ids with nothing inside to release, so FreeBelongingPackages
  // takes no count, unlike FreePackages.
  HRESULT GetBelongingPackages(LONG** packageIDs, LONG* count) override;
  HRESULT FreeBelongingPackages(LONG** packageIDs) override;

 private:
  // Inside this class the name Root means this method and hides the class Root declared above.
  IAVDBRoot* Root() const { return package_ ? package_->GetRoot() : nullptr; }
  CDaoDatabase* Db() const { return Root() ? Root()->GetDatabase() : nullptr; }
  // Opens the selection on its row; 0x800A0BCD when there is none.
  void OpenSelection();
  // The selected row's package and position (the record set closed again).
  void Position(LONG& packageID, SHORT& order);
  // A column of the selected row (0 when there is none).
  template <typename T>
  HRESULT ReadColumn(T* out, T CDaoContents::*column);
  // The id of the package of that name (none: the empty name's).
  HRESULT FindNamedPackage(const char* packageName, LONG& packageID);

  std::unique_ptr<CDaoContents> rs_;
  // Null until Attach; Root() and Db() then answer null as well.
  IAVDBPackage* package_ = nullptr;
  CString filter_, sort_;
  LONG flags_ = 0;
};

// The contents enumerator: the package's positions, each as a contents object.
class EnumContents final : public ComObject<IAVDBEnumContents> {
 public:
  explicit EnumContents(IUnknown* outer) : ComObject(outer) {}
  ~EnumContents() override;

  HRESULT Open(IAVDBPackage* package, const char* filter, const char* sort) override;
  HRESULT Next(ULONG count, IAVDBContents** items, LONG* fetched) override;
  HRESULT Skip(LONG rows) override;
  HRESULT Reset() override;
  // Copying an enumerator is not supported. A caller who wants a second pass uses Reset or opens
  // another one.
  HRESULT Clone() override { return E_NOTIMPL; }

 private:
  // Typed, unlike the set in EnumPackages, because the rows always have the columns of
  // CDaoContents.
  std::unique_ptr<CDaoContents> rs_;
  IAVDBPackage* package_ = nullptr;
};

// The package enumerators: over the package query (a filter) or over a search
// statement (free conditions); each row gives a package object selecting it.
template <typename I, bool BySql>
class EnumPackages final : public ComObject<I> {
 public:
  // The base depends on the template parameter, so it must be written with its argument; plain
  // ComObject, as in the other classes, would not be found here.
  explicit EnumPackages(IUnknown* outer) : ComObject<I>(outer) {}
  ~EnumPackages() override;

  HRESULT Open(IAVDBRoot* root, const char* filter, const char* sort) override;
  HRESULT Next(ULONG count, IAVDBPackage** items, LONG* fetched) override;
  HRESULT Skip(LONG rows) override;
  HRESULT Reset() override;
  HRESULT Clone() override { return E_NOTIMPL; }

 private:
  // The general record set type lets one member serve both variants, the stored query and the free
  // search statement, whichever BySql chooses.
  std::unique_ptr<CDaoRecordset> rs_;
  IAVDBRoot* root_ = nullptr;
};

using EnumPackage = EnumPackages<IAVDBEnumPackage, false>;
using EnumPackage2 = EnumPackages<IAVDBEnumPackage2, true>;

}  // namespace catalogfacade
