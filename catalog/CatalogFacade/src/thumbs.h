// The thumbnail record objects of contents and packages and their enumerators.
#pragma once

#include "objects.h"

namespace catalogfacade {

// What differs between the content and the package twins.
struct ContthumbKind {
  using I = IAVDBContthumb;
  using Parent = IAVDBContents;
  using Record = AVDBRecordOfContthumb;
  static constexpr const char* kTable = schema::contthumb::kTable.name;
  static constexpr const char* kQuery = schema::queries::kContthumb.name;
  static constexpr UINT kOwnerColumn = IDS_CONTENTS_ID;
  static constexpr const CLSID& kClsid = CLSID_AVDBContthumb;
  static IAVDBRoot* Root(Parent* p) {
    return p && p->GetPackage() ? p->GetPackage()->GetRoot() : nullptr;
  }
  static HRESULT Owner(Parent* p, LONG* id) { return p->GetContentsId(id); }
  static LONG& OwnerField(Record& r) { return r.contentsID; }
};
struct PkgthumbKind {
  using I = IAVDBPkgthumb;
  using Parent = IAVDBPackage;
  using Record = AVDBRecordOfPkgthumb;
  static constexpr const char* kTable = schema::pkgthumb::kTable.name;
  static constexpr const char* kQuery = schema::queries::kPkgthumb.name;
  static constexpr UINT kOwnerColumn = IDS_PACKAGE_ID;
  static constexpr const CLSID& kClsid = CLSID_AVDBPkgthumb;
  static IAVDBRoot* Root(Parent* p) { return p ? p->GetRoot() : nullptr; }
  static HRESULT Owner(Parent* p, LONG* id) { return p->GetPackageId(id); }
  static LONG& OwnerField(Record& r) { return r.packageID; }
};

// The values of one thumbnail row.
struct ThumbRow {
  LONG owner = 0, formatID = 0;
  bool derived = false, replicated = false;
  bool formatNull = true, resolutionNull = true, filenameNull = true;
  CString format, resolution, filename;
};

template <typename K>
class Thumb final : public ComObject<typename K::I> {
 public:
  using Parent = typename K::Parent;
  using Record = typename K::Record;
  explicit Thumb(IUnknown* outer) : ComObject<typename K::I>(outer) {}
  ~Thumb() override;

  HRESULT Attach(Parent* parent) override;
  HRESULT Select(LONG formatID, BOOL derived, LONG flags) override;
  HRESULT Reserved5() override { return S_OK; }
  HRESULT Delete() override;
  HRESULT SetRecord(const Record* record, LONG mask) override;
  HRESULT GetRecord(Record** record, LONG mask) override;
  HRESULT FreeRecord(Record** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;

 private:
  CDaoDatabase* Db() const { return K::Root(parent_) ? K::Root(parent_)->GetDatabase() : nullptr; }
  // Reads the selected row (0x800A0BCD when there is none); the record set is closed again.
  ThumbRow ReadSelection();

  std::unique_ptr<CDaoRecordset> rs_;
  Parent* parent_ = nullptr;
  CString filter_;
  LONG flags_ = 0;
  bool deleted_ = false;
};

template <typename K, typename E>
class EnumThumbs final : public ComObject<E> {
 public:
  using Parent = typename K::Parent;
  explicit EnumThumbs(IUnknown* outer) : ComObject<E>(outer) {}
  ~EnumThumbs() override;

  HRESULT Open(Parent* parent, const char* filter, const char* sort) override;
  HRESULT Next(ULONG count, typename K::I** items, LONG* fetched) override;
  HRESULT Skip(LONG rows) override;
  HRESULT Reset() override;
  HRESULT Clone() override { return E_NOTIMPL; }

 private:
  std::unique_ptr<CDaoRecordset> rs_;
  Parent* parent_ = nullptr;
};

using Contthumb = Thumb<ContthumbKind>;
using Pkgthumb = Thumb<PkgthumbKind>;
using EnumContthumb = EnumThumbs<ContthumbKind, IAVDBEnumContthumb>;
using EnumPkgthumb = EnumThumbs<PkgthumbKind, IAVDBEnumPkgthumb>;

}  // namespace catalogfacade

namespace catalogfacade {

// Replaces every picture of the package by a master picture made from `imageFile` and a
// reduced copy for each "ThumbType0".."ThumbType9" size, in one transaction. The new
// bitmaps are written under temporary names first and take their places, and the old
// pictures are deleted, only after the commit: a failure leaves rows and files as they
// were. E_FAIL when the image cannot be read or "ThumbFolder" is missing.
HRESULT MakePackageThumbnail(IAVDBRoot* root, LONG packageID, const char* imageFile,
                             BOOL replicate);

}  // namespace catalogfacade
