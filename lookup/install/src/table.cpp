// What the installation step sets up for the CD title lookup: the folder of the CDDB
// cache and the local CD database, and the lookup's settings, which its library would
// otherwise write itself into the machine's settings on first use (a user who may not
// write there still finds them).
#include "install/table.h"

namespace {

using namespace install;

constexpr const char* kISearch = "Software\\Kova Corporation\\Zentaro\\ISearch";

constexpr Folder kFolders[] = {{"C:\\temp"}};

const RegistryRow kRegistry[] = {
    {HKEY_LOCAL_MACHINE, kISearch, "CDDBLocalPath", REG_SZ, "C:\\temp"},
    {HKEY_LOCAL_MACHINE, kISearch, "connect1", REG_SZ,
     "http://cdnow.zentaro.example/"
     "result.asp?searchtype=%d&searchtext=%s&toc=%s&title=%s&pid=8130597"},
    {HKEY_LOCAL_MACHINE, kISearch, "hitkey1", REG_SZ, "product.asp?sku="},
    {HKEY_LOCAL_MACHINE, kISearch, "enableCDDB", REG_DWORD, "1"},
    {HKEY_LOCAL_MACHINE, kISearch, "enableLocalDB", REG_DWORD, "1"},
};

}  // namespace

namespace install::tables {

const Table& lookup() {
  static const Table table{"lookup", kFolders, kRegistry};
  return table;
}

}  // namespace install::tables
