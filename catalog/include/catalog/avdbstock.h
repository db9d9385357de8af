// The peripheral catalogue (server library DeviceCatalog): where media physically are.
// Units (a drive, a changer) are rows of table [unit], identified by type and subtype;
// locations are rows of [physloc]: one numbered position of a unit and the media key of
// the medium in it.
//
// Only "AVDBStockRoot" is created by clients; every other object comes from the root, a
// unit or an enumerator. A client creates the root, calls Open, works, calls Close
// (which does nothing) and releases it.
//
// Common rules of every method:
//  - the result is an HRESULT: S_OK, the database engine's status code (0x800A0000 + the
//    engine's error number; 0x800A0BCD when a row looked for does not exist, 0x800A0BCE
//    for a duplicate unit or position), E_FAIL, E_OUTOFMEMORY or E_NOTIMPL;
//  - texts are zero-terminated; a text handed out (char**) is a copy from the task
//    allocator that the caller frees with CoTaskMemFree;
//  - an out-pointer for a new object is NULL unless the call succeeds; the object carries
//    one reference for the caller;
//  - every object holds a reference on the object it was made from, so a root lives
//    until the last unit, location, shortcut and enumerator made from it is released.
//
// Methods are declared in slot order; their order is binding.
#pragma once

#include <platform/com/unknown.h>
#include <platform/com/variant.h>
#include <platform/types.h>

struct IAVDBStockRoot;
struct IAVDBStockUnit;
struct IAVDBStockPhysloc;
struct IAVDBStockShortcut;
struct IAVDBEnumStockUnit;
struct IAVDBEnumStockUnit2;
struct IAVDBEnumStockPhysloc;
struct IAVDBEnumStockPhysloc2;

