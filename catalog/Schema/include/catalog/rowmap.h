// Record-set members bound to the schema's columns. A record set lists its fields once,
// as (member, column) pairs in binding order:
//
//   #define FIELDS(X) X(m_packageID, schema::package::packageID) X(m_name, schema::package::name)
//   class CDaoPackageNames : public CDaoRecordset {
//    public:
//     CATALOG_ROWS(FIELDS)
//     ...
//   };
//
// CATALOG_ROWS declares each member with the C++ type of its column's kind (zero, empty
// or day 0 to start with), kFieldCount, and DoFieldExchange binding every member to its
// column's name as an output column; so no column's name or type is written again.
#pragma once

#include <catalog/schema.h>
#include <platform/com/datetime.h>
#include <platform/cstring.h>
#include <platform/dao/recordset.h>
#include <platform/types.h>

namespace catalog::rows {

// The member type of a column kind.
template <schema::Type T>
struct MemberOf;
template <>
struct MemberOf<schema::Type::kCounter> {
  using type = LONG;
};
template <>
struct MemberOf<schema::Type::kLong> {
  using type = LONG;
};
template <>
struct MemberOf<schema::Type::kShort> {
  using type = SHORT;
};
template <>
struct MemberOf<schema::Type::kDouble> {
  using type = double;
};
template <>
struct MemberOf<schema::Type::kBool> {
  using type = BOOL;
};
template <>
struct MemberOf<schema::Type::kText> {
  using type = CString;
};
template <>
struct MemberOf<schema::Type::kMemo> {
  using type = CString;
};
template <>
struct MemberOf<schema::Type::kDate> {
  using type = COleDateTime;
};
template <schema::Type T>
using Member = typename MemberOf<T>::type;

// Binds `m` to column `c` of kind T (LONG and BOOL are one C++ type, so the column's kind
// chooses the exchange).
template <schema::Type T>
void Exchange(CDaoFieldExchange* pFX, const schema::Column& c, Member<T>& m) {
  using schema::Type;
  if constexpr (T == Type::kCounter || T == Type::kLong)
    DFX_Long(pFX, c.name, m);
  else if constexpr (T == Type::kShort)
    DFX_Short(pFX, c.name, m);
  else if constexpr (T == Type::kDouble)
    DFX_Double(pFX, c.name, m);
  else if constexpr (T == Type::kBool)
    DFX_Bool(pFX, c.name, m);
  else if constexpr (T == Type::kText || T == Type::kMemo)
    DFX_Text(pFX, c.name, m);
  else
    DFX_DateTime(pFX, c.name, m);
}

}  // namespace catalog::rows

#define CATALOG_ROW_MEMBER(member, column) ::catalog::rows::Member<(column).type> member{};
#define CATALOG_ROW_COUNT(member, column) +1
#define CATALOG_ROW_BIND(member, column) \
  ::catalog::rows::Exchange<(column).type>(pFX, column, member);

#define CATALOG_ROWS(FIELDS)                                      \
  FIELDS(CATALOG_ROW_MEMBER)                                      \
  static constexpr int kFieldCount = 0 FIELDS(CATALOG_ROW_COUNT); \
  void DoFieldExchange(CDaoFieldExchange* pFX) override {         \
    pFX->SetFieldType(CDaoFieldExchange::outputColumn);           \
    FIELDS(CATALOG_ROW_BIND)                                      \
  }
