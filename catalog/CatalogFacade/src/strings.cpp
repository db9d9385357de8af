// The module's string table: column names, SQL texts, registry names and the default
// names (in English and Japanese).
#include <catalog/modulestring.h>
#include <platform/resources.h>

#include "facade.h"

namespace catalogfacade {

namespace {

// Both string tables and the lookup in LoadModuleString use this one name, so texts and lookups
// meet under the same key; a different name in one of the three places would part them. Being
// constexpr, it is ready before the two table objects are constructed at load time.
constexpr const char* kModule = "CatalogFacade";

// Column names, SQL texts and registry names: the same in every language.
const platform::res::StringTable kStrings(
    kModule, LANGID_ENGLISH_US,
    {
        {21, "[name]"},
        {22, "[package ID]"},
        {23, "[package kind ID]"},
        {24, "[length (sec)]"},
        {25, "[length (fmt-unit)]"},
        {29, "[kind]"},
        {30, "[order]"},
        {31, "[contents ID]"},
        {34, "[format ID]"},
        {35, "[format]"},
        {36, "[resolution]"},
        {38, "[medium key]"},
        {40, "[artist kind ID]"},
        {41, "[artist name ID]"},
        {42, "[history ID]"},
        {43, "[user ID]"},
        {44, "[play date&time]"},
        {48, "[reference order]"},
        {55, "New Playlist %ld"},
        {56, "New Content %ld"},
        {57, "New Artist Category %ld"},
        {58, "New Artist Name %ld"},
        {59, "My Select"},
        {60, "DatabaseFile"},
        {61, "[artist ID]"},
        {64, "ThumbFolder"},
        {65, "ThumbType"},
        {68, "[playcount ID]"},
        {70, "%dx%d,%d,%d"},
        {75, "SELECT DISTINCT [package ID], [contents ID], [order] FROM [order]"},
        {77, "CD Audio"},
        {78, "VIDEO CD"},
        {79, "Principal Artist"},
        {80, "DefaultThumb"},
        {81, "HistThreshold"},
        {82, "[filename]"},
        {83,
         "SELECT DISTINCT package.name, package.[package ID] FROM pkgkind INNER JOIN (package "
         "INNER JOIN (format "
         "RIGHT JOIN (contents RIGHT JOIN [order] ON contents.[contents ID] = order.[contents ID]) "
         "ON "
         "format.[format ID] = contents.[format ID]) ON package.[package ID] = order.[package ID]) "
         "ON "
         "pkgkind.[package kind ID] = package.[package kind ID]"},
        {86, "%c%c%ld-%dx%d,%d.bmp"},
        {87,
         "SELECT playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name, "
         "Sum(playcount.count) AS totalcount FROM format RIGHT JOIN (user INNER JOIN (pkgkind "
         "INNER JOIN ((package "
         "LEFT JOIN pkgthumb ON package.[package ID] = pkgthumb.[package ID]) INNER JOIN playcount "
         "ON "
         "package.[package ID] = playcount.[package ID]) ON pkgkind.[package kind ID] = "
         "package.[package kind ID]) ON "
         "user.[user ID] = playcount.[user ID]) ON format.[format ID] = pkgthumb.[format ID] GROUP "
         "BY "
         "playcount.[package ID], pkgkind.kind, package.name, pkgthumb.filename, user.name, "
         "format.resolution %s "
         "ORDER BY Sum(playcount.count)"},
        {88, "DVD VIDEO"},
        {89, "DVD AUDIO"},
        {90, "[order]"},
    });

// The default names in Japanese.
const platform::res::StringTable kJapanese(kModule, LANGID_JAPANESE,
                                           {
                                               {55, "新規パッケージ %ld"},
                                               {56, "新規コンテンツ %ld"},
                                               {57, "新規アーティスト種類 %ld"},
                                               {58, "新規アーティスト名 %ld"},
                                           });

}  // namespace

// Looks up a text by number, for example 21 for "[name]", and returns false when the lookup fails,
// which callers must test before using out. The numbers are a contract: thumbs.cpp reads
// "ThumbType" as IDS_THUMB_FOLDER + 1, so entries 64 and 65 have to stay neighbours. Several texts
// are patterns whose placeholders must agree with the arguments of the formatting call; 55 to 58
// carry one %ld in both languages. Text 87 has a %s between its GROUP BY and ORDER BY parts, so it
// has to be formatted before it can run as SQL.
bool LoadModuleString(UINT id, CString& out) { return catalog::LoadModuleString(kModule, id, out); }

}  // namespace catalogfacade