// Class identifiers (ProgIDs "AVDBStockRoot", "AVDBStockUnit", ... as the names say).
inline constexpr CLSID CLSID_AVDBStockRoot =
    platform::com::guid("{F1D181F6-1767-11D1-B45D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBStockUnit =
    platform::com::guid("{F1D181F8-1767-11D1-B45D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumStockUnit =
    platform::com::guid("{F1D181FA-1767-11D1-B45D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBStockPhysloc =
    platform::com::guid("{F1D181FC-1767-11D1-B45D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumStockPhysloc =
    platform::com::guid("{F1D181FE-1767-11D1-B45D-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumStockUnit2 =
    platform::com::guid("{85BF7C76-182F-11D1-B45E-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBEnumStockPhysloc2 =
    platform::com::guid("{BA523506-1865-11D1-B45E-00C04FD69F0C}");
inline constexpr CLSID CLSID_AVDBStockShortcut =
    platform::com::guid("{57129704-2CDE-11D1-B474-00C04FD69F0C}");

// Unit types the suite uses.
constexpr SHORT AVDB_UNIT_CDROM = 1;  // an ordinary CD-ROM drive, one position

// Open flags of IAVDBStockUnit::Open and IAVDBStockPhysloc::Open.
constexpr LONG AVDB_OPEN_READONLY = 2;  // setters then fail with the engine's code
constexpr LONG AVDB_OPEN_INSERT = 4;    // insert the row first, then open it

// Field masks of IAVDBStockUnit::GetFields / SetFields.
constexpr LONG AVDB_UNIT_TYPE = 1;
constexpr LONG AVDB_UNIT_SUBTYPE = 2;
constexpr LONG AVDB_UNIT_NAME = 4;
constexpr LONG AVDB_UNIT_MAXMEDIA = 8;
// Field masks of IAVDBStockPhysloc::GetFields / SetFields.
constexpr LONG AVDB_PHYSLOC_TYPE = 1;
constexpr LONG AVDB_PHYSLOC_SUBTYPE = 2;
constexpr LONG AVDB_PHYSLOC_MEDIUMNUMBER = 4;
constexpr LONG AVDB_PHYSLOC_MEDIUMKEY = 8;

// The root: opens the peripheral database, runs transactions, makes the other objects.
struct IAVDBStockRoot : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F1D181F5-1767-11D1-B45D-00C04FD69F0C}");
  // Opens the file at `path`, or with a NULL path the file named by the setting
  // "DatabaseFile2" of section "database" (E_FAIL when it is not set). A second Open
  // replaces the database; objects made on the earlier one must be released first.
  virtual HRESULT Open(const char* path, BOOL exclusive, BOOL readOnly) = 0;
  // A unit object on this root, not yet positioned (IAVDBStockUnit::Open does that).
  virtual HRESULT CreateStockUnit(IAVDBStockUnit** out) = 0;
  // An enumerator over [unit]; filter and sort are Jet SQL without WHERE / ORDER BY
  // (NULL or "" for none), e.g. "([type] = 1)" and "[subtype]".
  virtual HRESULT EnumStockUnit(const char* filter, const char* sort, IAVDBEnumStockUnit** out) = 0;
  // Always E_NOTIMPL.
  virtual HRESULT Reserved6(LONG reserved1, LONG reserved2) = 0;
  // VT_UI1|VT_BYREF (0x4011) whose byref is the root's CDaoDatabase (NULL before a
  // successful Open). No reference; valid while the root lives and until the next Open.
  // Meaningful only inside the server library that owns the database.
  virtual HRESULT GetDatabase(VARIANT* out) = 0;
  // An enumerator over the units that hold at least one medium, each listed once; the
  // filter and sort may name unit.[...] and physloc.[...] columns.
  virtual HRESULT EnumStockUnit2(const char* filter, const char* sort,
                                 IAVDBEnumStockUnit2** out) = 0;
  // Does nothing; S_OK. The database closes at the root's final release.
  virtual HRESULT Close() = 0;
  // An enumerator over [physloc] rows of every unit; each location handed out belongs
  // to a read-only unit object of its own row's unit.
  virtual HRESULT EnumStockPhysloc2(const char* filter, const char* sort,
                                    IAVDBEnumStockPhysloc2** out) = 0;
  // The transaction of the database's workspace: covers every object of this root;
  // nests; CommitTrans / Rollback without a transaction give the engine's code.
  virtual HRESULT BeginTrans() = 0;
  virtual HRESULT CommitTrans() = 0;
  virtual HRESULT Rollback() = 0;
  virtual HRESULT CreateStockShortcut(IAVDBStockShortcut** out) = 0;
};

// One unit (one [unit] row). The getters read the row the object stands on.
struct IAVDBStockUnit : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F1D181F7-1767-11D1-B45D-00C04FD69F0C}");
  // Positions the object on the unit (type, subtype); flags AVDB_OPEN_*. 0x800A0BCD
  // when there is no such unit (with AVDB_OPEN_INSERT the row is made first).
  virtual HRESULT Open(SHORT type, const char* subtype, LONG flags) = 0;
  virtual HRESULT Close() = 0;
  // Deletes the unit's row; its locations stay.
  virtual HRESULT Delete() = 0;
  virtual HRESULT GetName(char** name) = 0;
  virtual HRESULT SetName(const char* name) = 0;
  virtual HRESULT GetMaxMedia(LONG* maxMedia) = 0;
  virtual HRESULT SetMaxMedia(LONG maxMedia) = 0;
  virtual HRESULT SetRoot(IAVDBStockRoot* root) = 0;
  virtual HRESULT IsOpen(BOOL* open) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
  virtual HRESULT GetType(SHORT* type) = 0;
  virtual HRESULT SetType(SHORT type) = 0;
  virtual HRESULT GetSubtype(char** subtype) = 0;
  virtual HRESULT SetSubtype(const char* subtype) = 0;
  // VT_UI1|VT_BYREF (0x4011) whose byref is the IAVDBStockRoot (no reference added).
  virtual HRESULT GetRoot(VARIANT* root) = 0;
  // A location object of this unit, not yet positioned (IAVDBStockPhysloc::Open).
  virtual HRESULT CreateStockPhysloc(IAVDBStockPhysloc** out) = 0;
  // An enumerator over this unit's [physloc] rows that the filter selects: the unit's
  // own type and subtype always restrict it, so each location handed out stands on its
  // own row of this unit (a filter naming the unit again does no harm).
  virtual HRESULT EnumStockPhysloc(const char* filter, const char* sort,
                                   IAVDBEnumStockPhysloc** out) = 0;
  // Columns selected by mask (AVDB_UNIT_*); the others are not touched and may be NULL.
  virtual HRESULT GetFields(SHORT* type, char** subtype, char** name, LONG* maxMedia,
                            LONG mask) = 0;
  // One edit setting the columns selected by mask; on failure the row keeps its values.
  virtual HRESULT SetFields(SHORT type, const char* subtype, const char* name, LONG maxMedia,
                            LONG mask) = 0;
};

// One location (one [physloc] row) of a unit.
struct IAVDBStockPhysloc : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F1D181FB-1767-11D1-B45D-00C04FD69F0C}");
  virtual HRESULT SetUnit(IAVDBStockUnit* unit) = 0;
  // Positions the object on the row of its unit's type and subtype with this medium
  // number; flags AVDB_OPEN_* (insert makes the row with the media key "0").
  virtual HRESULT Open(LONG mediumNumber, LONG flags) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT Delete() = 0;
  virtual HRESULT GetMediumKey(char** mediumKey) = 0;
  // Stores the key; it does not remove the key from other rows (RegisterMedium does).
  virtual HRESULT SetMediumKey(const char* mediumKey) = 0;
  virtual HRESULT IsOpen(BOOL* open) = 0;
  virtual HRESULT IsDeleted(BOOL* deleted) = 0;
  virtual HRESULT GetMediumNumber(LONG* mediumNumber) = 0;
  virtual HRESULT SetMediumNumber(LONG mediumNumber) = 0;
  virtual HRESULT GetType(SHORT* type) = 0;
  virtual HRESULT SetType(SHORT type) = 0;
  virtual HRESULT GetSubtype(char** subtype) = 0;
  virtual HRESULT SetSubtype(const char* subtype) = 0;
  // Columns selected by mask (AVDB_PHYSLOC_*).
  virtual HRESULT GetFields(SHORT* type, char** subtype, LONG* mediumNumber, char** mediumKey,
                            LONG mask) = 0;
  virtual HRESULT SetFields(SHORT type, const char* subtype, LONG mediumNumber,
                            const char* mediumKey, LONG mask) = 0;
};

