// The record sets of the table server: one class per table or named query of the
// content database, each fixing its source and the columns it binds, in order.
#pragma once

#include <span>
#include <vector>

#include <catalog/schema.h>
#include <platform/com/datetime.h>
#include <platform/cstring.h>
#include <platform/dao/dao.h>
#include <platform/dao/recordset.h>

namespace catalogcore {

// A source and its bound columns.
struct SetDesc {
  const char* sql;
  std::span<const catalog::schema::Column* const> columns;
};

// A record set whose members are the listed columns. Each member starts at zero (texts
// empty, dates at day 0 and valid); after a move it holds the current row, with the
// NULL status of its column.
class CDaoBoundSet : public CDaoRecordset {
 public:
  CDaoBoundSet(CDaoDatabase* database, const SetDesc& layout);
  CString GetDefaultSQL() override { return desc_.sql; }
  void DoFieldExchange(CDaoFieldExchange* pFX) override;

  struct Member {
    LONG l = 0;
    SHORT s = 0;
    double d = 0;
    BOOL b = FALSE;
    CString t;
    COleDateTime dt;
  };
  const Member& member(size_t column) const { return members_[column]; }
  // The bound member's address (what IsFieldNull takes).
  void* address(size_t column);

 private:
  const SetDesc& desc_;
  std::vector<Member> members_;  // sized once: the bound addresses never move
};

#define CATALOGCORE_DAO_CLASSES(X) \
  X(ArtistSet)                     \
  X(ArtistTable)                   \
  X(ArtkindTable)                  \
  X(ArtnameTable)                  \
  X(ConditionTable)                \
  X(ContentsSet)                   \
  X(ContentsTable)                 \
  X(ContthumbSet)                  \
  X(ContthumbTable)                \
  X(FormatTable)                   \
  X(HistorySet)                    \
  X(HistoryTable)                  \
  X(OrderSet)                      \
  X(OrderTable)                    \
  X(PackageSet)                    \
  X(PackageTable)                  \
  X(PkgkindTable)                  \
  X(PkgthumbSet)                   \
  X(PkgthumbTable)                 \
  X(PlaycountSet)                  \
  X(PlaycountTable)                \
  X(SamplingSet)                   \
  X(SamplingTable)                 \
  X(UserTable)

#define CATALOGCORE_DECLARE_DAO(stem)                                                        \
  extern const SetDesc k##stem##Layout;                                                      \
  class CDao##stem final : public CDaoBoundSet {                                             \
   public:                                                                                   \
    explicit CDao##stem(CDaoDatabase* database) : CDaoBoundSet(database, k##stem##Layout) {} \
  };
CATALOGCORE_DAO_CLASSES(CATALOGCORE_DECLARE_DAO)
CATALOGCORE_DECLARE_DAO(DbnameTable)
#undef CATALOGCORE_DECLARE_DAO

}  // namespace catalogcore
