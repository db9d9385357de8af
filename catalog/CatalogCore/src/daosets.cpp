// The sources and bindings of the table server's record sets.
#include "daosets.h"

namespace catalogcore {

// Only a reference to the layout is kept, so the layout must outlive the set; those below have
// static storage. The members are sized here, before any address is handed out.
CDaoBoundSet::CDaoBoundSet(CDaoDatabase* database, const SetDesc& layout)
    : CDaoRecordset(database), desc_(layout), members_(layout.columns.size()) {
  // MFC expects this to equal the number of DFX calls made in DoFieldExchange, which makes one for
  // each column of the layout.
  m_nFields = static_cast<int>(layout.columns.size());
  // The type used when Open is called without one.
  m_nDefaultType = dbOpenDynaset;
}

using catalog::schema::Type;

// Binds column i of the layout to members_[i], using the one field of Member that suits the
// column's type. The column is passed by its bare name, without a table, so names within a layout
// must be distinct. A new schema type needs a case here and in address(); without one its column
// would be counted in m_nFields but never bound.
void CDaoBoundSet::DoFieldExchange(CDaoFieldExchange* pFX) {
  // Must come before the DFX calls: it tells the exchange that what follows are output columns,
  // not parameters.
  pFX->SetFieldType(CDaoFieldExchange::outputColumn);
  for (size_t i = 0; i < desc_.columns.size(); ++i) {
    const char* name = desc_.columns[i]->name;
    Member& m = members_[i];
    switch (desc_.columns[i]->type) {
      case Type::kCounter:
      case Type::kLong: DFX_Long(pFX, name, m.l); break;
      case Type::kShort: DFX_Short(pFX, name, m.s); break;
      case Type::kDouble: DFX_Double(pFX, name, m.d); break;
      case Type::kBool: DFX_Bool(pFX, name, m.b); break;
      case Type::kText:
      // In MFC the 255 is the buffer size set aside in advance, not a limit on the text, so it
      // serves memo columns too.
      case Type::kMemo: DFX_Text(pFX, name, m.t, 255); break;
      case Type::kDate: DFX_DateTime(pFX, name, m.dt); break;
    }
  }
}

// Must pick the same field as DoFieldExchange for each type, because a column's NULL status is
// looked up by the address that was bound. For a kShort column that is &m.s; &m.l of the same
// member would not be recognised. The column must be a valid index into the layout.
void* CDaoBoundSet::address(size_t column) {
  Member& m = members_[column];
  switch (desc_.columns[column]->type) {
    case Type::kCounter:
    case Type::kLong: return &m.l;
    case Type::kShort: return &m.s;
    case Type::kDouble: return &m.d;
    case Type::kBool: return &m.b;
    case Type::kText:
    case Type::kMemo: return &m.t;
    case Type::kDate: return &m.dt;
  }
  return nullptr;
}

namespace {
namespace s = catalog::schema;
namespace q = catalog::schema::queries;
using Columns = const s::Column* const[];

// In these arrays a column's position is its index in member() and address(), so reordering one
// silently changes what callers read. Here 3 is the kind and 5 the name. The arrays need static
// storage, as SetDesc keeps only a span over them.
constexpr Columns kArtistSet = {&s::artist::artistID,     &s::artist::contentsID,
                                &s::artist::artistKindID, &s::artkind::kind,
                                &s::artist::artistNameID, &s::artname::name,
                                &s::artname::reftitle,    &s::artname::refurl};
constexpr Columns kArtistTable = {&s::artist::artistNameID, &s::artist::artistKindID,
                                  &s::artist::contentsID};
// The ID comes first here, whereas kPkgkindTable and kUserTable have it second.
constexpr Columns kArtkindTable = {&s::artkind::artistKindID, &s::artkind::kind};
constexpr Columns kArtnameTable = {&s::artname::artistNameID, &s::artname::name,
                                   &s::artname::reftitle, &s::artname::refurl};
constexpr Columns kConditionTable = {&s::condition::contentsID, &s::condition::kind,
                                     &s::condition::condition};
// The package and content names use the query's own columns from q, since both tables call theirs
// name and binding goes by name alone. kOrderSet has just one such column and takes contents::name
// directly.
constexpr Columns kContentsSet = {
    &s::order::packageID,    &q::packageName,         &s::order::order,
    &s::order::contentsID,   &q::contentsName,        &s::format::format,
    &s::contents::lengthSec, &s::contents::memo,      &s::contents::locprefix,
    &s::contents::location,  &s::contents::mediumKey, &s::contents::reftitle,
    &s::contents::refurl};
constexpr Columns kContentsTable = {&s::contents::contentsID,
                                    &s::contents::creationDate,
                                    &s::contents::formatID,
                                    &s::contents::lengthFmt,
                                    &s::contents::lengthSec,
                                    &s::contents::memo,
                                    &s::contents::modificationDate,
                                    &s::contents::name,
                                    &s::contents::locprefix,
                                    &s::contents::location,
                                    &s::contents::mediumKey,
                                    &s::contents::reftitle,
                                    &s::contents::refurl};
// Carries the format's text and resolution where kContthumbTable has the format ID, so from index
// 1 on the two layouts do not line up.
constexpr Columns kContthumbSet = {&s::contthumb::contentsID, &s::format::format,
                                   &s::format::resolution,    &s::contthumb::filename,
                                   &s::contthumb::derived,    &s::contthumb::replicated};
constexpr Columns kContthumbTable = {&s::contthumb::contentsID, &s::contthumb::formatID,
                                     &s::contthumb::filename, &s::contthumb::derived,
                                     &s::contthumb::replicated};
// DatabaseObject::GetDbInfo reads member(0).t as the name and member(1).l as the version, so this
// order and the version's integer type must hold.
constexpr Columns kDbnameTable = {&s::dbname::name, &s::dbname::version};
constexpr Columns kFormatTable = {&s::format::formatID, &s::format::format, &s::format::resolution};
// A history row identifies a package and a position, not a content, so the contents ID is the one
// from the order table. The user appears by name here and by ID in kHistoryTable.
constexpr Columns kHistorySet = {&s::order::contentsID,  &q::contentsName,
                                 &s::history::historyID, &s::history::lengthSec,
                                 &s::history::order,     &s::history::packageID,
                                 &q::packageName,        &s::history::playDate,
                                 &s::history::startSec,  &q::userName};
constexpr Columns kHistoryTable = {
    &s::history::order,     &s::history::historyID, &s::history::lengthFmt,
    &s::history::lengthSec, &s::history::packageID, &s::history::playDate,
    &s::history::startFmt,  &s::history::startSec,  &s::history::userID};
// Length and start are those of the order row, not of the content: a position carries its own
// values.
constexpr Columns kOrderSet = {&s::order::contentsID, &s::format::format, &s::order::lengthSec,
                               &s::contents::name,    &s::order::order,   &s::order::packageID,
                               &s::order::startSec};
constexpr Columns kOrderTable = {&s::order::contentsID, &s::order::lengthFmt, &s::order::lengthSec,
                                 &s::order::order,      &s::order::packageID, &s::order::startFmt,
                                 &s::order::startSec};
constexpr Columns kPackageSet = {
    &s::pkgkind::kind, &s::package::modificationDate, &s::package::lengthSec, &s::package::memo,
    &s::package::name, &s::package::packageID,        &s::package::reftitle,  &s::package::refurl};
constexpr Columns kPackageTable = {&s::package::code,
                                   &s::package::creationDate,
                                   &s::package::creator,
                                   &s::package::lengthFmt,
                                   &s::package::lengthSec,
                                   &s::package::memo,
                                   &s::package::modificationDate,
                                   &s::package::name,
                                   &s::package::packageID,
                                   &s::package::packageKindID,
                                   &s::package::reftitle,
                                   &s::package::refurl};
constexpr Columns kPkgkindTable = {&s::pkgkind::kind, &s::pkgkind::packageKindID};
// Same shape as kContthumbSet, with the package ID at index 0 in place of the contents ID.
constexpr Columns kPkgthumbSet = {&s::pkgthumb::packageID, &s::format::format,
                                  &s::format::resolution,  &s::pkgthumb::filename,
                                  &s::pkgthumb::derived,   &s::pkgthumb::replicated};
constexpr Columns kPkgthumbTable = {&s::pkgthumb::packageID, &s::pkgthumb::formatID,
                                    &s::pkgthumb::filename, &s::pkgthumb::derived,
                                    &s::pkgthumb::replicated};
// The plain SQLite query in core_bench.cpp selects these same seven columns in this order. A
// column added here should be added there too, or the ratio compares unequal work.
constexpr Columns kPlaycountSet = {
    &s::order::contentsID,    &q::contentsName, &s::playcount::count, &s::playcount::order,
    &s::playcount::packageID, &q::packageName,  &q::userName};
constexpr Columns kPlaycountTable = {&s::playcount::count, &s::playcount::order,
                                     &s::playcount::packageID, &s::playcount::userID};
// The file name is at 3 and the resolution at 4; the thumbnail sets have the resolution at 2, so
// indexes cannot be carried over from them.
constexpr Columns kSamplingSet = {&s::sampling::contentsID, &s::format::format,
                                  &s::sampling::lengthSec,  &s::sampling::filename,
                                  &s::format::resolution,   &s::sampling::startSec};
constexpr Columns kSamplingTable = {&s::sampling::contentsID, &s::sampling::formatID,
                                    &s::sampling::lengthFmt,  &s::sampling::lengthSec,
                                    &s::sampling::startFmt,   &s::sampling::startSec,
                                    &s::sampling::filename};
constexpr Columns kUserTable = {&s::user::name, &s::user::userID};
}  // namespace

// Layouts of sets take the name of a stored query, layouts of tables a table's name; GetDefaultSQL
// returns it as the source. In each line q::kArtistSet and the like is the query, while the
// unqualified name is the column array above. The extern declarations in daosets.h give these
// constants external linkage, so a new layout has to be declared there as well.
const SetDesc kArtistSetLayout{q::kArtistSet.name, kArtistSet};
const SetDesc kArtistTableLayout{s::artist::kTable.name, kArtistTable};
const SetDesc kArtkindTableLayout{s::artkind::kTable.name, kArtkindTable};
const SetDesc kArtnameTableLayout{s::artname::kTable.name, kArtnameTable};
const SetDesc kConditionTableLayout{s::condition::kTable.name, kConditionTable};
const SetDesc kContentsSetLayout{q::kContentsSet.name, kContentsSet};
const SetDesc kContentsTableLayout{s::contents::kTable.name, kContentsTable};
const SetDesc kContthumbSetLayout{q::kContthumbSet.name, kContthumbSet};
const SetDesc kContthumbTableLayout{s::contthumb::kTable.name, kContthumbTable};
// Declared in daosets.h on a line of its own, outside CATALOGCORE_DAO_CLASSES, so code generated
// from that list does not cover it.
const SetDesc kDbnameTableLayout{s::dbname::kTable.name, kDbnameTable};
const SetDesc kFormatTableLayout{s::format::kTable.name, kFormatTable};
const SetDesc kHistorySetLayout{q::kHistorySet.name, kHistorySet};
const SetDesc kHistoryTableLayout{s::history::kTable.name, kHistoryTable};
const SetDesc kOrderSetLayout{q::kOrderSet.name, kOrderSet};
const SetDesc kOrderTableLayout{s::order::kTable.name, kOrderTable};
const SetDesc kPackageSetLayout{q::kPackageSet.name, kPackageSet};
const SetDesc kPackageTableLayout{s::package::kTable.name, kPackageTable};
const SetDesc kPkgkindTableLayout{s::pkgkind::kTable.name, kPkgkindTable};
const SetDesc kPkgthumbSetLayout{q::kPkgthumbSet.name, kPkgthumbSet};
const SetDesc kPkgthumbTableLayout{s::pkgthumb::kTable.name, kPkgthumbTable};
const SetDesc kPlaycountSetLayout{q::kPlaycountSet.name, kPlaycountSet};
const SetDesc kPlaycountTableLayout{s::playcount::kTable.name, kPlaycountTable};
const SetDesc kSamplingSetLayout{q::kSamplingSet.name, kSamplingSet};
const SetDesc kSamplingTableLayout{s::sampling::kTable.name, kSamplingTable};
const SetDesc kUserTableLayout{s::user::kTable.name, kUserTable};

}  // namespace catalogcore
