// The artist link, artist kind and artist name objects, with their record sets.
#pragma once

#include "objects.h"

namespace catalogfacade {

// [Artist query]: a link with its kind's and name's texts.
// clang-format off
#define FIELDS(X)                                 \
  X(m_artistID, schema::artist::artistID)         \
  X(m_artistKindID, schema::artist::artistKindID) \
  X(m_artistNameID, schema::artist::artistNameID) \
  X(m_contentsID, schema::artist::contentsID)     \
  X(m_kind, schema::artkind::kind)                \
  X(m_name, schema::artname::name)                \
  X(m_reftitle, schema::artname::reftitle)        \
  X(m_refurl, schema::artname::refurl)
// clang-format on
AVDB_RECORDSET(CDaoArtist, schema::queries::kArtist.name, FIELDS)
#undef FIELDS

using CopyFn = bool (*)(char*&, const CString&, bool);
using FreeFn = void (*)(char*&);

// [artkind].
class CDaoArtkindTable : public CatalogSet {
 public:
  static constexpr const char* kTable = schema::artkind::kTable.name;
  static constexpr const char* kIdColumn = schema::artkind::artistKindID.name;
  static constexpr const char* kTextColumn = schema::artkind::kind.name;
  static constexpr UINT kDefault = 57;
  explicit CDaoArtkindTable(CDaoDatabase* db) : CatalogSet(db, kFieldCount, kTable) {}
#define FIELDS(X) X(m_id, schema::artkind::artistKindID) X(m_text, schema::artkind::kind)
  CATALOG_ROWS(FIELDS)
#undef FIELDS
  static void Write(CDaoArtkindTable& rs, const AVDBRecordOfArtkind& r, LONG mask) {
    if (mask & 0x2) rs.m_text = r.kind ? r.kind : "";
  }
  static bool Read(CDaoArtkindTable& rs, AVDBRecordOfArtkind& r, LONG mask, CopyFn copy) {
    if (mask & 0x1) r.artistKindID = rs.m_id;
    return !(mask & 0x2) || copy(r.kind, rs.m_text, rs.IsFieldNull(&rs.m_text));
  }
  static void Free(AVDBRecordOfArtkind& r, FreeFn free) { free(r.kind); }
};

// [artname].
class CDaoArtnameTable : public CatalogSet {
 public:
  static constexpr const char* kTable = schema::artname::kTable.name;
  static constexpr const char* kIdColumn = schema::artname::artistNameID.name;
  static constexpr const char* kTextColumn = schema::artname::name.name;
  static constexpr UINT kDefault = 58;
  explicit CDaoArtnameTable(CDaoDatabase* db) : CatalogSet(db, kFieldCount, kTable) {}
// clang-format off
#define FIELDS(X)                          \
  X(m_id, schema::artname::artistNameID)   \
  X(m_text, schema::artname::name)         \
  X(m_reftitle, schema::artname::reftitle) \
  X(m_refurl, schema::artname::refurl)
  // clang-format on
  CATALOG_ROWS(FIELDS)
#undef FIELDS
  static void Write(CDaoArtnameTable& rs, const AVDBRecordOfArtname& r, LONG mask) {
    if (mask & 0x2) rs.m_text = r.name ? r.name : "";
    if (mask & 0x4) rs.m_reftitle = r.reftitle ? r.reftitle : "";
    if (mask & 0x8) rs.m_refurl = r.refurl ? r.refurl : "";
  }
  static bool Read(CDaoArtnameTable& rs, AVDBRecordOfArtname& r, LONG mask, CopyFn copy) {
    bool ok = true;
    if (mask & 0x1) r.artistNameID = rs.m_id;
    if (mask & 0x2) ok = copy(r.name, rs.m_text, rs.IsFieldNull(&rs.m_text)) && ok;
    if (mask & 0x4) ok = copy(r.reftitle, rs.m_reftitle, rs.IsFieldNull(&rs.m_reftitle)) && ok;
    if (mask & 0x8) ok = copy(r.refurl, rs.m_refurl, rs.IsFieldNull(&rs.m_refurl)) && ok;
    return ok;
  }
  static void Free(AVDBRecordOfArtname& r, FreeFn free) {
    free(r.name);
    free(r.reftitle);
    free(r.refurl);
  }
};

// The id of the artist kind or name row with that text (NULL or empty: the lowest free
// default text), added when missing.
LONG FindOrAddArtistKind(CDaoDatabase* db, const char* kind);
LONG FindOrAddArtistName(CDaoDatabase* db, const char* name);
// Adds the link of a content to an artist kind and name.
void InsertArtistLink(CDaoDatabase* db, LONG contentsID, LONG kindID, LONG nameID);

class Artist final : public ComObject<IAVDBArtist> {
 public:
  explicit Artist(IUnknown* outer) : ComObject(outer) {}
  ~Artist() override;

