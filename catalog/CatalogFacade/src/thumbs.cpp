// The thumbnail record objects and their enumerators.
#include "thumbs.h"

#include <common/RegistryKey.h>
#include <platform/paths.h>

#include <filesystem>
#include <system_error>

namespace catalogfacade {

namespace fs = std::filesystem;

namespace {

// The words are put into SQL without quotes, as Jet's own True and False literals, both in row
// filters and in the INSERT of AddThumbRow.
const char* Word(bool value) { return value ? "True" : "False"; }

// "(owner = n) AND ([format ID] = f) AND ([derived] = True|False)".
CString RowFilter(UINT ownerColumn, LONG owner, LONG formatID, bool derived) {
  // Owner, format and derived flag together pick out a row. The casts are needed because %ld reads
  // a long from the variadic arguments and LONG need not be that type.
  return CString::Formatted("(%s = %ld) AND (%s = %ld) AND (%s = %s)", Str(ownerColumn).c_str(),
                            static_cast<long>(owner), Str(IDS_FORMAT_ID).c_str(),
                            static_cast<long>(formatID), "[derived]", Word(derived));
}

}  // namespace

// ---------------------------------------------------------------- record object

template <typename K>
Thumb<K>::~Thumb() {
  // The record set goes before the parent, because it was made on a database reached through that
  // parent.
  DropSet(rs_);
  if (parent_) parent_->Release();
}

template <typename K>
HRESULT Thumb<K>::Attach(Parent* parent) {
  // parent_ is replaced last, so an attach that fails leaves the earlier parent held.
  IAVDBRoot* root = K::Root(parent);
  if (!root) return E_INVALIDARG;
  if (HRESULT hr = RenewSet(rs_, root->GetDatabase()); FAILED(hr)) return hr;
  Hold(parent_, parent);
  return S_OK;
}

template <typename K>
HRESULT Thumb<K>::Select(LONG formatID, BOOL derived, LONG flags) {
  // One selection per object: a filter already set, or no parent yet, gives E_FAIL. filter_ is
  // assigned at the very end, so a Select that failed earlier can be tried again.
  if (!filter_.empty() || !parent_) return E_FAIL;
  return Guard([&] {
    LONG owner = -1;
    check_hresult(K::Owner(parent_, &owner));
    if (flags & AVDB_SELECT_CREATE) {
      CDaoDatabase* db = Db();
      if (!db) return E_FAIL;
      // The format and the row go in together.
      Transaction t(K::Root(parent_));
      // The new row starts with placeholder values, to be filled in by SetRecord. The caller's
      // formatID and derived play no part in it.
      const LONG format = FindOrAddFormat(db, "(Unknown)", nullptr);
      db->Execute(CString::Formatted(
                      "INSERT INTO %s (%s, [format ID], [filename], [derived]) VALUES (%ld, %ld, "
                      "'(Somewhere)', False)",
                      K::kTable, Str(K::kOwnerColumn).c_str(), static_cast<long>(owner),
                      static_cast<long>(format)),
                  dbFailOnError);
      t.Commit();
      // The caller's arguments are overwritten so that the filter built below points at the row
      // just inserted.
      formatID = format;
      derived = FALSE;
    }
    filter_ = RowFilter(K::kOwnerColumn, owner, formatID, derived != FALSE);
    flags_ = flags;
    return S_OK;
  });
}

// Reopens the selected row, copies its fields into a plain ThumbRow and closes the set, so callers
// work on values and hold no open cursor. It reports failure by throwing and therefore has to run
// inside Guard.
template <typename K>
ThumbRow Thumb<K>::ReadSelection() {
  if (!rs_ || !Db()) throw_hresult(E_FAIL);
  ReopenSelection(*rs_, Db(), filter_, CString(), SelectionOptions(flags_), K::kQuery);
  CDaoRecordset& rs = *rs_;
  auto value = [&](const char* name) { return rs.GetValue(rs.FieldIndex(name)); };
  ThumbRow row;
  row.owner = static_cast<LONG>(value(Str(K::kOwnerColumn).c_str()).as_integer());
  row.formatID = static_cast<LONG>(value("[format ID]").as_integer());
  row.derived = value("[derived]").as_integer() != 0;
  row.replicated = value("[replicated]").as_integer() != 0;
  // Null is kept apart from the text, since an empty string and a missing value are handed out
  // differently by GetRecord.
  auto text = [&](const char* name, bool& isNull, CString& out) {
    const auto v = value(name);
    isNull = v.is_null();
    out = v.as_text();
  };
  text("[format]", row.formatNull, row.format);
  text("[resolution]", row.resolutionNull, row.resolution);
  text("[filename]", row.filenameNull, row.filename);
  rs.Close();
  return row;
}

template <typename K>
HRESULT Thumb<K>::Delete() {
  return Guard([&] {
    const ThumbRow selected = ReadSelection();
    CDaoDatabase* db = Db();
    CDaoRecordset table(db);
    // The filter is rebuilt from the row just read and applied to the thumbnail table itself, not
    // to K::kQuery, whose rows also carry format and resolution text.
    table.m_strFilter =
        RowFilter(K::kOwnerColumn, selected.owner, selected.formatID, selected.derived);
    table.Open(dbOpenDynaset, K::kTable, kUpdate);
    // Straight after opening, BOF holds just when the set is empty, so a row that has gone in the
    // meantime is passed over without an error.
    if (!table.IsBOF()) {
      // Both values are read before Delete, after which the current record can no longer be read.
      const bool replicated = table.GetValue(table.FieldIndex("[replicated]")).as_integer() != 0;
      const CString file = table.GetValue(table.FieldIndex("[filename]")).as_text();
      table.Delete();
      // Only the catalogue's own copy goes with its row (and only once no other row
      // names it); a picture the row merely points to, or a name leading out of the
      // thumbnail folder, is left alone.
      if (replicated) PictureDropped(db, file);
    }
    table.Close();
    deleted_ = true;
    return S_OK;
  });
}

template <typename K>
HRESULT Thumb<K>::SetRecord(const Record* record, LONG mask) {
  // Format (0x1), resolution (0x2) and file name (0x4) can be written; the other bits, which
  // GetRecord uses for derived, format ID, owner and replicated, are refused. A mask of 0x5 is
  // accepted, while 0xC fails as a whole and changes nothing.
  if (mask & (0x8 | 0x10 | 0x20 | 0x40)) return E_INVALIDARG;
  if (!record) return E_POINTER;
  return Guard([&] {
    const ThumbRow row = ReadSelection();
    if (flags_ & AVDB_SELECT_READONLY) return dao_scode(dao_error::kReadOnly);
    CDaoDatabase* db = Db();
    // Format and resolution are looked up as a pair, so the half that the mask leaves out is
    // filled from the present row. A null format becomes an empty string, while a null resolution
    // is passed on as null.
    const CString format =
        (mask & 0x1) ? CString(record->format ? record->format : "") : row.format;
    const char* resolution =
        (mask & 0x2) ? record->resolution : (row.resolutionNull ? nullptr : row.resolution.c_str());
    // A new format row and the changed thumbnail row go in together.
    Transaction t(K::Root(parent_));
    // The thumbnail is pointed at a matching format row instead of that row being edited, because
    // other thumbnails may share it.
    const LONG formatID = FindOrAddFormat(db, format.c_str(), resolution);
    CString sets = CString::Formatted("[format ID] = %ld", static_cast<long>(formatID));
    if (mask & 0x4)
      sets += CString::Formatted(", [filename] = '%s'",
                                 jet_quoted(record->filename ? record->filename : "").c_str());
    // The WHERE part uses the values as read, including the old format ID, since SET may be
    // changing that very column.
    db->Execute(CString::Formatted(
                    "UPDATE %s SET %s WHERE %s", K::kTable, sets.c_str(),
                    RowFilter(K::kOwnerColumn, row.owner, row.formatID, row.derived).c_str()),
                dbFailOnError);
    t.Commit();
    return S_OK;
  });
}

template <typename K>
HRESULT Thumb<K>::GetRecord(Record** record, LONG mask) {
  if (!record) return E_POINTER;
  *record = nullptr;
  return Guard([&] {
    const ThumbRow row = ReadSelection();
    // Fields outside the mask keep the zero values of Record{}. The last callback goes through
    // FreeRecord, so a partly filled record can be given up together with its strings.
    return HandOutRecord(
        record, nullptr, Record{},
        [&](Record& r) {
          bool ok = true;
          // A null column leaves the pointer null. Once one allocation fails ok stays false, and
          // the whole call ends in E_OUTOFMEMORY.
          auto copy = [&](bool isNull, const CString& text, char*& out) {
            if (isNull) return;
            out = platform::com::task_strdup(text);
            ok = ok && out != nullptr;
          };
          if (mask & 0x1) copy(row.formatNull, row.format, r.format);
          if (mask & 0x2) copy(row.resolutionNull, row.resolution, r.resolution);
          // The null flag is not consulted here, so a null file name goes through the copy like
          // any other text.
          if (mask & 0x4) copy(false, row.filename, r.filename);
          if (mask & 0x8) r.derived = row.derived;
          if (mask & 0x20) K::OwnerField(r) = row.owner;
          if (mask & 0x10) r.formatID = row.formatID;
          if (mask & 0x40) r.replicated = row.replicated;
          return ok ? S_OK : E_OUTOFMEMORY;
        },
        [&](Record* r) { FreeRecord(&r); });
  });
}

template <typename K>
HRESULT Thumb<K>::FreeRecord(Record** record) {
  // A null argument and an already freed record are both accepted. The strings go before the block
  // that holds their pointers, and the caller's pointer is cleared so that a second call does
  // nothing.
  if (record && *record) {
    for (char* text : {(*record)->format, (*record)->resolution, (*record)->filename})
      if (text) CoTaskMemFree(text);
    CoTaskMemFree(*record);
    *record = nullptr;
  }
  return S_OK;
}

template <typename K>
HRESULT Thumb<K>::IsSelected(BOOL* selected) {
  return Answer(selected, !filter_.empty());
}

template <typename K>
HRESULT Thumb<K>::IsDeleted(BOOL* deleted) {
  return Answer(deleted, deleted_);
}

// ---------------------------------------------------------------- enumerators

template <typename K, typename E>
EnumThumbs<K, E>::~EnumThumbs() {
  DropSet(rs_);
  if (parent_) parent_->Release();
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Open(Parent* parent, const char* filter, const char* sort) {
  IAVDBRoot* root = K::Root(parent);
  if (!root || !root->GetDatabase()) return E_INVALIDARG;
  // The old rows go before the new ones are opened, so after a failed Open the enumerator does not
  // go on serving rows of the previous parent.
  DropSet(rs_);
  const HRESULT hr = Guard([&] {
    LONG owner = -1;
    check_hresult(K::Owner(parent, &owner));
    // The owner condition is joined with the caller's filter, which can thus narrow the rows but
    // is not relied on to name the owner.
    const CString built =
        CString::Formatted("%s = %ld", Str(K::kOwnerColumn).c_str(), static_cast<long>(owner));
    OpenRows<CDaoRecordset>(rs_, root->GetDatabase(), WithFilter(built, filter), sort, K::kTable);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  Hold(parent_, parent);
  return S_OK;
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Next(ULONG count, typename K::I** items, LONG* fetched) {
  // Each row becomes a record object of its own. Attach must come before Select, which fails
  // without a parent; the owner is not read from the row because Select asks the parent for it.
  return NextObjects(rs_.get(), count, items, fetched, false, [&](ComPtr<typename K::I>& object) {
    const LONG format =
        static_cast<LONG>(rs_->GetValue(rs_->FieldIndex("[format ID]")).as_integer());
    const BOOL derived = rs_->GetValue(rs_->FieldIndex("[derived]")).as_integer() != 0;
    check_hresult(Create(K::kClsid, object));
    check_hresult(object->Attach(parent_));
    check_hresult(object->Select(format, derived, AVDB_SELECT_ENUM));
  });
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Skip(LONG rows) {
  return SkipRows(rs_.get(), rows);
}

template <typename K, typename E>
HRESULT EnumThumbs<K, E>::Reset() {
  return ResetRows(rs_.get());
}

// The template bodies live in this source file, so other files can link just the kinds
// instantiated here; a further kind needs its own line.
template class Thumb<ContthumbKind>;
template class Thumb<PkgthumbKind>;
template class EnumThumbs<ContthumbKind, IAVDBEnumContthumb>;
template class EnumThumbs<PkgthumbKind, IAVDBEnumPkgthumb>;

}  // namespace catalogfacade

// ---------------------------------------------------------------- making thumbnails

#include <platform/fd.h>
#include <platform/image.h>
#include <platform/text.h>

#include <cstdio>
#include <cstdlib>

namespace catalogfacade {

namespace {

// A bitmap written under a temporary name in the thumbnail folder, to be moved to its
// place (`file` as the row names it) after the commit, or removed.
struct Written {
  // Both paths lie in the same folder, so the later rename stays within one file system and can
  // replace an existing file.
  fs::path temp, target;
  std::string file;
};

// A fresh, exclusively created file name in `dir`.
fs::path TempIn(const fs::path& dir) {
  // mkstemp writes the chosen name back into the pattern, hence the modifiable string. The
  // descriptor is closed at once because MakeThumb takes a name; the empty file stays and reserves
  // it.
  std::string pattern = (dir / "tmpXXXXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw_hresult(E_FAIL);
  platform::close_quietly(fd);
  return pattern;
}

void AddThumbRow(CDaoDatabase* db, LONG packageID, const std::string& file, int w, int h, int bits,
                 const char* format, bool derived, bool replicated) {
  // A 640 by 480 picture of 24 bits gets the resolution text "640x480,24,0". The format row may be
  // added here, so the call belongs inside the caller's transaction.
  const LONG formatID =
      FindOrAddFormat(db, format, CString::Formatted("%dx%d,%d,%d", w, h, bits, 0).c_str());
  db->Execute(CString::Formatted(
                  "INSERT INTO [pkgthumb] ([package ID], [format ID], [derived], [filename], "
                  "[replicated]) VALUES (%ld, %ld, %s, '%s', %s)",
                  static_cast<long>(packageID), static_cast<long>(formatID), Word(derived),
                  jet_quoted(file.c_str()).c_str(), Word(replicated)),
              dbFailOnError);
}

}  // namespace

HRESULT MakePackageThumbnail(IAVDBRoot* root, LONG packageID, const char* imageFile,
                             BOOL replicate) {
  if (!root || !root->GetDatabase() || !imageFile) return E_FAIL;
  auto* host = static_cast<CImagingHost*>(root->GetImagingHost());
  if (!host) return E_FAIL;
  CImageInfo info;
  // Sizes of zero or less are refused here because the fitting below divides by both width and
  // height.
  if (host->ReadImageInfo(imageFile, &info) != 0 || info.width <= 0 || info.height <= 0)
    return E_FAIL;
  CString folderName, folder;
  if (!LoadModuleString(IDS_THUMB_FOLDER, folderName) ||
      !CDatabaseSettings().ReadString(folderName, folder) || folder.empty())
    return E_FAIL;
  // Two forms of the folder are kept: the configured one goes into the rows, the native one is
  // used for work on disk.
  const auto nativeFolder = platform::path::to_native(folder.c_str());
  if (!nativeFolder) return E_FAIL;
  CDaoDatabase* db = root->GetDatabase();
  std::vector<Written> written;
  // Errors go into ec, so the clean-up cannot throw over the result already obtained.
  auto discard = [&] {
    std::error_code ec;
    for (const Written& w : written) fs::remove(w.temp, ec);
  };
  const HRESULT hr = Guard([&] {
    // The package's pictures now; re-making from the package's own master copy keeps
    // the picture the catalogue's own.
    struct Old {
      std::string file;
      bool replicated;
    };
    std::vector<Old> old;
    {
      CDaoRecordset rs(db);
      rs.Open(
          dbOpenSnapshot,
          CString::Formatted(
              "SELECT [filename], [derived], [replicated] FROM [pkgthumb] WHERE [package ID] = %ld",
              static_cast<long>(packageID)),
          dbReadOnly);
      for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string file = rs.GetValue(0).as_text();
        const bool derived = rs.GetValue(1).as_integer() != 0,
                   replicated = rs.GetValue(2).as_integer() != 0;
        // This changes the parameter before the master is made below. The comparison ignores case,
        // so a differently written form of the master's name still counts.
        if (replicated && !derived && platform::text::equal_nocase(file, imageFile))
          replicate = TRUE;
        old.push_back({file, replicated});
      }
    }
    auto make = [&](const std::string& name, int w, int h, int bits) {
      const std::string target = platform::path::join(folder.c_str(), name);
      const fs::path temp = TempIn(*nativeFolder);
      // The entry is noted before drawing, so a failed MakeThumb still leaves its temporary file
      // to discard. Drawing to a temporary name also keeps the source whole when imageFile is the
      // old master, whose name the new one may take.
      written.push_back({temp, *nativeFolder / name, target});
      if (host->MakeThumb(imageFile, temp.string().c_str(), w, h, bits,
                          platform::gdi::kFormatBmp) != 0)
        throw_hresult(E_FAIL);
      return target;
    };
    Transaction t(root);
    db->Execute(CString::Formatted("DELETE FROM [pkgthumb] WHERE [package ID] = %ld",
                                   static_cast<long>(packageID)),
                dbFailOnError);
    // The master picture.
    if (replicate) {
      // Package 12 with a 640 by 480 picture of 24 bits gives "PM12-640x480,24.bmp". Sources of up
      // to 8 bits are drawn at 8, deeper ones at 24.
      const std::string file =
          make(CString::Formatted("PM%ld-%dx%d,%d.bmp", static_cast<long>(packageID), info.width,
                                  info.height, info.bits)
                   .c_str(),
               info.width, info.height, info.bits <= 8 ? 8 : 24);
      AddThumbRow(db, packageID, file, info.width, info.height, info.bits, "BMP", false, true);
    } else {
      AddThumbRow(db, packageID, imageFile, info.width, info.height, info.bits,
                  info.formatName.c_str(), false, false);
    }
    // One reduced copy for each configured size.
    CString typeName;
    if (!LoadModuleString(IDS_THUMB_FOLDER + 1, typeName)) throw_hresult(E_FAIL);
    // Up to ten values, ThumbType0 to ThumbType9, are tried. A missing one is skipped, so gaps in
    // the numbering do no harm.
    for (int i = 0; i <= 9; ++i) {
      CString value;
      if (!CDatabaseSettings().ReadString(CString::Formatted("%s%d", typeName.c_str(), i), value))
        continue;
      int w = 0, h = 0, bits = 0;
      // All three numbers are required: "160x120,24" is taken, "160x120" is skipped.
      if (std::sscanf(value.c_str(), "%dx%d,%d", &w, &h, &bits) != 3 || w <= 0 || h <= 0) continue;
      // Fit the source into w x h, keeping its proportions.
      const long fw = static_cast<long>(h) * info.width / info.height;
      const int fitW = fw > w ? w : static_cast<int>(std::max(1L, fw));
      const int fitH =
          fw > w ? static_cast<int>(std::max(1L, static_cast<long>(info.height) * w / info.width))
                 : h;
      // The name and the row carry the configured size, not the fitted one: the 160 by 80 picture
      // above is still filed under 160x120.
      const std::string file =
          make(CString::Formatted("PD%ld-%dx%d,%d.bmp", static_cast<long>(packageID), w, h, bits)
                   .c_str(),
               fitW, fitH, bits);
      AddThumbRow(db, packageID, file, w, h, bits, "BMP", true, true);
    }
    t.Commit();
    // Committed: the new pictures take their places and the old ones of the
    // catalogue's own go (one the new rows name again stays), each with the transaction
    // the caller may still hold.
    std::error_code ec;
    // Files move after the commit, so a failure before it leaves the standing pictures as the old
    // rows name them.
    for (const Written& w : written) {
      fs::rename(w.temp, w.target, ec);
      PictureMade(db, w.file);
    }
    // With the list empty, the discard below has nothing to remove on success.
    written.clear();
    // Pictures that the old rows merely pointed to are not the catalogue's own and stay on disk.
    for (const Old& o : old)
      if (o.replicated) PictureDropped(db, o.file);
    return S_OK;
  });
  // Reached on success and failure alike; after a failure before the commit it removes the
  // temporary files made so far.
  discard();
  return hr;
}

}  // namespace catalogfacade
