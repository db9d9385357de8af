// The sources and bindings of the table server's record sets.
#include "daosets.h"

namespace catalogcore {

CDaoBoundSet::CDaoBoundSet(CDaoDatabase* database, const SetSpec& layout)
    : CDaoRecordset(database), spec_(layout), members_(layout.columns.size()) {
  m_nFields = static_cast<int>(layout.columns.size());
  m_nDefaultType = dbOpenDynaset;
}

void CDaoBoundSet::DoFieldExchange(CDaoFieldExchange* pFX) {
  pFX->SetFieldType(CDaoFieldExchange::outputColumn);
  for (size_t i = 0; i < spec_.columns.size(); ++i) {
    const Column& c = spec_.columns[i];
    Member& m = members_[i];
    switch (c.kind) {
      case Bind::kLong: DFX_Long(pFX, c.name, m.l); break;
      case Bind::kShort: DFX_Short(pFX, c.name, m.s); break;
      case Bind::kDouble: DFX_Double(pFX, c.name, m.d); break;
      case Bind::kBool: DFX_Bool(pFX, c.name, m.b); break;
      case Bind::kText: DFX_Text(pFX, c.name, m.t, 255); break;
      case Bind::kDate: DFX_DateTime(pFX, c.name, m.dt); break;
    }
  }
}

void* CDaoBoundSet::address(size_t column) {
  Member& m = members_[column];
  switch (spec_.columns[column].kind) {
    case Bind::kLong: return &m.l;
    case Bind::kShort: return &m.s;
    case Bind::kDouble: return &m.d;
    case Bind::kBool: return &m.b;
    case Bind::kText: return &m.t;
    case Bind::kDate: return &m.dt;
  }
  return nullptr;
}

namespace {
constexpr Bind L = Bind::kLong, S = Bind::kShort, D = Bind::kDouble, B = Bind::kBool, T = Bind::kText,
               DT = Bind::kDate;

constexpr Column kArtistSet[] = {{"[artist ID]", L}, {"[contents ID]", L}, {"[artist kind ID]", L}, {"[kind]", T},
                                 {"[artist name ID]", L}, {"[name]", T}, {"[reftitle]", T}, {"[refurl]", T}};
constexpr Column kArtistTable[] = {{"[artist name ID]", L}, {"[artist kind ID]", L}, {"[contents ID]", L}};
constexpr Column kArtkindTable[] = {{"[artist kind ID]", L}, {"[kind]", T}};
constexpr Column kArtnameTable[] = {{"[artist name ID]", L}, {"[name]", T}, {"[reftitle]", T}, {"[refurl]", T}};
constexpr Column kConditionTable[] = {{"[contents ID]", L}, {"[kind]", L}, {"[condition]", L}};
constexpr Column kContentsSet[] = {
    {"[package ID]", L}, {"[package].[name]", T}, {"[order]", S},    {"[contents ID]", L}, {"[contents].[name]", T},
    {"[format]", T},     {"[length (sec)]", D},   {"[memo]", T},     {"[locprefix]", S},   {"[location]", T},
    {"[medium key]", T}, {"[reftitle]", T},       {"[refurl]", T}};
constexpr Column kContentsTable[] = {
    {"[contents ID]", L}, {"[creation date&time]", DT}, {"[format ID]", L}, {"[length (fmt-unit)]", L},
    {"[length (sec)]", D}, {"[memo]", T}, {"[modification data&time]", DT}, {"[name]", T}, {"[locprefix]", S},
    {"[location]", T}, {"[medium key]", T}, {"[reftitle]", T}, {"[refurl]", T}};
constexpr Column kContthumbSet[] = {{"[contents ID]", L}, {"[format]", T},  {"[resolution]", T},
                                    {"[filename]", T},    {"[derived]", B}, {"[replicated]", B}};
constexpr Column kContthumbTable[] = {
    {"[contents ID]", L}, {"[format ID]", L}, {"[filename]", T}, {"[derived]", B}, {"[replicated]", B}};
constexpr Column kDbnameTable[] = {{"[name]", T}, {"[version]", L}};
constexpr Column kFormatTable[] = {{"[format ID]", L}, {"[format]", T}, {"[resolution]", T}};
constexpr Column kHistorySet[] = {
    {"[contents ID]", L}, {"[contents].[name]", T}, {"[history ID]", L}, {"[length (sec)]", D},
    {"[order]", S},       {"[package ID]", L},      {"[package].[name]", T}, {"[play date&time]", DT},
    {"[start (sec)]", D}, {"[user].[name]", T}};
constexpr Column kHistoryTable[] = {
    {"[Order]", S},        {"[history ID]", L},       {"[length (fmt-unit)]", L},
    {"[length (sec)]", D}, {"[package ID]", L},       {"[play date&time]", DT},
    {"[start (fmt-unit)]", L}, {"[start (sec)]", D},  {"[user ID]", L}};
constexpr Column kOrderSet[] = {{"[contents ID]", L}, {"[format]", T},     {"[length (sec)]", D}, {"[name]", T},
                                {"[order]", S},       {"[package ID]", L}, {"[start (sec)]", D}};
constexpr Column kOrderTable[] = {{"[contents ID]", L}, {"[length (fmt-unit)]", L}, {"[length (sec)]", D},
                                  {"[order]", S},       {"[package ID]", L},        {"[start (fmt-unit)]", L},
                                  {"[start (sec)]", D}};
constexpr Column kPackageSet[] = {{"[kind]", T}, {"[modification date&time]", DT}, {"[length (sec)]", D},
                                  {"[memo]", T}, {"[name]", T}, {"[package ID]", L}, {"[reftitle]", T},
                                  {"[refurl]", T}};
constexpr Column kPackageTable[] = {
    {"[code]", T},  {"[creation date&time]", DT}, {"[creator]", T}, {"[length (fmt-unit)]", L},
    {"[length (sec)]", D}, {"[memo]", T}, {"[modification date&time]", DT}, {"[name]", T},
    {"[package ID]", L}, {"[package kind ID]", L}, {"[reftitle]", T}, {"[refurl]", T}};
constexpr Column kPkgkindTable[] = {{"[kind]", T}, {"[package kind ID]", L}};
constexpr Column kPkgthumbSet[] = {{"[package ID]", L}, {"[format]", T},  {"[resolution]", T},
                                   {"[filename]", T},   {"[derived]", B}, {"[replicated]", B}};
constexpr Column kPkgthumbTable[] = {
    {"[package ID]", L}, {"[format ID]", L}, {"[filename]", T}, {"[derived]", B}, {"[replicated]", B}};
constexpr Column kPlaycountSet[] = {{"[contents ID]", L}, {"[contents].[name]", T}, {"[count]", L},
                                    {"[order]", S},       {"[package ID]", L},      {"[package].[name]", T},
                                    {"[user].[name]", T}};
constexpr Column kPlaycountTable[] = {{"[count]", L}, {"[order]", S}, {"[package ID]", L}, {"[user ID]", L}};
constexpr Column kSamplingSet[] = {{"[contents ID]", L}, {"[format]", T},     {"[length (sec)]", D},
                                   {"[filename]", T},    {"[resolution]", T}, {"[start (sec)]", D}};
constexpr Column kSamplingTable[] = {{"[contents ID]", L},    {"[format ID]", L},     {"[length (fmt-unit)]", L},
                                     {"[length (sec)]", D},   {"[start (fmt-unit)]", L}, {"[start (sec)]", D},
                                     {"[filename]", T}};
constexpr Column kUserTable[] = {{"[name]", T}, {"[user ID]", L}};
}  // namespace

const SetSpec kArtistSetLayout{"[ArtistSet query]", kArtistSet};
const SetSpec kArtistTableLayout{"[artist]", kArtistTable};
const SetSpec kArtkindTableLayout{"[artkind]", kArtkindTable};
const SetSpec kArtnameTableLayout{"[artname]", kArtnameTable};
const SetSpec kConditionTableLayout{"[condition]", kConditionTable};
const SetSpec kContentsSetLayout{"[ContentsSet query]", kContentsSet};
const SetSpec kContentsTableLayout{"[contents]", kContentsTable};
const SetSpec kContthumbSetLayout{"[ContthumbSet query]", kContthumbSet};
const SetSpec kContthumbTableLayout{"[contthumb]", kContthumbTable};
const SetSpec kDbnameTableLayout{"[dbname]", kDbnameTable};
const SetSpec kFormatTableLayout{"[format]", kFormatTable};
const SetSpec kHistorySetLayout{"[HistorySet query]", kHistorySet};
const SetSpec kHistoryTableLayout{"[history]", kHistoryTable};
const SetSpec kOrderSetLayout{"[OrderSet query]", kOrderSet};
const SetSpec kOrderTableLayout{"[order]", kOrderTable};
const SetSpec kPackageSetLayout{"[PackageSet query]", kPackageSet};
const SetSpec kPackageTableLayout{"[package]", kPackageTable};
const SetSpec kPkgkindTableLayout{"[pkgkind]", kPkgkindTable};
const SetSpec kPkgthumbSetLayout{"[PkgthumbSet query]", kPkgthumbSet};
const SetSpec kPkgthumbTableLayout{"[pkgthumb]", kPkgthumbTable};
const SetSpec kPlaycountSetLayout{"[PlaycountSet query]", kPlaycountSet};
const SetSpec kPlaycountTableLayout{"[playcount]", kPlaycountTable};
const SetSpec kSamplingSetLayout{"[SamplingSet query]", kSamplingSet};
const SetSpec kSamplingTableLayout{"[sampling]", kSamplingTable};
const SetSpec kUserTableLayout{"[user]", kUserTable};

}  // namespace catalogcore
