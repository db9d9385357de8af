// Catalogue helpers shared by the library browser, the search window and the catalogue
// object model.
#pragma once

#include <list>

#include "platform/cstring.h"
#include "platform/types.h"

struct IAVDBRoot;
struct IAVDBStockRoot;
struct IAVDBRecordSet;
struct AVDBRecordOfPackageTable;
struct AVDBRecordOfContentsSet;

// One package found on a medium of a unit.
struct AVDBPkgOfUnitInfo {
  LONG mediumNumber;
  LONG packageID;
  char* packageName;  // task-allocated
};

// One content of the favourites list; the texts are task-allocated.
struct AVDBFavoriteContInfo {
  LONG packageID;
  char* packageName;
  SHORT order;
  LONG contentsID;
  char* contentsName;
  char* userName;  // NULL when the user has no name
  char* mediumKey;
  LONG playCount;
};

class CCatalogAid {
 public:
  CCatalogAid() = default;
  virtual ~CCatalogAid();
  CCatalogAid(const CCatalogAid&) = delete;
  CCatalogAid& operator=(const CCatalogAid&) = delete;

  // Where the medium of a package / of the content at `order` is: unit type, subtype
  // (task-allocated) and medium number; -1, NULL, -1 when unknown.
  HRESULT GetLocOfPkg(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID, SHORT* unitType,
                      char** unitSubtype, LONG* mediumNumber);
  HRESULT GetLocOfCont(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID, SHORT order,
                       SHORT* unitType, char** unitSubtype, LONG* mediumNumber);
  // The same, and the unit's [max media]; fails when the unit is unknown.
  HRESULT GetLocOfCont(IAVDBRoot* root, IAVDBStockRoot* stockRoot, LONG packageID, SHORT order,
                       SHORT* unitType, char** unitSubtype, LONG* mediumNumber, LONG* maxMedia);
  // The packages of the media in one unit (the array may be longer than *count).
  HRESULT GetPkgOfUnit(IAVDBRoot* root, IAVDBStockRoot* stockRoot, SHORT unitType,
                       const char* unitSubtype, AVDBPkgOfUnitInfo** out, ULONG* count);
  void FreePkgOfUnit(AVDBPkgOfUnitInfo** array, ULONG count);
  // The most played contents (count > 0), or the least played (count < 0), with every
  // row tied with the last one taken; with a unit given, only those whose medium is in it.
  HRESULT GetFavoriteCont(const char* reserved, SHORT unitType, const char* unitSubtype, LONG count,
                          AVDBFavoriteContInfo** out, ULONG* n);
  HRESULT FreeFavoriteCont(AVDBFavoriteContInfo** array, ULONG count);
  // The current record of a record set with its location filled in.
  HRESULT GetRecordValue(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBRecordSet* recordSet,
                         AVDBRecordOfPackageTable** out);
  HRESULT GetRecordValue(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBRecordSet* recordSet,
                         AVDBRecordOfContentsSet** out);

  // Prepares search text for a Jet LIKE pattern between apostrophes: the characters of
  // the bracket set ("SQLWildcardChar", default "#![", or `wildcards` when given) are
  // bracketed, the user's own * and ? (also full-width) stay wildcards, apostrophes are
  // doubled and "|" becomes the full-width bar. FALSE (text unchanged) when the text
  // holds "|" and "SQLNotConv7C" is nonzero.
  static BOOL ConvSearchStr(CString& text, const char* wildcards = nullptr);

  // Prepares a name for an equality test between apostrophes: apostrophes doubled,
  // "|" replaced by the full-width bar.
  static void ConvNameStr(CString& text);

 private:
  struct Medium {
    LONG mediumNumber;
    CString mediumKey;
  };
  HRESULT GetLocForMediumKey(const char* mediumKey, IAVDBStockRoot* stockRoot, SHORT* unitType,
                             char** unitSubtype, LONG* mediumNumber);
  HRESULT GetMediumKeyList(IAVDBStockRoot* stockRoot, SHORT unitType, const char* unitSubtype);
  HRESULT GetPkgInfoList(IAVDBRoot* root, AVDBPkgOfUnitInfo** out, ULONG* count);
  void RemoveMediumList();
  static void RemoveInfoList(std::list<AVDBFavoriteContInfo>& list);
  void PrintMediumList();

  std::list<Medium> media_;
};