// One-call reads and writes of a position.
struct IAVDBStockShortcut : IUnknown {
  static constexpr IID kIID = platform::com::guid("{57129703-2CDE-11D1-B474-00C04FD69F0C}");
  // The key stored for the position, or NULL when the position is empty (S_OK both).
  virtual HRESULT GetMediumKey(SHORT type, const char* subtype, LONG mediumNumber,
                               char** mediumKey) = 0;
  // In one transaction: with a key, stores the unit (name, max media) and puts the key
  // in the position, removing it from every other position; with a NULL key, empties
  // the position (0x800A0BCD when it was empty). On any failure nothing changes.
  virtual HRESULT RegisterMedium(SHORT type, const char* subtype, const char* name, LONG maxMedia,
                                 LONG mediumNumber, const char* mediumKey) = 0;
  virtual HRESULT SetRoot(IAVDBStockRoot* root) = 0;
};

// The enumerators. Next hands out up to `count` new, positioned objects (each with one
// reference for the caller) and S_OK, with *fetched 0 at the end; a row whose object
// cannot be made fails the whole call with that code and hands out nothing (the cursor
// stays on that row). Skip moves n rows (back when negative) and gives 0x800A0BCD when
// the cursor stands before the first or after the last row; Reset runs the query again
// and starts over; Clone is E_NOTIMPL.
struct IAVDBEnumStockUnit : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F1D181F9-1767-11D1-B45D-00C04FD69F0C}");
  virtual HRESULT Open(IAVDBStockRoot* root, const char* filter, const char* sort) = 0;
  virtual HRESULT Next(ULONG count, IAVDBStockUnit** objects, ULONG* fetched) = 0;
  virtual HRESULT Skip(LONG n) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone() = 0;
};

struct IAVDBEnumStockUnit2 : IUnknown {
  static constexpr IID kIID = platform::com::guid("{85BF7C75-182F-11D1-B45E-00C04FD69F0C}");
  virtual HRESULT Open(IAVDBStockRoot* root, const char* filter, const char* sort) = 0;
  virtual HRESULT Next(ULONG count, IAVDBStockUnit** objects, ULONG* fetched) = 0;
  virtual HRESULT Skip(LONG n) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone() = 0;
};

struct IAVDBEnumStockPhysloc : IUnknown {
  static constexpr IID kIID = platform::com::guid("{F1D181FD-1767-11D1-B45D-00C04FD69F0C}");
  virtual HRESULT Open(IAVDBStockUnit* unit, const char* filter, const char* sort) = 0;
  virtual HRESULT Next(ULONG count, IAVDBStockPhysloc** objects, ULONG* fetched) = 0;
  virtual HRESULT Skip(LONG n) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone() = 0;
};

struct IAVDBEnumStockPhysloc2 : IUnknown {
  static constexpr IID kIID = platform::com::guid("{BA523505-1865-11D1-B45E-00C04FD69F0C}");
  virtual HRESULT Open(IAVDBStockRoot* root, const char* filter, const char* sort) = 0;
  virtual HRESULT Next(ULONG count, IAVDBStockPhysloc** objects, ULONG* fetched) = 0;
  virtual HRESULT Skip(LONG n) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone() = 0;
};

inline constexpr IID IID_IAVDBStockRoot = IAVDBStockRoot::kIID;
inline constexpr IID IID_IAVDBStockUnit = IAVDBStockUnit::kIID;
inline constexpr IID IID_IAVDBStockPhysloc = IAVDBStockPhysloc::kIID;
inline constexpr IID IID_IAVDBStockShortcut = IAVDBStockShortcut::kIID;
inline constexpr IID IID_IAVDBEnumStockUnit = IAVDBEnumStockUnit::kIID;
inline constexpr IID IID_IAVDBEnumStockUnit2 = IAVDBEnumStockUnit2::kIID;
inline constexpr IID IID_IAVDBEnumStockPhysloc = IAVDBEnumStockPhysloc::kIID;
inline constexpr IID IID_IAVDBEnumStockPhysloc2 = IAVDBEnumStockPhysloc2::kIID;
