// The catalogue's databases, written once: every table with its columns (name and type, in
// the file's order) and indexes, and the names of the stored queries. The installation
// makes the files from this (schema.cpp), and the record sets of the catalogue servers
// bind their members to these columns (rowmap.h), so a column's name and type are never
// spelled a second time.
#pragma once

#include <span>

namespace catalog::schema {

// Column kinds, as Jet declares them.
enum class Type : unsigned char {
  kCounter,  // COUNTER: a long the file assigns
  kLong,     // LONG
  kShort,    // SHORT
  kDouble,   // DOUBLE
  kBool,     // BIT (Yes/No)
  kText,     // TEXT(255)
  kMemo,     // MEMO
  kDate,     // DATETIME
};

struct Column {
  const char* name;  // bracketed: "[package ID]"
  Type type;
  bool notNull = false;
  const char* byDefault = nullptr;  // the DEFAULT value, when the column has one
};

struct Index {
  const char* name;  // bracketed; Jet index names belong to their table
  bool unique;
  const Column* columns[3];  // in key order; unused places null
};

struct Table {
  const char* name;  // bracketed: "[package]"
  std::span<const Column* const> columns;
  std::span<const Index> indexes;
};

// A stored query of the content database; its text is the installation's (schema.cpp).
struct Query {
  const char* name;  // bracketed: "[Contents query]"
};

// ---------------------------------------------------------------- the content database

// Packages: a disc, a playlist, a registered model.
namespace package {
inline constexpr Column code{"[code]", Type::kText};
inline constexpr Column creationDate{"[creation date&time]", Type::kDate};
inline constexpr Column creator{"[creator]", Type::kText};
inline constexpr Column lengthFmt{"[length (fmt-unit)]", Type::kLong};
inline constexpr Column lengthSec{"[length (sec)]", Type::kDouble};
inline constexpr Column memo{"[memo]", Type::kMemo};
inline constexpr Column modificationDate{"[modification date&time]", Type::kDate};
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column packageID{"[package ID]", Type::kCounter};
inline constexpr Column packageKindID{"[package kind ID]", Type::kLong};
inline constexpr Column reftitle{"[reftitle]", Type::kText};
inline constexpr Column refurl{"[refurl]", Type::kText};
inline constexpr const Column* kColumns[] = {
    &code, &creationDate, &creator,       &lengthFmt, &lengthSec, &memo, &modificationDate,
    &name, &packageID,    &packageKindID, &reftitle,  &refurl};
inline constexpr Index kIndexes[] = {{"[package ID]", true, {&packageID}},
                                     {"[name]", false, {&name}}};
inline constexpr Table kTable{"[package]", kColumns, kIndexes};
}  // namespace package

namespace pkgkind {
inline constexpr Column kind{"[kind]", Type::kText};
inline constexpr Column packageKindID{"[package kind ID]", Type::kCounter};
inline constexpr const Column* kColumns[] = {&kind, &packageKindID};
inline constexpr Index kIndexes[] = {{"[kind]", false, {&kind}}};
inline constexpr Table kTable{"[pkgkind]", kColumns, kIndexes};
}  // namespace pkgkind

// A package's positions; a package's positions are unique at every moment.
namespace order {
inline constexpr Column contentsID{"[contents ID]", Type::kLong};
inline constexpr Column lengthFmt{"[length (fmt-unit)]", Type::kLong};
inline constexpr Column lengthSec{"[length (sec)]", Type::kDouble};
inline constexpr Column order{"[order]", Type::kShort, true};
inline constexpr Column packageID{"[package ID]", Type::kLong, true};
inline constexpr Column startFmt{"[start (fmt-unit)]", Type::kLong};
inline constexpr Column startSec{"[start (sec)]", Type::kDouble};
inline constexpr const Column* kColumns[] = {&contentsID, &lengthFmt, &lengthSec, &order,
                                             &packageID,  &startFmt,  &startSec};
inline constexpr Index kIndexes[] = {{"[PrimaryKey]", true, {&packageID, &order}},
                                     {"[contents ID]", false, {&contentsID}}};
inline constexpr Table kTable{"[order]", kColumns, kIndexes};
}  // namespace order

namespace contents {
inline constexpr Column contentsID{"[contents ID]", Type::kCounter};
inline constexpr Column creationDate{"[creation date&time]", Type::kDate};
inline constexpr Column formatID{"[format ID]", Type::kLong};
inline constexpr Column lengthFmt{"[length (fmt-unit)]", Type::kLong};
inline constexpr Column lengthSec{"[length (sec)]", Type::kDouble};
inline constexpr Column locprefix{"[locprefix]", Type::kShort};
inline constexpr Column location{"[location]", Type::kText};
inline constexpr Column mediumKey{"[medium key]", Type::kText};
inline constexpr Column memo{"[memo]", Type::kMemo};
// The file's own spelling.
inline constexpr Column modificationDate{"[modification data&time]", Type::kDate};
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column reftitle{"[reftitle]", Type::kText};
inline constexpr Column refurl{"[refurl]", Type::kText};
inline constexpr const Column* kColumns[] = {
    &contentsID, &creationDate, &formatID,         &lengthFmt, &lengthSec, &locprefix, &location,
    &mediumKey,  &memo,         &modificationDate, &name,      &reftitle,  &refurl};
inline constexpr Index kIndexes[] = {{"[medium key]", false, {&mediumKey}},
                                     {"[name]", false, {&name}}};
inline constexpr Table kTable{"[contents]", kColumns, kIndexes};
}  // namespace contents

namespace format {
inline constexpr Column formatID{"[format ID]", Type::kCounter};
inline constexpr Column format{"[format]", Type::kText};
inline constexpr Column resolution{"[resolution]", Type::kText};
inline constexpr const Column* kColumns[] = {&formatID, &format, &resolution};
inline constexpr Table kTable{"[format]", kColumns, {}};
}  // namespace format

namespace artist {
inline constexpr Column artistID{"[artist ID]", Type::kCounter};
inline constexpr Column artistKindID{"[artist kind ID]", Type::kLong};
inline constexpr Column artistNameID{"[artist name ID]", Type::kLong};
inline constexpr Column contentsID{"[contents ID]", Type::kLong};
inline constexpr const Column* kColumns[] = {&artistID, &artistKindID, &artistNameID, &contentsID};
inline constexpr Index kIndexes[] = {{"[contents ID]", false, {&contentsID}}};
inline constexpr Table kTable{"[artist]", kColumns, kIndexes};
}  // namespace artist

namespace artkind {
inline constexpr Column artistKindID{"[artist kind ID]", Type::kCounter};
inline constexpr Column kind{"[kind]", Type::kText};
inline constexpr const Column* kColumns[] = {&artistKindID, &kind};
inline constexpr Index kIndexes[] = {{"[kind]", true, {&kind}}};
inline constexpr Table kTable{"[artkind]", kColumns, kIndexes};
}  // namespace artkind

namespace artname {
inline constexpr Column artistNameID{"[artist name ID]", Type::kCounter};
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column reftitle{"[reftitle]", Type::kText};
inline constexpr Column refurl{"[refurl]", Type::kText};
inline constexpr const Column* kColumns[] = {&artistNameID, &name, &reftitle, &refurl};
inline constexpr Index kIndexes[] = {{"[name]", true, {&name}}};
inline constexpr Table kTable{"[artname]", kColumns, kIndexes};
}  // namespace artname

namespace condition {
inline constexpr Column condition{"[condition]", Type::kLong};
inline constexpr Column contentsID{"[contents ID]", Type::kLong};
inline constexpr Column kind{"[kind]", Type::kLong};
inline constexpr const Column* kColumns[] = {&condition, &contentsID, &kind};
inline constexpr Index kIndexes[] = {{"[contents ID]", false, {&contentsID}}};
inline constexpr Table kTable{"[condition]", kColumns, kIndexes};
}  // namespace condition

// Thumbnails of contents and of packages: the owner, the picture's format, whether it is
// a reduced copy ([derived]) and whether its file is the catalogue's own ([replicated]).
namespace contthumb {
inline constexpr Column contentsID{"[contents ID]", Type::kLong};
inline constexpr Column formatID{"[format ID]", Type::kLong};
inline constexpr Column derived{"[derived]", Type::kBool};
inline constexpr Column filename{"[filename]", Type::kText};
inline constexpr Column replicated{"[replicated]", Type::kBool};
inline constexpr const Column* kColumns[] = {&contentsID, &formatID, &derived, &filename,
                                             &replicated};
inline constexpr Index kIndexes[] = {{"[contents ID]", false, {&contentsID}}};
inline constexpr Table kTable{"[contthumb]", kColumns, kIndexes};
}  // namespace contthumb

namespace pkgthumb {
inline constexpr Column packageID{"[package ID]", Type::kLong};
inline constexpr Column formatID{"[format ID]", Type::kLong};
inline constexpr Column derived{"[derived]", Type::kBool};
inline constexpr Column filename{"[filename]", Type::kText};
inline constexpr Column replicated{"[replicated]", Type::kBool};
inline constexpr const Column* kColumns[] = {&packageID, &formatID, &derived, &filename,
                                             &replicated};
inline constexpr Index kIndexes[] = {{"[package ID]", false, {&packageID}}};
inline constexpr Table kTable{"[pkgthumb]", kColumns, kIndexes};
}  // namespace pkgthumb

namespace pkgurl {
inline constexpr Column packageID{"[package ID]", Type::kLong};
inline constexpr Column order{"[order]", Type::kLong};
inline constexpr Column title{"[title]", Type::kText};
inline constexpr Column url{"[url]", Type::kText};
inline constexpr const Column* kColumns[] = {&packageID, &order, &title, &url};
inline constexpr Index kIndexes[] = {{"[package ID]", false, {&packageID, &order}}};
inline constexpr Table kTable{"[pkgurl]", kColumns, kIndexes};
}  // namespace pkgurl

namespace playcount {
inline constexpr Column playcountID{"[playcount ID]", Type::kCounter};
inline constexpr Column count{"[count]", Type::kLong};
inline constexpr Column order{"[order]", Type::kShort};
inline constexpr Column packageID{"[package ID]", Type::kLong};
inline constexpr Column userID{"[user ID]", Type::kLong};
inline constexpr const Column* kColumns[] = {&playcountID, &count, &order, &packageID, &userID};
inline constexpr Index kIndexes[] = {{"[position]", false, {&packageID, &order}}};
inline constexpr Table kTable{"[playcount]", kColumns, kIndexes};
}  // namespace playcount

namespace reforder {
inline constexpr Column order{"[order]", Type::kShort};
inline constexpr Column packageID{"[package ID]", Type::kLong};
inline constexpr Column referenceOrder{"[reference order]", Type::kCounter};
inline constexpr const Column* kColumns[] = {&order, &packageID, &referenceOrder};
inline constexpr Index kIndexes[] = {{"[position]", false, {&packageID, &order}}};
inline constexpr Table kTable{"[reforder]", kColumns, kIndexes};
}  // namespace reforder

namespace history {
inline constexpr Column historyID{"[history ID]", Type::kCounter};
inline constexpr Column lengthFmt{"[length (fmt-unit)]", Type::kLong};
inline constexpr Column lengthSec{"[length (sec)]", Type::kDouble};
inline constexpr Column order{"[order]", Type::kShort};
inline constexpr Column packageID{"[package ID]", Type::kLong};
inline constexpr Column playDate{"[play date&time]", Type::kDate};
inline constexpr Column startFmt{"[start (fmt-unit)]", Type::kLong};
inline constexpr Column startSec{"[start (sec)]", Type::kDouble};
inline constexpr Column userID{"[user ID]", Type::kLong};
inline constexpr const Column* kColumns[] = {&historyID, &lengthFmt, &lengthSec, &order, &packageID,
                                             &playDate,  &startFmt,  &startSec,  &userID};
inline constexpr Index kIndexes[] = {{"[position]", false, {&packageID, &order}}};
inline constexpr Table kTable{"[history]", kColumns, kIndexes};
}  // namespace history

namespace sampling {
inline constexpr Column contentsID{"[contents ID]", Type::kLong};
inline constexpr Column formatID{"[format ID]", Type::kLong};
inline constexpr Column lengthFmt{"[length (fmt-unit)]", Type::kLong};
inline constexpr Column lengthSec{"[length (sec)]", Type::kDouble};
inline constexpr Column filename{"[filename]", Type::kText};
inline constexpr Column startFmt{"[start (fmt-unit)]", Type::kLong};
inline constexpr Column startSec{"[start (sec)]", Type::kDouble};
inline constexpr const Column* kColumns[] = {&contentsID, &formatID, &lengthFmt, &lengthSec,
                                             &filename,   &startFmt, &startSec};
inline constexpr Index kIndexes[] = {{"[contents ID]", false, {&contentsID}}};
inline constexpr Table kTable{"[sampling]", kColumns, kIndexes};
}  // namespace sampling

namespace user {
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column userID{"[user ID]", Type::kCounter};
inline constexpr const Column* kColumns[] = {&name, &userID};
inline constexpr Table kTable{"[user]", kColumns, {}};
}  // namespace user

// The file's identification: exactly one row.
namespace dbname {
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column version{"[version]", Type::kLong};
inline constexpr const Column* kColumns[] = {&name, &version};
inline constexpr Table kTable{"[dbname]", kColumns, {}};
}  // namespace dbname

inline constexpr const Table* kContentTables[] = {
    &package::kTable,  &pkgkind::kTable, &order::kTable,     &contents::kTable,  &format::kTable,
    &artist::kTable,   &artkind::kTable, &artname::kTable,   &condition::kTable, &contthumb::kTable,
    &pkgthumb::kTable, &pkgurl::kTable,  &playcount::kTable, &reforder::kTable,  &history::kTable,
    &sampling::kTable, &user::kTable,    &dbname::kTable};

// The stored queries, with the columns of their own that no table has.
namespace queries {
inline constexpr Query kArtist{"[Artist query]"};
inline constexpr Query kContents{"[Contents query]"};
// Of [Contents query]: the content's lengths and the position's lengths.
inline constexpr Column lengthRFmt{"[LengthRFmt]", Type::kLong};
inline constexpr Column lengthRSec{"[LengthRSec]", Type::kDouble};
inline constexpr Column lengthPFmt{"[LengthPFmt]", Type::kLong};
inline constexpr Column lengthPSec{"[LengthPSec]", Type::kDouble};
inline constexpr Query kContthumb{"[Contthumb query]"};
inline constexpr Query kPkgthumb{"[Pkgthumb query]"};
inline constexpr Query kPackage{"[Package query]"};
inline constexpr Query kHistory{"[History query]"};
inline constexpr Query kSCHistory{"[SCHistory query]"};
inline constexpr Query kSCOrder{"[SCOrder query]"};
inline constexpr Query kSCPackage{"[SCPackage query]"};
inline constexpr Query kBelongPkgID{"[BelongPkgID query]"};
inline constexpr Query kPackage2{"[Package2 query]"};
inline constexpr Query kFavoritePkg{"[FavoritePkg query]"};
inline constexpr Query kFavariteCont{"[FavariteCont query]"};
// The table server's: same-named columns of two tables come out qualified.
inline constexpr Query kArtistSet{"[ArtistSet query]"};
inline constexpr Query kContentsSet{"[ContentsSet query]"};
inline constexpr Query kContthumbSet{"[ContthumbSet query]"};
inline constexpr Query kHistorySet{"[HistorySet query]"};
inline constexpr Query kOrderSet{"[OrderSet query]"};
inline constexpr Query kPackageSet{"[PackageSet query]"};
inline constexpr Query kPkgthumbSet{"[PkgthumbSet query]"};
inline constexpr Query kPlaycountSet{"[PlaycountSet query]"};
inline constexpr Query kSamplingSet{"[SamplingSet query]"};
inline constexpr Column packageName{"[package].[name]", Type::kText};
inline constexpr Column contentsName{"[contents].[name]", Type::kText};
inline constexpr Column userName{"[user].[name]", Type::kText};
}  // namespace queries

// ---------------------------------------------------------------- the peripheral database

// A unit is one (type, subtype); a location one position of a unit. Both keys are
// unique, so a second row for a unit or a position is refused with the duplicate-key
// code instead of hiding behind the first.
namespace unit {
inline constexpr Column type{"[type]", Type::kShort, true};
inline constexpr Column subtype{"[subtype]", Type::kText, true};
inline constexpr Column name{"[name]", Type::kText};
inline constexpr Column maxMedia{"[max media]", Type::kLong, false, "0"};
inline constexpr const Column* kColumns[] = {&type, &subtype, &name, &maxMedia};
inline constexpr Index kIndexes[] = {{"[PrimaryKey]", true, {&type, &subtype}}};
inline constexpr Table kTable{"[unit]", kColumns, kIndexes};
}  // namespace unit

namespace physloc {
inline constexpr Column type{"[type]", Type::kShort, true};
inline constexpr Column subtype{"[subtype]", Type::kText, true};
inline constexpr Column mediumNumber{"[medium #]", Type::kLong, true};
inline constexpr Column mediumKey{"[medium key]", Type::kText};
inline constexpr const Column* kColumns[] = {&type, &subtype, &mediumNumber, &mediumKey};
inline constexpr Index kIndexes[] = {{"[PrimaryKey]", true, {&type, &subtype, &mediumNumber}},
                                     {"[medium key]", false, {&mediumKey}}};
inline constexpr Table kTable{"[physloc]", kColumns, kIndexes};
}  // namespace physloc

inline constexpr const Table* kStockTables[] = {&unit::kTable, &physloc::kTable};

}  // namespace catalog::schema
