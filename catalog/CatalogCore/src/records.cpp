// The twenty-four records and the copy of a current row into one.
#include "records.h"

#include <cstring>

#include <catalog/avdbcore.h>
#include <platform/com/taskmem.h>

namespace catalogcore {

namespace {

// Typed access to a field by its byte offset. T must be the field's declared type in the record,
// since nothing checks it here: the kind in the FieldDesc is what keeps offset and type together.
template <typename T>
T& At(void* record, size_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

// Short names that keep the tables below readable. The kind chosen for a field must match both its
// C type in the record and the member of the bound column that MakeRecord reads.
constexpr FieldKind kL = FieldKind::kLong, kS = FieldKind::kShort, kD = FieldKind::kDouble,
                    kB = FieldKind::kBool, kT = FieldKind::kText, kDT = FieldKind::kDate;

// A field filled from a column, with or without a NULL rule.
#define COL(R, field, kind, column) \
  FieldDesc { kind, offsetof(R, field), column, false, kind == kT, 0 }
// With the rule set, a NULL column overrides the copied value: a double such as lengthSec reads
// -1.0, a LONG such as contentsID reads -1 and a text is NULL. With COL the copied member stands
// even when the column is NULL.
#define RULE(R, field, kind, column) \
  FieldDesc { kind, offsetof(R, field), column, true, kind == kT, 0 }
// A field set to a fixed value; a fixed text is NULL and given back by FreeRecord when
// `freed` (a client may fill it).
#define FIXED(R, field, kind, value, freed) \
  FieldDesc { kind, offsetof(R, field), -1, false, freed, value }

using ArtistSet = AVDBRecordOfArtistSet;
// The last argument of each entry is the index passed to rs.member(), not the position in the
// record. Here the two happen to agree, 0 to 7; in many of the later tables they do not.
constexpr FieldDesc kArtistSetFields[] = {
    COL(ArtistSet, artistID, kL, 0),     COL(ArtistSet, contentsID, kL, 1),
    COL(ArtistSet, artistKindID, kL, 2), COL(ArtistSet, kind, kT, 3),
    COL(ArtistSet, artistNameID, kL, 4), COL(ArtistSet, name, kT, 5),
    RULE(ArtistSet, reftitle, kT, 6),    RULE(ArtistSet, refurl, kT, 7)};
using ArtistTable = AVDBRecordOfArtistTable;
// The record starts with contentsID while the bound set has it at column 2, so the entries run 2,
// 1, 0. Entries are kept in record order and the column number does the mapping.
constexpr FieldDesc kArtistTableFields[] = {COL(ArtistTable, contentsID, kL, 2),
                                            COL(ArtistTable, artistKindID, kL, 1),
                                            COL(ArtistTable, artistNameID, kL, 0)};
using ArtkindTable = AVDBRecordOfArtkindTable;
constexpr FieldDesc kArtkindTableFields[] = {COL(ArtkindTable, artistKindID, kL, 0),
                                             COL(ArtkindTable, kind, kT, 1)};
using ArtnameTable = AVDBRecordOfArtnameTable;
constexpr FieldDesc kArtnameTableFields[] = {
    COL(ArtnameTable, artistNameID, kL, 0), COL(ArtnameTable, name, kT, 1),
    RULE(ArtnameTable, reftitle, kT, 2), RULE(ArtnameTable, refurl, kT, 3)};
using ConditionTable = AVDBRecordOfConditionTable;
constexpr FieldDesc kConditionTableFields[] = {COL(ConditionTable, contentsID, kL, 0),
                                               COL(ConditionTable, kind, kL, 1),
                                               COL(ConditionTable, condition, kL, 2)};
using ContentsSet = AVDBRecordOfContentsSet;
// Columns 8 and 10 are not read. In their place locprefix is 0 and mediumKey a NULL text, while
// unitType and mediumNumber are -1. Of the two fixed texts only unitSubtype is marked as freed, so
// a text put into mediumKey is left alone by FreeRecordBlock.
constexpr FieldDesc kContentsSetFields[] = {COL(ContentsSet, packageID, kL, 0),
                                            COL(ContentsSet, packageName, kT, 1),
                                            COL(ContentsSet, order, kS, 2),
                                            RULE(ContentsSet, contentsID, kL, 3),
                                            RULE(ContentsSet, contentsName, kT, 4),
                                            COL(ContentsSet, format, kT, 5),
                                            RULE(ContentsSet, lengthSec, kD, 6),
                                            RULE(ContentsSet, memo, kT, 7),
                                            FIXED(ContentsSet, locprefix, kS, 0, false),
                                            COL(ContentsSet, location, kT, 9),
                                            FIXED(ContentsSet, mediumKey, kT, 0, false),
                                            FIXED(ContentsSet, unitType, kS, -1, false),
                                            FIXED(ContentsSet, unitSubtype, kT, 0, true),
                                            FIXED(ContentsSet, mediumNumber, kL, -1, false),
                                            RULE(ContentsSet, reftitle, kT, 11),
                                            RULE(ContentsSet, refurl, kT, 12)};
using ContentsTable = AVDBRecordOfContentsTable;
// Unlike the ContentsSet record, this one takes locprefix and mediumKey from real columns, 8 and
// 10. Only memo, reftitle and refurl have a NULL rule; the other fields keep what the bound member
// holds.
constexpr FieldDesc kContentsTableFields[] = {COL(ContentsTable, contentsID, kL, 0),
                                              COL(ContentsTable, name, kT, 7),
                                              COL(ContentsTable, locprefix, kS, 8),
                                              COL(ContentsTable, location, kT, 9),
                                              COL(ContentsTable, mediumKey, kT, 10),
                                              COL(ContentsTable, formatID, kL, 2),
                                              COL(ContentsTable, lengthSec, kD, 4),
                                              COL(ContentsTable, lengthFmtUnit, kL, 3),
                                              COL(ContentsTable, creationDateTime, kDT, 1),
                                              COL(ContentsTable, modificationDateTime, kDT, 6),
                                              RULE(ContentsTable, memo, kT, 5),
                                              RULE(ContentsTable, reftitle, kT, 11),
                                              RULE(ContentsTable, refurl, kT, 12)};
using ContthumbSet = AVDBRecordOfContthumbSet;
// The set gives the format and resolution as texts, whereas the table record below gives a
// formatID. The two bools carry no rule, because MakeRecord has no NULL value for that kind.
constexpr FieldDesc kContthumbSetFields[] = {
    COL(ContthumbSet, contentsID, kL, 0),  COL(ContthumbSet, format, kT, 1),
    RULE(ContthumbSet, resolution, kT, 2), COL(ContthumbSet, filename, kT, 3),
    COL(ContthumbSet, derived, kB, 4),     COL(ContthumbSet, replicated, kB, 5)};
using ContthumbTable = AVDBRecordOfContthumbTable;
constexpr FieldDesc kContthumbTableFields[] = {
    COL(ContthumbTable, contentsID, kL, 0), COL(ContthumbTable, formatID, kL, 1),
    COL(ContthumbTable, filename, kT, 2), COL(ContthumbTable, derived, kB, 3),
    COL(ContthumbTable, replicated, kB, 4)};
using FormatTable = AVDBRecordOfFormatTable;
constexpr FieldDesc kFormatTableFields[] = {COL(FormatTable, formatID, kL, 0),
                                            COL(FormatTable, format, kT, 1),
                                            RULE(FormatTable, resolution, kT, 2)};
using HistorySet = AVDBRecordOfHistorySet;
constexpr FieldDesc kHistorySetFields[] = {
    COL(HistorySet, historyID, kL, 2),   COL(HistorySet, packageID, kL, 5),
    COL(HistorySet, packageName, kT, 6), COL(HistorySet, order, kS, 4),
    COL(HistorySet, contentsID, kL, 0),  COL(HistorySet, contentsName, kT, 1),
    RULE(HistorySet, userName, kT, 9),   COL(HistorySet, playDateTime, kDT, 7),
    RULE(HistorySet, startSec, kD, 8),   RULE(HistorySet, lengthSec, kD, 3)};
using HistoryTable = AVDBRecordOfHistoryTable;
// Each of the two times has a value and a unit, and each half has its own rule: a row with a NULL
// startSec and a NULL startFmtUnit reads -1.0 and -1.
constexpr FieldDesc kHistoryTableFields[] = {
    COL(HistoryTable, historyID, kL, 1),     COL(HistoryTable, packageID, kL, 4),
    COL(HistoryTable, order, kS, 0),         COL(HistoryTable, userID, kL, 8),
    COL(HistoryTable, playDateTime, kDT, 5), RULE(HistoryTable, startSec, kD, 7),
    RULE(HistoryTable, startFmtUnit, kL, 6), RULE(HistoryTable, lengthSec, kD, 3),
    RULE(HistoryTable, lengthFmtUnit, kL, 2)};
using OrderSet = AVDBRecordOfOrderSet;
// A NULL contentsID reads -1 here, so a client can tell an entry without contents from one with an
// ID. The name has no rule and is a copied text in either case.
constexpr FieldDesc kOrderSetFields[] = {
    COL(OrderSet, packageID, kL, 5),   COL(OrderSet, order, kS, 4),
    RULE(OrderSet, contentsID, kL, 0), COL(OrderSet, name, kT, 3),
    COL(OrderSet, format, kT, 1),      RULE(OrderSet, startSec, kD, 6),
    RULE(OrderSet, lengthSec, kD, 2)};
using OrderTable = AVDBRecordOfOrderTable;
constexpr FieldDesc kOrderTableFields[] = {
    COL(OrderTable, packageID, kL, 4),     COL(OrderTable, order, kS, 3),
    RULE(OrderTable, contentsID, kL, 0),   RULE(OrderTable, startSec, kD, 6),
    RULE(OrderTable, startFmtUnit, kL, 5), RULE(OrderTable, lengthSec, kD, 2),
    RULE(OrderTable, lengthFmtUnit, kL, 1)};
using PackageSet = AVDBRecordOfPackageSet;
constexpr FieldDesc kPackageSetFields[] = {
    COL(PackageSet, packageID, kL, 5), COL(PackageSet, name, kT, 4),
    COL(PackageSet, kind, kT, 0),      RULE(PackageSet, lengthSec, kD, 2),
    RULE(PackageSet, memo, kT, 3),     COL(PackageSet, modificationDateTime, kDT, 1),
    RULE(PackageSet, reftitle, kT, 6), RULE(PackageSet, refurl, kT, 7)};
using PackageTable = AVDBRecordOfPackageTable;
// Every column from 0 to 11 is used once, in an order unlike the record's. The three fixed fields
// have no column: unitType and mediumNumber are -1, and unitSubtype starts as NULL but is freed
// with the record if a client has filled it.
constexpr FieldDesc kPackageTableFields[] = {COL(PackageTable, packageID, kL, 8),
                                             COL(PackageTable, name, kT, 7),
                                             COL(PackageTable, packageKindID, kL, 9),
                                             RULE(PackageTable, lengthSec, kD, 4),
                                             RULE(PackageTable, lengthFmtUnit, kL, 3),
                                             RULE(PackageTable, code, kT, 0),
                                             RULE(PackageTable, creator, kT, 2),
                                             COL(PackageTable, creationDateTime, kDT, 1),
                                             COL(PackageTable, modificationDateTime, kDT, 6),
                                             COL(PackageTable, memo, kT, 5),
                                             FIXED(PackageTable, unitType, kS, -1, false),
                                             FIXED(PackageTable, unitSubtype, kT, 0, true),
                                             FIXED(PackageTable, mediumNumber, kL, -1, false),
                                             RULE(PackageTable, reftitle, kT, 10),
                                             RULE(PackageTable, refurl, kT, 11)};
using PkgkindTable = AVDBRecordOfPkgkindTable;
constexpr FieldDesc kPkgkindTableFields[] = {COL(PkgkindTable, packageKindID, kL, 1),
                                             COL(PkgkindTable, kind, kT, 0)};
using PkgthumbSet = AVDBRecordOfPkgthumbSet;
constexpr FieldDesc kPkgthumbSetFields[] = {
    COL(PkgthumbSet, packageID, kL, 0),   COL(PkgthumbSet, format, kT, 1),
    RULE(PkgthumbSet, resolution, kT, 2), COL(PkgthumbSet, filename, kT, 3),
    COL(PkgthumbSet, derived, kB, 4),     COL(PkgthumbSet, replicated, kB, 5)};
using PkgthumbTable = AVDBRecordOfPkgthumbTable;
constexpr FieldDesc kPkgthumbTableFields[] = {
    COL(PkgthumbTable, packageID, kL, 0), COL(PkgthumbTable, formatID, kL, 1),
    COL(PkgthumbTable, filename, kT, 2), COL(PkgthumbTable, derived, kB, 3),
    COL(PkgthumbTable, replicated, kB, 4)};
using PlaycountSet = AVDBRecordOfPlaycountSet;
// Only userName may turn into a NULL text; the counts and IDs are handed over as the bound members
// hold them.
constexpr FieldDesc kPlaycountSetFields[] = {
    COL(PlaycountSet, packageID, kL, 4),    COL(PlaycountSet, packageName, kT, 5),
    COL(PlaycountSet, order, kS, 3),        COL(PlaycountSet, contentsID, kL, 0),
    COL(PlaycountSet, contentsName, kT, 1), RULE(PlaycountSet, userName, kT, 6),
    COL(PlaycountSet, playCount, kL, 2)};
using PlaycountTable = AVDBRecordOfPlaycountTable;
constexpr FieldDesc kPlaycountTableFields[] = {
    COL(PlaycountTable, packageID, kL, 2), COL(PlaycountTable, order, kS, 1),
    COL(PlaycountTable, userID, kL, 3), COL(PlaycountTable, playCount, kL, 0)};
using SamplingSet = AVDBRecordOfSamplingSet;
constexpr FieldDesc kSamplingSetFields[] = {
    COL(SamplingSet, contentsID, kL, 0), COL(SamplingSet, filename, kT, 3),
    COL(SamplingSet, format, kT, 1),     RULE(SamplingSet, resolution, kT, 4),
    RULE(SamplingSet, startSec, kD, 5),  RULE(SamplingSet, lengthSec, kD, 2)};
using SamplingTable = AVDBRecordOfSamplingTable;
constexpr FieldDesc kSamplingTableFields[] = {
    COL(SamplingTable, contentsID, kL, 0),    COL(SamplingTable, filename, kT, 6),
    COL(SamplingTable, formatID, kL, 1),      RULE(SamplingTable, startSec, kD, 5),
    RULE(SamplingTable, startFmtUnit, kL, 4), RULE(SamplingTable, lengthSec, kD, 3),
    RULE(SamplingTable, lengthFmtUnit, kL, 2)};
using UserTable = AVDBRecordOfUserTable;
constexpr FieldDesc kUserTableFields[] = {COL(UserTable, userID, kL, 1),
                                          RULE(UserTable, name, kT, 0)};

#undef COL
#undef RULE
#undef FIXED

}  // namespace

// Joins the record size and the field table of a stem, for instance sizeof(AVDBRecordOfArtistSet)
// and kArtistSetFields. A stem added to the class list without such a table does not compile. The
// extern declarations in records.h give these constants external linkage, which a plain const at
// namespace scope would lack.
#define CATALOGCORE_DEFINE_RECORD(stem) \
  const RecordDesc k##stem##Record{sizeof(AVDBRecordOf##stem), k##stem##Fields};
CATALOGCORE_DAO_CLASSES(CATALOGCORE_DEFINE_RECORD)
#undef CATALOGCORE_DEFINE_RECORD

void FreeRecordBlock(const RecordDesc& layout, void* record) {
  // Makes freeing a NULL record harmless, which FreeRecord depends on, as it passes the client's
  // pointer on without a test of its own.
  if (!record) return;
  for (const FieldDesc& f : layout.fields) {
    // Fields that are not texts own no memory, and a fixed text not marked as freed is not the
    // record's to give back.
    if (f.kind != FieldKind::kText || !f.freed) continue;
    char*& text = At<char*>(record, f.offset);
    // Also right for a half-built record: texts not yet copied are NULL from the memset in
    // MakeRecord, and CoTaskMemFree ignores NULL. A text that a client replaces must come from the
    // same task allocator.
    CoTaskMemFree(text);
    text = nullptr;
  }
  // The block goes last because the text pointers are read out of it.
  CoTaskMemFree(record);
}

// Builds the record in passes over the same field table: texts, plain values, NULL rules, fixed
// values. The rules must follow the copies, as they overwrite them. *out is set only at the very
// end, so the caller never sees a partial record on any error return.
HRESULT MakeRecord(CDaoBoundSet& rs, const RecordDesc& layout, void** out) {
  *out = nullptr;
  // Only a current row is handed out: before the first row, past the last or on a row
  // deleted through the set the members hold a stale row.
  if (!rs.IsOpen() || rs.IsBOF() || rs.IsEOF() || rs.IsDeleted())
    return dao_scode(dao_error::kNoCurrentRecord);

  // Record and texts come from the COM task allocator, matching the CoTaskMemFree calls in
  // FreeRecordBlock.
  void* record = CoTaskMemAlloc(layout.size);
  if (!record) return E_OUTOFMEMORY;
  // The cleanup on the error paths depends on this: without it FreeRecordBlock would free garbage
  // pointers for the texts not reached yet.
  std::memset(record, 0, layout.size);  // unfilled fields are zero, texts NULL

  // Every text first (all or nothing), then the other fields.
  for (const FieldDesc& f : layout.fields) {
    // A column below 0 marks a fixed field, for which there is no member to read.
    if (f.kind != FieldKind::kText || f.column < 0) continue;
    char* copy = platform::com::task_strdup(rs.member(f.column).t);
    if (!copy) {
      // Gives back the texts copied so far together with the block. With the third text failing,
      // the first two are freed and the rest are NULL.
      FreeRecordBlock(layout, record);
      return E_OUTOFMEMORY;
    }
    At<char*>(record, f.offset) = copy;
  }
  for (const FieldDesc& f : layout.fields) {
    // Fixed fields wait for the last pass; rs.member(-1) must not be reached.
    if (f.column < 0) continue;
    const CDaoBoundSet::Member& m = rs.member(f.column);
    switch (f.kind) {
      case FieldKind::kLong: At<LONG>(record, f.offset) = m.l; break;
      case FieldKind::kShort: At<SHORT>(record, f.offset) = m.s; break;
      case FieldKind::kDouble: At<double>(record, f.offset) = m.d; break;
      case FieldKind::kBool: At<BOOL>(record, f.offset) = m.b; break;
      case FieldKind::kDate: At<COleDateTime>(record, f.offset) = m.dt; break;
      // Already copied by the pass above; assigning here would lose the copy.
      case FieldKind::kText: break;
    }
  }

  // Asking for the NULL state can throw, and the record is still owned here. Were the exception
  // left to the guard in the caller, the block and its texts would leak.
  try {
    for (const FieldDesc& f : layout.fields) {
      // The rule flag is tested first, so address() is not called with the -1 of a fixed field:
      // FIXED leaves the flag false. The NULL test takes the address of the bound member, not that
      // of the field in the new record.
      if (!f.rule || !rs.IsFieldNull(rs.address(f.column))) continue;
      switch (f.kind) {
        case FieldKind::kLong: At<LONG>(record, f.offset) = -1; break;
        case FieldKind::kShort: At<SHORT>(record, f.offset) = -1; break;
        case FieldKind::kDouble: At<double>(record, f.offset) = -1.0; break;
        case FieldKind::kText: {
          char*& text = At<char*>(record, f.offset);
          // The text was copied before the NULL state was known, so the copy has to be freed
          // before the pointer is cleared.
          CoTaskMemFree(text);
          text = nullptr;
          break;
        }
        // No table above gives these kinds a rule. One that did would keep the copied value, as
        // there is no value here that stands for NULL.
        case FieldKind::kBool:
        case FieldKind::kDate: break;
      }
    }
  } catch (const CDaoException& e) {
    FreeRecordBlock(layout, record);
    return e.m_scode;
  }

  for (const FieldDesc& f : layout.fields) {
    if (f.column >= 0) continue;
    switch (f.kind) {
      case FieldKind::kLong: At<LONG>(record, f.offset) = f.fixed; break;
      case FieldKind::kShort: At<SHORT>(record, f.offset) = static_cast<SHORT>(f.fixed); break;
      // For a text the `fixed` number is ignored and the NULL from the memset remains.
      default: break;  // texts stay NULL
    }
  }
  *out = record;
  // From here the caller owns the block and returns it through FreeRecord of an object with the
  // same layout.
  return S_OK;
}

}  // namespace catalogcore
