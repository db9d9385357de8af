// The server's class table and entry points.
#include <platform/com/server.h>

#include "artists.h"
#include "history.h"
#include "objects.h"
#include "shortcut.h"
#include "thumbs.h"

namespace catalogfacade {

namespace {

using platform::com::make_factory;

// One row per creatable class, joining its class id and names to the factory that builds it. The
// table serves both the exported entry points and SetOwnClasses, so a class without a row cannot
// be made by either route; EnumHistory::Next, for instance, creates its History objects by class
// id. kOwnClassesSet must stay below the table: within one file, initialization follows the order
// of definition. EnumPackage and EnumPackage2 are two instantiations of one template and need
// separate rows.
const platform::com::ClassEntry kClasses[] = {
    {CLSID_AVDBRoot, "AVDBRoot", "AVDBRoot", &make_factory<Root>},
    {CLSID_AVDBPackage, "AVDBPackage", "AVDBPackage", &make_factory<Package>},
    {CLSID_AVDBPkgURL, "AVDBPkgURL", "AVDBPkgURL", &make_factory<PkgURL>},
    {CLSID_AVDBContents, "AVDBContents", "AVDBContents", &make_factory<Contents>},
    {CLSID_AVDBArtist, "AVDBArtist", "AVDBArtist", &make_factory<Artist>},
    {CLSID_AVDBArtkind, "AVDBArtkind", "AVDBArtkind", &make_factory<Artkind>},
    {CLSID_AVDBArtname, "AVDBArtname", "AVDBArtname", &make_factory<Artname>},
    {CLSID_AVDBHistory, "AVDBHistory", "AVDBHistory", &make_factory<History>},
    {CLSID_AVDBContthumb, "AVDBContthumb", "AVDBContthumb", &make_factory<Contthumb>},
    {CLSID_AVDBPkgthumb, "AVDBPkgthumb", "AVDBPkgthumb", &make_factory<Pkgthumb>},
    {CLSID_AVDBShortcut, "AVDBShortcut", "AVDBShortcut", &make_factory<Shortcut>},
    {CLSID_AVDBEnumPackage, "AVDBEnumPackage", "AVDBEnumPackage", &make_factory<EnumPackage>},
    {CLSID_AVDBEnumPackage2, "AVDBEnumPackage2", "AVDBEnumPackage2", &make_factory<EnumPackage2>},
    {CLSID_AVDBEnumContents, "AVDBEnumContents", "AVDBEnumContents", &make_factory<EnumContents>},
    {CLSID_AVDBEnumArtist, "AVDBEnumArtist", "AVDBEnumArtist", &make_factory<EnumArtist>},
    {CLSID_AVDBEnumArtkind, "AVDBEnumArtkind", "AVDBEnumArtkind", &make_factory<EnumArtkind>},
    {CLSID_AVDBEnumArtname, "AVDBEnumArtname", "AVDBEnumArtname", &make_factory<EnumArtname>},
    {CLSID_AVDBEnumHistory, "AVDBEnumHistory", "AVDBEnumHistory", &make_factory<EnumHistory>},
    {CLSID_AVDBEnumContthumb, "AVDBEnumContthumb", "AVDBEnumContthumb",
     &make_factory<EnumContthumb>},
    {CLSID_AVDBEnumPkgthumb, "AVDBEnumPkgthumb", "AVDBEnumPkgthumb", &make_factory<EnumPkgthumb>},
};

// Objects the server makes of its own classes come from this table.
[[maybe_unused]] const bool kOwnClassesSet = (SetOwnClasses(kClasses), true);

}  // namespace

}  // namespace catalogfacade

// Stands outside the namespace, hence the qualified name. The table sits in an unnamed namespace,
// so this line has to stay in the same file to see it.
ZENTARO_COM_SERVER_EXPORTS(catalogfacade::kClasses)
