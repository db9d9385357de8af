// What the installation step sets up. Each part of the suite adds its rows here.
#include "platform/install.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/com/com.h"
#include "platform/dao/dao.h"
#include "platform/paths.h"
#include "platform/shell/resolve.h"

namespace platform::install {

namespace {

// The Database folder has to be here because the default paths of both database files lie in it,
// and CreateDatabases runs after the folders are made.
constexpr Folder kFolders[] = {
    {"${INSTALL}"},
    {"${INSTALL}\\Thumb"},
    {"${INSTALL}\\Database"},
};

// Both macros work by joining adjacent string literals, so their arguments must be literals too.
// INSTALLED_PATH("MD", "DeckPlayer.exe") becomes the key "Software\Kova Corporation\Zentaro\MD"
// with the value "${INSTALL}\DeckPlayer.exe". The trailing backslash here is what separates the
// section from the family key.
#define ZENTARO_KEY "Software\\Kova Corporation\\Zentaro\\"
// Where a program of the suite is: "InstalledPath" of its section.
#define INSTALLED_PATH(section, file) \
  {HKEY_LOCAL_MACHINE, ZENTARO_KEY section, "InstalledPath", REG_SZ, "${INSTALL}\\" file}

// Defaults only: install() writes a row when its value is absent, so an edit here reaches new
// homes and not those that already hold the value. A row whose value ends in .exe or .dll needs an
// entry of the same file name in kPrograms, or the path it stores leads to nothing. The names
// "DatabaseFile" and "DatabaseFile2" are looked up again by CreateDatabases through kDatabaseFiles
// and have to match there.
const RegistryRow kRegistry[] = {
    // The install folder, read by every program and by the path migration tool.
    {HKEY_CURRENT_USER, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "general", "path", REG_SZ, "${INSTALL}"},
    // Where the programs are: the suite starts its programs through these.
    INSTALLED_PATH("Orvex", "Orvex.exe"),
    INSTALLED_PATH("MD", "DeckPlayer.exe"),
    INSTALLED_PATH("Analyzer", "BandMeter.exe"),
    INSTALLED_PATH("Auralight", "Auralight.exe"),
    INSTALLED_PATH("PlaybackPrefs", "PlaybackPrefs.exe"),
    INSTALLED_PATH("VIDEO CD", "ClipTheater.exe"),
    INSTALLED_PATH("Launcher", "Springboard.exe"),
    INSTALLED_PATH("DriveAudit", "DriveAudit.exe"),
    INSTALLED_PATH("database", "ShelfView.dll"),
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "CD Changer", "PortHub path", REG_SZ,
     "${INSTALL}\\PortHub.exe"},
    // The peripheral database (units and the media in their positions).
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "database", "DatabaseFile2", REG_SZ,
     "${INSTALL}\\Database\\AVDBStock.mdb"},
    // The content database (the catalogue of packages and contents).
    {HKEY_LOCAL_MACHINE, ZENTARO_KEY "database", "DatabaseFile", REG_SZ, "${INSTALL}\\Database\\AVDB.mdb"},
    // The browser and mail commands: a URL or mail address goes after them as one
    // argument (the openers take their command line whole).
    {HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", REG_SZ, "xdg-open"},
    {HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", "", REG_SZ, "xdg-email"},
    // Who counts as an administrator besides root: the members of this group.
    {HKEY_LOCAL_MACHINE, "Software\\Zentaro\\Users", "AdministratorGroup", REG_SZ, "sudo"},
};

#undef INSTALLED_PATH
#undef ZENTARO_KEY

// The left name is the one placed in the install folder, the right one the built file it links to.
// The two need not resemble each other: "ShelfView.dll" leads to a shared library in the lib
// folder beside bin. LinkPrograms walks this table, and the left names must agree with the file
// names in the registry rows.
constexpr Program kPrograms[] = {
    {"Orvex.exe", "${BIN}/Orvex"},
    {"DeckPlayer.exe", "${BIN}/DeckPlayer"},
    {"BandMeter.exe", "${BIN}/BandMeter"},
    {"Auralight.exe", "${BIN}/Auralight"},
    {"PlaybackPrefs.exe", "${BIN}/PlaybackPrefs"},
    {"ClipTheater.exe", "${BIN}/ClipTheater"},
    {"Springboard.exe", "${BIN}/Springboard"},
    {"DriveAudit.exe", "${BIN}/DriveAudit"},
    {"PortHub.exe", "${BIN}/PortHub"},
    {"ShelfView.dll", "${LIB}/libShelfView.so"},
};

// The peripheral database: a unit is one (type, subtype); a location one position of a
// unit. Both keys are unique, so a second row for a unit or a position is refused
// with the duplicate-key code instead of hiding behind the first.
constexpr const char* kStockSchema[] = {
    "CREATE TABLE [unit] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [name] TEXT(255), "
    "[max media] LONG DEFAULT 0)",
    "CREATE UNIQUE INDEX [PrimaryKey] ON [unit] ([type], [subtype])",
    "CREATE TABLE [physloc] ([type] SHORT NOT NULL, [subtype] TEXT(255) NOT NULL, [medium #] LONG NOT NULL, "
    "[medium key] TEXT(255))",
    "CREATE UNIQUE INDEX [PrimaryKey] ON [physloc] ([type], [subtype], [medium #])",
    "CREATE INDEX [medium key] ON [physloc] ([medium key])",
};

// The content database: packages, their positions ([order]) and contents, formats,
// thumbnails, artists, URLs, plays. A package's positions are unique at every moment;
// counters are assigned by the file.
constexpr const char* kContentSchema[] = {
    "CREATE TABLE [package] ([code] TEXT(255), [creation date&time] DATETIME, [creator] TEXT(255), "
    "[length (fmt-unit)] LONG, [length (sec)] DOUBLE, [memo] MEMO, [modification date&time] DATETIME, "
    "[name] TEXT(255), [package ID] COUNTER, [package kind ID] LONG, [reftitle] TEXT(255), [refurl] TEXT(255))",
    "CREATE UNIQUE INDEX [package ID] ON [package] ([package ID])",
    "CREATE INDEX [name] ON [package] ([name])",
    "CREATE TABLE [pkgkind] ([kind] TEXT(255), [package kind ID] COUNTER)",
    "CREATE INDEX [kind] ON [pkgkind] ([kind])",
    "CREATE TABLE [order] ([contents ID] LONG, [length (fmt-unit)] LONG, [length (sec)] DOUBLE, "
    "[order] SHORT NOT NULL, [package ID] LONG NOT NULL, [start (fmt-unit)] LONG, [start (sec)] DOUBLE)",
    "CREATE UNIQUE INDEX [PrimaryKey] ON [order] ([package ID], [order])",
    "CREATE INDEX [contents ID] ON [order] ([contents ID])",
    "CREATE TABLE [contents] ([contents ID] COUNTER, [creation date&time] DATETIME, [format ID] LONG, "
    "[length (fmt-unit)] LONG, [length (sec)] DOUBLE, [locprefix] SHORT, [location] TEXT(255), "
    "[medium key] TEXT(255), [memo] MEMO, [modification data&time] DATETIME, [name] TEXT(255), "
    "[reftitle] TEXT(255), [refurl] TEXT(255))",
    "CREATE INDEX [medium key] ON [contents] ([medium key])",
    "CREATE INDEX [name] ON [contents] ([name])",
    "CREATE TABLE [format] ([format ID] COUNTER, [format] TEXT(255), [resolution] TEXT(255))",
    "CREATE TABLE [artist] ([artist ID] COUNTER, [artist kind ID] LONG, [artist name ID] LONG, [contents ID] LONG)",
    "CREATE INDEX [contents ID] ON [artist] ([contents ID])",
    "CREATE TABLE [artkind] ([artist kind ID] COUNTER, [kind] TEXT(255))",
    "CREATE UNIQUE INDEX [kind] ON [artkind] ([kind])",
    "CREATE TABLE [artname] ([artist name ID] COUNTER, [name] TEXT(255), [reftitle] TEXT(255), "
    "[refurl] TEXT(255))",
    "CREATE UNIQUE INDEX [name] ON [artname] ([name])",
    "CREATE TABLE [condition] ([condition] LONG, [contents ID] LONG, [kind] LONG)",
    "CREATE INDEX [contents ID] ON [condition] ([contents ID])",
    "CREATE TABLE [contthumb] ([contents ID] LONG, [format ID] LONG, [derived] BIT, [filename] TEXT(255), "
    "[replicated] BIT)",
    "CREATE INDEX [contents ID] ON [contthumb] ([contents ID])",
    "CREATE TABLE [pkgthumb] ([package ID] LONG, [format ID] LONG, [derived] BIT, [filename] TEXT(255), "
    "[replicated] BIT)",
    "CREATE INDEX [package ID] ON [pkgthumb] ([package ID])",
    "CREATE TABLE [pkgurl] ([package ID] LONG, [order] LONG, [title] TEXT(255), [url] TEXT(255))",
    "CREATE INDEX [package ID] ON [pkgurl] ([package ID], [order])",
    "CREATE TABLE [playcount] ([playcount ID] COUNTER, [count] LONG, [order] SHORT, [package ID] LONG, "
    "[user ID] LONG)",
    "CREATE INDEX [position] ON [playcount] ([package ID], [order])",
    "CREATE TABLE [reforder] ([order] SHORT, [package ID] LONG, [reference order] COUNTER)",
    "CREATE INDEX [position] ON [reforder] ([package ID], [order])",
    "CREATE TABLE [history] ([history ID] COUNTER, [length (fmt-unit)] LONG, [length (sec)] DOUBLE, "
    "[order] SHORT, [package ID] LONG, [play date&time] DATETIME, [start (fmt-unit)] LONG, "
    "[start (sec)] DOUBLE, [user ID] LONG)",
    "CREATE INDEX [position] ON [history] ([package ID], [order])",
    "CREATE TABLE [sampling] ([contents ID] LONG, [format ID] LONG, [length (fmt-unit)] LONG, "
    "[length (sec)] DOUBLE, [filename] TEXT(255), [start (fmt-unit)] LONG, [start (sec)] DOUBLE)",
    "CREATE INDEX [contents ID] ON [sampling] ([contents ID])",
    "CREATE TABLE [user] ([name] TEXT(255), [user ID] COUNTER)",
    "CREATE TABLE [dbname] ([name] TEXT(255), [version] LONG)",
    // The file's identification: exactly one row.
    "INSERT INTO [dbname] ([name], [version]) VALUES ('Zentaro Catalog', 1)",
};

// The named queries of the content database: those of the catalogue objects, of the
// table server ("... Set query") and of the favourites reader. Same-named columns of
// two tables come out as "package.name", "contents.name", "user.name".
constexpr StoredQuery kContentQueries[] = {
    {"Artist query",
     "SELECT artist.[artist ID], artist.[artist kind ID], artist.[artist name ID], artist.[contents ID], "
     "artkind.kind, artname.name, artname.reftitle, artname.refurl "
     "FROM (artist LEFT JOIN artkind ON artkind.[artist kind ID] = artist.[artist kind ID]) "
     "LEFT JOIN artname ON artname.[artist name ID] = artist.[artist name ID]"},
    {"Contents query",
     "SELECT contents.memo, contents.[contents ID], contents.[length (fmt-unit)] AS LengthRFmt, "
     "contents.[length (sec)] AS LengthRSec, contents.[creation date&time], contents.[format ID], format.format, "
     "contents.locprefix, contents.location, contents.[medium key], contents.[modification data&time], "
     "contents.name, order.[length (fmt-unit)] AS LengthPFmt, order.[length (sec)] AS LengthPSec, order.[order], "
     "order.[package ID], format.resolution, order.[start (fmt-unit)], order.[start (sec)], contents.reftitle, "
     "contents.refurl, reforder.[reference order] "
     "FROM ((contents INNER JOIN [order] ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]) "
     "LEFT JOIN reforder ON (reforder.[package ID] = order.[package ID]) AND (reforder.[order] = order.[order])"},
    {"Contthumb query",
     "SELECT contthumb.[contents ID], contthumb.[format ID], format.format, format.resolution, contthumb.derived, "
     "contthumb.filename, contthumb.replicated "
     "FROM contthumb LEFT JOIN format ON format.[format ID] = contthumb.[format ID]"},
    {"Pkgthumb query",
     "SELECT pkgthumb.[package ID], pkgthumb.[format ID], format.format, format.resolution, pkgthumb.derived, "
     "pkgthumb.filename, pkgthumb.replicated "
     "FROM pkgthumb LEFT JOIN format ON format.[format ID] = pkgthumb.[format ID]"},
    {"Package query",
     "SELECT package.name, package.code, package.[creation date&time], package.creator, pkgkind.kind, "
     "package.[length (fmt-unit)], package.[length (sec)], package.memo, package.[modification date&time], "
     "package.[package ID], package.[package kind ID], package.reftitle, package.refurl "
     "FROM package LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {"History query",
     "SELECT history.[history ID], history.[length (fmt-unit)], history.[length (sec)], user.name, "
     "history.[order], history.[package ID], history.[play date&time], history.[start (fmt-unit)], "
     "history.[start (sec)], history.[user ID] "
     "FROM history LEFT JOIN [user] ON user.[user ID] = history.[user ID]"},
    {"SCHistory query",
     "SELECT history.[history ID], history.[package ID], history.[order], order.[contents ID], history.[user ID], "
     "history.[play date&time], history.[start (sec)], history.[start (fmt-unit)], history.[length (sec)], "
     "history.[length (fmt-unit)], pkgkind.kind, contents.[medium key] "
     "FROM (((history LEFT JOIN [order] ON (order.[package ID] = history.[package ID]) AND "
     "(order.[order] = history.[order])) LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = history.[package ID]) "
     "LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {"SCOrder query",
     "SELECT order.[contents ID], format.format, order.[length (sec)], contents.name, order.[order], "
     "order.[package ID], order.[start (sec)] "
     "FROM ([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]"},
    {"SCPackage query",
     "SELECT DISTINCT pkgkind.kind, contents.[medium key], order.[package ID] "
     "FROM (([order] INNER JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = order.[package ID]) "
     "LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {"BelongPkgID query", "SELECT DISTINCT [package ID], [contents ID], [order] FROM [order]"},
    {"Package2 query", "SELECT DISTINCT package.name, package.[package ID] FROM package"},
    {"FavoritePkg query",
     "SELECT playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name, "
     "Sum(playcount.count) AS totalcount "
     "FROM ((((playcount INNER JOIN package ON package.[package ID] = playcount.[package ID]) "
     "INNER JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]) "
     "INNER JOIN [user] ON user.[user ID] = playcount.[user ID]) "
     "LEFT JOIN pkgthumb ON pkgthumb.[package ID] = package.[package ID]) "
     "GROUP BY playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name"},
    {"FavariteCont query",
     "SELECT package.[package ID], package.name, order.[order], contents.[contents ID], contents.name, user.name, "
     "playcount.count, contents.[medium key] "
     "FROM ((([order] INNER JOIN playcount ON (order.[order] = playcount.[order]) AND "
     "(order.[package ID] = playcount.[package ID])) "
     "INNER JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = playcount.[package ID]) "
     "INNER JOIN [user] ON user.[user ID] = playcount.[user ID]"},
    {"ArtistSet query",
     "SELECT artist.[artist ID], artist.[contents ID], artist.[artist kind ID], artkind.kind, "
     "artist.[artist name ID], artname.name, artname.reftitle, artname.refurl "
     "FROM (artist LEFT JOIN artkind ON artkind.[artist kind ID] = artist.[artist kind ID]) "
     "LEFT JOIN artname ON artname.[artist name ID] = artist.[artist name ID]"},
    {"ContentsSet query",
     "SELECT order.[package ID], package.name, order.[order], order.[contents ID], contents.name, format.format, "
     "contents.[length (sec)], contents.memo, contents.locprefix, contents.location, contents.[medium key], "
     "contents.reftitle, contents.refurl "
     "FROM ((([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "INNER JOIN package ON package.[package ID] = order.[package ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID])"},
    {"ContthumbSet query",
     "SELECT contthumb.[contents ID], format.format, format.resolution, contthumb.filename, contthumb.derived, "
     "contthumb.replicated "
     "FROM contthumb LEFT JOIN format ON format.[format ID] = contthumb.[format ID]"},
    {"HistorySet query",
     "SELECT order.[contents ID], contents.name, history.[history ID], history.[length (sec)], history.[order], "
     "history.[package ID], package.name, history.[play date&time], history.[start (sec)], user.name "
     "FROM ((((history LEFT JOIN [order] ON (order.[package ID] = history.[package ID]) AND "
     "(order.[order] = history.[order])) LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = history.[package ID]) "
     "LEFT JOIN [user] ON user.[user ID] = history.[user ID])"},
    {"OrderSet query",
     "SELECT order.[contents ID], format.format, order.[length (sec)], contents.name, order.[order], "
     "order.[package ID], order.[start (sec)] "
     "FROM ([order] LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN format ON format.[format ID] = contents.[format ID]"},
    {"PackageSet query",
     "SELECT pkgkind.kind, package.[modification date&time], package.[length (sec)], package.memo, package.name, "
     "package.[package ID], package.reftitle, package.refurl "
     "FROM package LEFT JOIN pkgkind ON pkgkind.[package kind ID] = package.[package kind ID]"},
    {"PkgthumbSet query",
     "SELECT pkgthumb.[package ID], format.format, format.resolution, pkgthumb.filename, pkgthumb.derived, "
     "pkgthumb.replicated "
     "FROM pkgthumb LEFT JOIN format ON format.[format ID] = pkgthumb.[format ID]"},
    {"PlaycountSet query",
     "SELECT order.[contents ID], contents.name, playcount.count, playcount.[order], playcount.[package ID], "
     "package.name, user.name "
     "FROM ((((playcount LEFT JOIN [order] ON (order.[package ID] = playcount.[package ID]) AND "
     "(order.[order] = playcount.[order])) LEFT JOIN contents ON contents.[contents ID] = order.[contents ID]) "
     "LEFT JOIN package ON package.[package ID] = playcount.[package ID]) "
     "LEFT JOIN [user] ON user.[user ID] = playcount.[user ID])"},
    {"SamplingSet query",
     "SELECT sampling.[contents ID], format.format, sampling.[length (sec)], sampling.filename, format.resolution, "
     "sampling.[start (sec)] "
     "FROM sampling LEFT JOIN format ON format.[format ID] = sampling.[format ID]"},
};

// What the content database keeps by itself: a position's counts, reference number and
// plays follow it when it is renumbered and go with it when it is removed (so a later
// renumbering never lands on stale rows), and removing a content removes its positions,
// artist credits, conditions and excerpts.
constexpr long kFollow = dbRelationUpdateCascade | dbRelationDeleteCascade;
// Each row names the referenced table, the dependent table, the cascades, and two comma-separated
// field lists paired by position. The first three rows refer to a position by (package ID, order),
// the pair that the unique index of [order] covers. The cascades chain: deleting a content deletes
// its [order] rows, and each of those takes its play counts, reference numbers and history along.
constexpr Relation kContentRelations[] = {
    {"orderplaycount", "order", "playcount", kFollow, "package ID,order", "package ID,order"},
    {"orderreforder", "order", "reforder", kFollow, "package ID,order", "package ID,order"},
    {"orderhistory", "order", "history", kFollow, "package ID,order", "package ID,order"},
    {"contentsorder", "contents", "order", dbRelationDeleteCascade, "contents ID", "contents ID"},
    {"contentsartist", "contents", "artist", dbRelationDeleteCascade, "contents ID", "contents ID"},
    {"contentscondition", "contents", "condition", dbRelationDeleteCascade, "contents ID", "contents ID"},
    {"contentssampling", "contents", "sampling", dbRelationDeleteCascade, "contents ID", "contents ID"},
};

// The first field is the name of a registry value that holds the path, not a path itself, so a
// file can be moved by changing the registry. The peripheral database gives neither queries nor
// relations; those lists stay empty and their loops in CreateDatabases do nothing.
constexpr DatabaseFile kDatabaseFiles[] = {
    {"DatabaseFile2", kStockSchema},
    {"DatabaseFile", kContentSchema, kContentQueries, kContentRelations},
};

// Registered in this order by RegisterServers. An entry whose file does not exist is counted as
// missing and is no error, so a library can be listed before it is built.
constexpr ServerLibrary kServers[] = {
    {"${LIB}/libDeviceCatalog.so"},
    {"${LIB}/libCatalogFacade.so"},
    {"${LIB}/libCatalogCore.so"},
    // Stand-ins for the outside objects.
    {"${LIB}/libDeviceStatus.so"},
    {"${LIB}/libUILibrary.so"},
    // The shell link object of the platform.
    {"${LIB}/libplatform_shell_link.so"},
};

// Makes each catalogue database file that is missing, with its tables.
bool CreateDatabases(const Context& c, std::string& detail) {
  // A failure with one database is remembered here and the loop goes on to the next. The reasons
  // collect in detail, each ending in "; ", and install() logs them as one line.
  bool ok = true;
  for (const DatabaseFile& f : database_files()) {
    std::optional<std::string> where;
    // The user's hive is asked first, so a path set there wins over the machine's default. The
    // kRegistry rows put both paths in the machine's hive, which is why this hook has to run after
    // the registry step.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      where = platform::registry::Key::open(hive, "Software\\Kova Corporation\\Zentaro\\database")
                  .get_string(f.value);
      // Any value found ends the search, even an empty one. An empty string in the user's hive is
      // therefore reported as not set and does not fall back to the machine's value.
      if (where) break;
    }
    if (!where || where->empty()) {
      detail += std::string(f.value) + " is not set; ";
      ok = false;
      continue;
    }
    // The stored path is in Windows form and the file check needs the native one. The drive table
    // decides where it leads, so a remapped C: also moves the place that is looked at.
    const auto native = platform::path::to_native(*where);
    std::error_code ec;
    // An existing file is kept without being opened, and its tables are not compared with the
    // schema. A statement added to a schema above therefore reaches new files only. A path with no
    // native form does not count as existing and goes on to Create.
    if (native && fs::exists(*native, ec)) {
      detail += *where + " kept; ";
      continue;
    }
    // The steps inside depend on one another: the file, its tables and indexes, the stored
    // queries, then the relations. A CDaoException from one of them skips the rest of this
    // database, and the handler removes the file.
    try {
      CDaoDatabase db;
      db.Create(where->c_str());
      // Statements run in array order, so a table has to stand before its indexes and before the
      // rows inserted into it. With dbFailOnError a failing statement raises an exception instead
      // of leaving the file quietly incomplete.
      for (const char* statement : f.schema) db.Execute(statement, dbFailOnError);
      for (const StoredQuery& q : f.queries) {
        // Create only fills in the definition; Append is what saves it in the database under its
        // name. The queries come after the schema because they refer to its tables.
        CDaoQueryDef def(&db);
        def.Create(q.name, q.sql);
        def.Append();
      }
      // The relations come last, when the tables on both sides and the unique indexes are in
      // place.
      for (const Relation& r : f.relations) {
        CDaoRelationInfo info;
        info.m_strName = r.name;
        info.m_strTable = r.table;
        info.m_strForeignTable = r.foreign_table;
        // Carries the cascade flags of the row: kFollow gives both update and delete, while the
        // rows starting at [contents] give delete only.
        info.m_lAttributes = r.attributes;
        const auto split = [](std::string_view list) {
          std::vector<std::string> out;
          // For "package ID,order" the first comma is at 10, giving "package ID"; the search from
          // 11 finds none, so the end is the length 16, giving "order", and 17 ends the loop.
          // Names are not trimmed: a space after a comma would become part of the field name. An
          // empty list gives one empty name.
          for (size_t at = 0; at <= list.size();) {
            // With no further comma, find returns npos, and the smaller of the two is the end of
            // the list.
            const size_t comma = std::min(list.find(',', at), list.size());
            out.emplace_back(list.substr(at, comma - at));
            at = comma + 1;
          }
          return out;
        };
        const auto one = split(r.fields), many = split(r.foreign_fields);
        // Fields pair by position: the first name here refers to the first name there. The loop
        // stops at the shorter list, so both lists of a row have to be equally long for the whole
        // key to be related.
        for (size_t i = 0; i < one.size() && i < many.size(); ++i)
          info.m_fields.push_back({one[i].c_str(), many[i].c_str()});
        db.CreateRelation(info);
      }
      // Closing belongs to the attempt: "made" is reported only once the close has gone through
      // without an exception.
      db.Close();
      detail += *where + " made; ";
    } catch (const CDaoException& e) {
      // The database object has already been destroyed when the handler runs, as it was local to
      // the try block. Without the removal, the next run would find the file and report it as
      // kept. The error code form keeps a failed removal from throwing out of the handler.
      if (native) fs::remove(*native, ec);  // no half-made file is left to be kept later
      detail += *where + ": " + e.what() + "; ";
      ok = false;
    }
  }
  return ok;
}

// Records the built server libraries in the class store; libraries not built yet are
// left out.
bool RegisterServers(const Context& c, std::string& detail) {
  // Only a refused registration makes the hook fail. Missing libraries are counted, so an install
  // from a partial build still succeeds.
  bool ok = true;
  int registered = 0, missing = 0;
  for (const ServerLibrary& s : server_libraries()) {
    // The server paths expand to native paths, since "${LIB}" is built from the folder of the
    // binaries; they do not pass through the drive table.
    const std::string path = c.expand(s.path);
    std::error_code ec;
    // An error while looking also reads as absent here, so such a library is counted as missing.
    if (!fs::exists(path, ec)) {
      ++missing;
      continue;
    }
    // Registration writes the class store, so this has to happen while install() still holds the
    // machine's hive writable.
    const HRESULT hr = platform::com::register_server_library(path);
    if (FAILED(hr)) {
      // Room for "0x", eight digits and the terminator, eleven characters in all. A failure code
      // is logged in the usual form, for example 0x80004005.
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      detail += path + " refused (" + code + "); ";
      ok = false;
    } else {
      ++registered;
    }
  }
  // Comes after any refusals, each of which ends in "; ", so the counts always close the line.
  detail += std::to_string(registered) + " registered, " + std::to_string(missing) + " not built yet";
  return ok;
}

// Links every built program into the install folder under its Windows file name, so
// that an "InstalledPath" leads to it. Programs not built yet are left out; a file
// already there is kept.
bool LinkPrograms(const Context& c, std::string& detail) {
  // Each program ends in one of these counts or, when its link cannot be made, in an error text.
  // Only the last case makes the hook fail.
  int linked = 0, present = 0, missing = 0;
  bool ok = true;
  for (const Program& p : programs()) {
    // Both paths are native. The link goes to install_native, below the home's own C: folder, and
    // is not looked up through the drive table.
    const fs::path target = c.expand(p.built);
    const fs::path link = c.install_native / p.file;
    std::error_code ec;
    // The link itself is examined, not what it points to. A link whose program has since gone
    // still counts as present, and a link to an earlier build folder is left alone: its target is
    // not compared. The test comes before the one for the built file, so what is already there is
    // kept whether or not the program is built.
    if (fs::exists(fs::symlink_status(link, ec))) {
      ++present;
    } else if (!fs::exists(target, ec)) {
      // Leaving the program out avoids a dangling link, which the test above would keep on later
      // runs. Once the program is built, the next install links it.
      ++missing;
    } else {
      // No parent folders are made by this call, so the install folder must already exist; the
      // folder step of install() comes before the hooks for that reason.
      fs::create_symlink(target, link, ec);
      // One link that fails does not stop the others; its message goes ahead of the counts.
      if (ec) {
        ok = false;
        detail += "cannot link " + link.string() + ": " + ec.message() + "; ";
      } else {
        ++linked;
      }
    }
  }
  // The wording is part of what the tests check: they look for "1 linked" and "0 linked, 1 already
  // there".
  detail += std::to_string(linked) + " linked, " + std::to_string(present) + " already there, " +
            std::to_string(missing) + " not built yet";
  return ok;
}

// The suite's private folder for temporary files.
bool MakeTempFolder(const Context&, std::string& detail) {
  // The exception is turned into a result here because install() calls its hooks without a handler
  // of its own. In that way a failing temporary folder is logged as FAILED with its reason, and
  // the later hooks still run.
  try {
    // Asking for the folder is the whole step; the path it returns becomes the text of the log
    // line.
    detail = platform::shell::temp_folder().string();
    return true;
  } catch (const std::exception& e) {
    detail = e.what();
    return false;
  }
}

// Run from top to bottom after the folders and registry values are in place. CreateDatabases reads
// its paths from the registry and puts files into folders made earlier. The text on the left is
// what the log shows before each hook's detail. A new hook returns false on failure and explains
// it in detail, as both go into the same line.
const Hook kHooks[] = {
    {"make the folder for temporary files", MakeTempFolder},
    {"link the built programs into the install folder", LinkPrograms},
    {"make the empty catalogue databases", CreateDatabases},
    {"register the catalogue servers", RegisterServers},
};

}  // namespace

// These accessors are the way to the tables for install(), the hooks and the tests. The spans
// refer to arrays of static lifetime, so they remain valid for the whole run and nobody has to
// free them. A row added to a table is picked up through them with no size to adjust.
std::span<const Folder> folders() { return kFolders; }
std::span<const RegistryRow> registry_rows() { return kRegistry; }
// Used by LinkPrograms and by the test that matches registry paths against this list.
std::span<const Program> programs() { return kPrograms; }
std::span<const DatabaseFile> database_files() { return kDatabaseFiles; }
std::span<const ServerLibrary> server_libraries() { return kServers; }
// The order of the span is the order of execution.
std::span<const Hook> hooks() { return kHooks; }

}  // namespace platform::install
