// The server's class table and entry points: the database object and one record-set
// class per table or named query.
#include <platform/com/server.h>

#include "objects.h"

namespace catalogcore {

namespace {

template <typename D>
CDaoBoundSet* Make(CDaoDatabase* database) {
  // A failed allocation gives a null pointer instead of an exception, and
  // RecordSetObject::SetDatabase turns that null into E_OUTOFMEMORY.
  return new (std::nothrow) D(database);
}

// The ending of the stem picks the open type at compile time: ArtistTable ends in Table and gets
// dbOpenTable, while ArtistSet gets dbOpenDynaset. A stem for a named query must therefore not end
// in Table.
#define CATALOGCORE_CLASS_DESC(stem)                                                        \
  constexpr bool k##stem##IsTable = std::string_view(#stem).ends_with("Table");             \
  const ClassDesc k##stem##Class{                                                           \
      &Make<CDao##stem>, k##stem##IsTable ? dbOpenTable : dbOpenDynaset, &k##stem##Record}; \
  using CAVDB##stem = RecordSetClass<k##stem##Class>;
CATALOGCORE_DAO_CLASSES(CATALOGCORE_CLASS_DESC)
#undef CATALOGCORE_CLASS_DESC

using CAVDBDatabase = DatabaseObject;

// Relies on the CAVDB alias that the descriptor macro defined for the same stem, so both
// expansions must run over the same list.
#define CATALOGCORE_ENTRY(stem) \
  {CLSID_AVDB##stem, "AVDB" #stem, "AVDB" #stem, &platform::com::make_factory<CAVDB##stem>},
const platform::com::ClassEntry kClasses[] = {{CLSID_AVDBDatabase, "AVDBDatabase", "AVDBDatabase",
                                               &platform::com::make_factory<CAVDBDatabase>},
                                              CATALOGCORE_DAO_CLASSES(CATALOGCORE_ENTRY)};
#undef CATALOGCORE_ENTRY

}  // namespace

}  // namespace catalogcore

ZENTARO_COM_SERVER_EXPORTS(catalogcore::kClasses)