  HRESULT Attach(IAVDBContents* contents) override;
  HRESULT SelectByIds(LONG artistKindID, LONG artistNameID, LONG flags) override;
  HRESULT SelectByNames(const char* kind, const char* name, LONG flags) override;
  HRESULT Reserved6() override { return S_OK; }
  HRESULT Delete() override;
  HRESULT SetRecord(const AVDBRecordOfArtist* record, LONG mask) override;
  HRESULT GetRecord(AVDBRecordOfArtist** record, LONG mask) override;
  HRESULT FreeRecord(AVDBRecordOfArtist** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;

 private:
  IAVDBRoot* Root() const;
  CDaoDatabase* Db() const { return Root() ? Root()->GetDatabase() : nullptr; }
  // Adds the content's link to that kind and name (found or added); its id.
  LONG AddLink(LONG contentsID, const char* kind, const char* name);
  // Selects the link that `find(contentsID, id)` looks up (its status), or with
  // AVDB_SELECT_CREATE a new link of `kind` and `name`.
  template <typename Find>
  HRESULT SelectLink(LONG flags, const char* kind, const char* name, Find&& find);

  std::unique_ptr<CDaoArtist> rs_;
  IAVDBContents* contents_ = nullptr;
  CString filter_;
  LONG flags_ = 0;
  bool deleted_ = false;
};

// The kind and the name objects.
template <typename I, typename R, typename Table>
class ArtRow final : public ComObject<I> {
 public:
  explicit ArtRow(IUnknown* outer) : ComObject<I>(outer) {}
  ~ArtRow() override;

  HRESULT Attach(IAVDBRoot* root) override;
  HRESULT SelectByName(const char* text, LONG flags) override;
  HRESULT SelectById(LONG id, LONG flags) override;
  HRESULT Reserved6() override { return S_OK; }
  HRESULT Delete() override;
  HRESULT SetRecord(const R* record, LONG mask) override;
  HRESULT GetRecord(R** record, LONG mask) override;
  HRESULT FreeRecord(R** record) override;
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT IsDeleted(BOOL* deleted) override;
  HRESULT IsReferenced(BOOL* referenced) override;

 private:
  CDaoDatabase* Db() const { return root_ ? root_->GetDatabase() : nullptr; }

  std::unique_ptr<Table> rs_;
  IAVDBRoot* root_ = nullptr;
  CString filter_;
  LONG flags_ = 0;
  bool deleted_ = false;
};

using Artkind = ArtRow<IAVDBArtkind, AVDBRecordOfArtkind, CDaoArtkindTable>;
using Artname = ArtRow<IAVDBArtname, AVDBRecordOfArtname, CDaoArtnameTable>;

}  // namespace catalogfacade

namespace catalogfacade {

// The links of a content, and all kinds or names of the root (a filter narrows them);
// each row as an object selecting it.
template <typename I, typename Parent, typename Item>
class EnumArtRows final : public ComObject<I> {
 public:
  explicit EnumArtRows(IUnknown* outer) : ComObject<I>(outer) {}
  ~EnumArtRows() override;

  HRESULT Open(Parent* parent, const char* filter, const char* sort) override;
  HRESULT Next(ULONG count, Item** items, LONG* fetched) override;
  HRESULT Skip(LONG rows) override;
  HRESULT Reset() override;
  HRESULT Clone() override { return E_NOTIMPL; }

 private:
  std::unique_ptr<CDaoRecordset> rs_;
  Parent* parent_ = nullptr;
};

using EnumArtist = EnumArtRows<IAVDBEnumArtist, IAVDBContents, IAVDBArtist>;
using EnumArtkind = EnumArtRows<IAVDBEnumArtkind, IAVDBRoot, IAVDBArtkind>;
using EnumArtname = EnumArtRows<IAVDBEnumArtname, IAVDBRoot, IAVDBArtname>;

}  // namespace catalogfacade
