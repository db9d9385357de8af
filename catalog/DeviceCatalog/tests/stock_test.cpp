// The peripheral catalogue through the object runtime, as its clients use it: the
// installation step (the real program) makes the database file and registers the
// server; each test creates "AVDBStockRoot" and works through the interfaces.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <catalog/avdbstock.h>
#include <common/RegistryKey.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/dao.h>
#include <platform/kernel/process.h>
#include <platform/paths.h>
#include <testkit/home.h>

namespace {

namespace fs = std::filesystem;
using platform::com::ComPtr;

constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
constexpr HRESULT kDuplicateKey = static_cast<HRESULT>(0x800A0BCEu);

DWORD RunProgram(const char* name, std::vector<std::string> args) {
  platform::kernel::LaunchRequest request;
  request.program = (testkit::bin_dir() / name).string();
  request.args = {name};
  request.args.insert(request.args.end(), args.begin(), args.end());
  auto process = platform::kernel::start_process(request);
  if (!process || !process->wait(20000)) return 0xFFFFFFFF;
  return process->exit_code();
}

// The typed out-slot of a holder.
template <typename I>
I** Out(ComPtr<I>& holder) {
  return reinterpret_cast<I**>(holder.out());
}

std::string Take(char* text) {
  std::string out = text ? text : "(null)";
  CoTaskMemFree(text);
  return out;
}

std::string Describe(IAVDBStockUnit* unit) {
  SHORT type = -1;
  char* subtype = nullptr;
  char* name = nullptr;
  LONG max = -1;
  EXPECT_EQ(unit->GetFields(&type, &subtype, &name, &max, 15), S_OK);
  return std::to_string(type) + "|" + Take(subtype) + "|" + Take(name) + "|" + std::to_string(max);
}

std::string Describe(IAVDBStockPhysloc* loc) {
  SHORT type = -1;
  char* subtype = nullptr;
  LONG number = -1;
  char* key = nullptr;
  EXPECT_EQ(loc->GetFields(&type, &subtype, &number, &key, 15), S_OK);
  return std::to_string(type) + "|" + Take(subtype) + "|" + std::to_string(number) + "|" +
         Take(key);
}

// Every object an enumerator hands out, fetched `batch` at a time.
template <typename Enum, typename Item>
std::vector<std::string> Drain(Enum* e, ULONG batch = 2) {
  std::vector<std::string> out;
  for (;;) {
    std::vector<Item*> items(batch, nullptr);
    ULONG fetched = 99;
    HRESULT hr = e->Next(batch, items.data(), &fetched);
    if (hr != S_OK) {
      out.push_back("error " + std::to_string(hr));
      return out;
    }
    if (fetched == 0) return out;
    for (ULONG i = 0; i < fetched; ++i) {
      out.push_back(Describe(items[i]));
      items[i]->Close();
      items[i]->Release();
    }
  }
}

class Stock : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("zentaro-install", {}), 0u);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  static ComPtr<IAVDBStockRoot> NewRoot() {
    CLSID clsid{};
    EXPECT_EQ(platform::com::clsid_from_progid("AVDBStockRoot", &clsid), S_OK);
    ComPtr<IAVDBStockRoot> root;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBStockRoot, root.out()),
        S_OK);
    return root;
  }
  static ComPtr<IAVDBStockRoot> OpenRoot(BOOL readOnly = FALSE) {
    auto root = NewRoot();
    EXPECT_EQ(root->Open(nullptr, FALSE, readOnly), S_OK);
    return root;
  }
  static std::string DatabasePath() {
    CString path;
    EXPECT_TRUE(CDatabaseSettings().ReadString("DatabaseFile2", path));
    return path;
  }

  static ComPtr<IAVDBStockUnit> OpenUnit(IAVDBStockRoot* root, SHORT type, const char* subtype,
                                         LONG flags, HRESULT expected = S_OK) {
    ComPtr<IAVDBStockUnit> unit;
    EXPECT_EQ(root->CreateStockUnit(Out(unit)), S_OK);
    EXPECT_EQ(unit->Open(type, subtype, flags), expected) << subtype;
    return unit;
  }
  static std::vector<std::string> Units(IAVDBStockRoot* root, const char* filter = "",
                                        const char* sort = "[type], [subtype]") {
    ComPtr<IAVDBEnumStockUnit> e;
    EXPECT_EQ(root->EnumStockUnit(filter, sort, Out(e)), S_OK);
    return e ? Drain<IAVDBEnumStockUnit, IAVDBStockUnit>(e.get())
             : std::vector<std::string>{"no enumerator"};
  }
  static std::vector<std::string> Locations(IAVDBStockRoot* root, const char* filter = "",
                                            const char* sort = "[type], [subtype], [medium #]") {
    ComPtr<IAVDBEnumStockPhysloc2> e;
    EXPECT_EQ(root->EnumStockPhysloc2(filter, sort, Out(e)), S_OK);
    return e ? Drain<IAVDBEnumStockPhysloc2, IAVDBStockPhysloc>(e.get())
             : std::vector<std::string>{"no enumerator"};
  }
  static ComPtr<IAVDBStockShortcut> Shortcut(IAVDBStockRoot* root) {
    ComPtr<IAVDBStockShortcut> s;
    EXPECT_EQ(root->CreateStockShortcut(Out(s)), S_OK);
    return s;
  }
  static std::string KeyAt(IAVDBStockShortcut* s, SHORT type, const char* subtype, LONG number) {
    char* key = reinterpret_cast<char*>(1);
    EXPECT_EQ(s->GetMediumKey(type, subtype, number, &key), S_OK);
    return Take(key);
  }
};

using Strings = std::vector<std::string>;

TEST_F(Stock, TheInstalledServerAnswersByProgIdAndTheRootOpensDatabaseFile2) {
  const struct {
    const char* progid;
    CLSID clsid;
  } classes[] = {
      {"AVDBStockRoot", CLSID_AVDBStockRoot},
      {"AVDBStockUnit", CLSID_AVDBStockUnit},
      {"AVDBEnumStockUnit", CLSID_AVDBEnumStockUnit},
      {"AVDBStockPhysloc", CLSID_AVDBStockPhysloc},
      {"AVDBEnumStockPhysloc", CLSID_AVDBEnumStockPhysloc},
      {"AVDBEnumStockUnit2", CLSID_AVDBEnumStockUnit2},
      {"AVDBEnumStockPhysloc2", CLSID_AVDBEnumStockPhysloc2},
      {"AVDBStockShortcut", CLSID_AVDBStockShortcut},
  };
  for (const auto& c : classes) {
    CLSID clsid{};
    EXPECT_EQ(platform::com::clsid_from_progid(c.progid, &clsid), S_OK) << c.progid;
    EXPECT_TRUE(clsid == c.clsid) << c.progid;
  }

  auto root = NewRoot();
  VARIANT v;
  EXPECT_EQ(root->GetDatabase(&v), E_FAIL);  // not opened yet
  EXPECT_EQ(root->Open(nullptr, FALSE, FALSE), S_OK);
  EXPECT_EQ(root->GetDatabase(&v), S_OK);
  EXPECT_EQ(v.vt, VT_UI1 | VT_BYREF);
  EXPECT_NE(v.byref, nullptr);
  EXPECT_EQ(root->Reserved6(0, 0), E_NOTIMPL);
  EXPECT_EQ(root->Reserved6(-1, 12345), E_NOTIMPL);
  // Close does nothing: the root goes on working.
  EXPECT_EQ(root->Close(), S_OK);
  auto unit = OpenUnit(root.get(), 1, "E:", AVDB_OPEN_INSERT);
  VARIANT parent;
  EXPECT_EQ(unit->GetRoot(&parent), S_OK);
  EXPECT_EQ(parent.vt, VT_UI1 | VT_BYREF);
  EXPECT_EQ(parent.byref, root.get());
  // A commit without a transaction is the engine's refusal.
  EXPECT_EQ(root->CommitTrans(), static_cast<HRESULT>(0x800A0BDAu));
  // A second Open replaces the database; the first file's rows are seen through it.
  unit.reset();
  EXPECT_EQ(root->Open(DatabasePath().c_str(), FALSE, TRUE), S_OK);
  EXPECT_EQ(Units(root.get()), (Strings{"1|E:||0"}));

  // Clone is not offered by any enumerator.
  ComPtr<IAVDBEnumStockUnit> e1;
  ComPtr<IAVDBEnumStockUnit2> e2;
  ComPtr<IAVDBEnumStockPhysloc2> e3;
  ComPtr<IAVDBEnumStockPhysloc> e4;
  ASSERT_EQ(root->EnumStockUnit(nullptr, nullptr, Out(e1)), S_OK);
  ASSERT_EQ(root->EnumStockUnit2(nullptr, nullptr, Out(e2)), S_OK);
  ASSERT_EQ(root->EnumStockPhysloc2(nullptr, nullptr, Out(e3)), S_OK);
  unit = OpenUnit(root.get(), 1, "E:", 0);
  ASSERT_EQ(unit->EnumStockPhysloc(nullptr, nullptr, Out(e4)), S_OK);
  EXPECT_EQ(e1->Clone(), E_NOTIMPL);
  EXPECT_EQ(e2->Clone(), E_NOTIMPL);
  EXPECT_EQ(e3->Clone(), E_NOTIMPL);
  EXPECT_EQ(e4->Clone(), E_NOTIMPL);
}

TEST_F(Stock, AMissingLockedOrForeignFileGivesTheEnginesCode) {
  const fs::path home = platform::path::to_native("C:\\").value();
  std::ofstream(home / "notes.mdb") << "not a database at all";
  CDaoDatabase holder;  // another user holds the installed file exclusively
  holder.Open(DatabasePath().c_str(), TRUE, FALSE);

  const struct {
    const char* path;
    HRESULT expected;
  } cases[] = {
      {"C:\\nowhere\\stock.mdb", static_cast<HRESULT>(0x800A0BD0u)},  // 3024 not found
      {"C:\\notes.mdb", static_cast<HRESULT>(0x800A0D0Fu)},           // 3343 not a database
      {nullptr, static_cast<HRESULT>(0x800A0BE5u)},                   // 3045 in use
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "DatabaseFile2");
    auto root = NewRoot();
    EXPECT_EQ(root->Open(c.path, FALSE, FALSE), c.expected);
    // Nothing works on it, and nothing crashes.
    IAVDBStockUnit* unit = reinterpret_cast<IAVDBStockUnit*>(1);
    EXPECT_EQ(root->CreateStockUnit(&unit), E_FAIL);
    EXPECT_EQ(unit, nullptr);
    IAVDBStockShortcut* shortcut = nullptr;
    EXPECT_EQ(root->CreateStockShortcut(&shortcut), S_OK);
    EXPECT_EQ(shortcut->RegisterMedium(1, "E:", "CD-ROM Drive", 1, 1, "KEY"), E_FAIL);
    shortcut->Release();
    EXPECT_EQ(root->BeginTrans(), E_FAIL);
  }
  holder.Close();
  EXPECT_EQ(NewRoot()->Open(nullptr, FALSE, FALSE), S_OK);
}

TEST_F(Stock, UnitsAreCreatedListedChangedAndDeleted) {
  auto root = OpenRoot();
  auto drive = OpenUnit(root.get(), 1, "E:", 0, kNoCurrentRecord);
  BOOL open = TRUE;
  EXPECT_EQ(drive->IsOpen(&open), S_OK);
  EXPECT_FALSE(open);
  EXPECT_EQ(drive->Open(1, "E:", AVDB_OPEN_INSERT), S_OK);
  EXPECT_EQ(Describe(drive.get()), "1|E:||0");  // no name yet reads as an empty text
  EXPECT_EQ(drive->SetName("CD-ROM Drive"), S_OK);
  EXPECT_EQ(drive->SetMaxMedia(1), S_OK);
  // Another type with the same subtype is another unit; the same pair twice is refused.
  auto changer = OpenUnit(root.get(), 2, "E:", AVDB_OPEN_INSERT);
  EXPECT_EQ(changer->SetFields(0, nullptr, "Changer", 6, AVDB_UNIT_NAME | AVDB_UNIT_MAXMEDIA),
            S_OK);
  OpenUnit(root.get(), 1, "E:", AVDB_OPEN_INSERT, kDuplicateKey);

  EXPECT_EQ(Units(root.get()), (Strings{"1|E:|CD-ROM Drive|1", "2|E:|Changer|6"}));
  EXPECT_EQ(Units(root.get(), "[type] = 2"), (Strings{"2|E:|Changer|6"}));
  EXPECT_EQ(Units(root.get(), "", "[max media] DESC"),
            (Strings{"2|E:|Changer|6", "1|E:|CD-ROM Drive|1"}));

  // Mask 0 touches nothing; each bit one output.
  SHORT type = 77;
  char* text = reinterpret_cast<char*>(2);
  LONG max = 77;
  EXPECT_EQ(changer->GetFields(&type, &text, &text, &max, 0), S_OK);
  EXPECT_EQ(type, 77);
  EXPECT_EQ(max, 77);
  EXPECT_EQ(text, reinterpret_cast<char*>(2));
  EXPECT_EQ(changer->GetFields(nullptr, nullptr, nullptr, &max, AVDB_UNIT_MAXMEDIA), S_OK);
  EXPECT_EQ(max, 6);

  // Read-only: the setter is refused and the row stays.
  auto viewer = OpenUnit(root.get(), 2, "E:", AVDB_OPEN_READONLY);
  EXPECT_EQ(viewer->SetName("Renamed"), static_cast<HRESULT>(0x800A0BD3u));  // 3027
  EXPECT_EQ(Describe(viewer.get()), "2|E:|Changer|6");

  // The unit keeps its root alive after the caller lets go of it.
  root.reset();
  EXPECT_EQ(changer->Delete(), S_OK);
  BOOL deleted = FALSE;
  EXPECT_EQ(changer->IsDeleted(&deleted), S_OK);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(drive->IsDeleted(&deleted), S_OK);
  EXPECT_FALSE(deleted);
  VARIANT v;
  drive->GetRoot(&v);
  EXPECT_EQ(Units(static_cast<IAVDBStockRoot*>(v.byref)), (Strings{"1|E:|CD-ROM Drive|1"}));
}

TEST_F(Stock, TextsWithQuotesAreStoredAndFoundAsGivenAndNeverChangeTheSql) {
  auto root = OpenRoot();
  const char* subtypes[] = {
      "O'Brien's \"drive\"", "x') OR ('1'='1", "'; DELETE FROM unit; --", "[E:]'", "''",
  };
  auto shortcut = Shortcut(root.get());
  LONG n = 0;
  for (const char* subtype : subtypes) {
    SCOPED_TRACE(subtype);
    auto unit = OpenUnit(root.get(), 3, subtype, AVDB_OPEN_INSERT);
    char* back = nullptr;
    EXPECT_EQ(unit->GetSubtype(&back), S_OK);
    EXPECT_EQ(Take(back), subtype);
    // Found again by the exact text; a location with a quoted key beside it.
    OpenUnit(root.get(), 3, subtype, 0);
    const std::string key = std::string("key '") + std::to_string(++n) + "' OR 1=1";
    EXPECT_EQ(shortcut->RegisterMedium(3, subtype, subtype, 1, 1, key.c_str()), S_OK);
    EXPECT_EQ(KeyAt(shortcut.get(), 3, subtype, 1), key);
    auto loc = ComPtr<IAVDBStockPhysloc>();
    ASSERT_EQ(unit->CreateStockPhysloc(Out(loc)), S_OK);
    EXPECT_EQ(loc->Open(1, 0), S_OK);
    EXPECT_EQ(Describe(loc.get()), "3|" + std::string(subtype) + "|1|" + key);
  }
  // Nothing matched more than its own text, and nothing was deleted.
  EXPECT_EQ(Units(root.get()).size(), std::size(subtypes));
  EXPECT_EQ(Locations(root.get()).size(), std::size(subtypes));
  OpenUnit(root.get(), 3, "O'Brien's", 0, kNoCurrentRecord);
  EXPECT_EQ(KeyAt(shortcut.get(), 3, "x", 1), "(null)");
}

TEST_F(Stock, LocationsAreCreatedAndLookedUpByMediaKey) {
  auto root = OpenRoot();
  auto changer = OpenUnit(root.get(), 2, "Changer 1", AVDB_OPEN_INSERT);
  ComPtr<IAVDBStockPhysloc> slot3, slot5, other;
  ASSERT_EQ(changer->CreateStockPhysloc(Out(slot3)), S_OK);
  EXPECT_EQ(slot3->Open(3, 0), kNoCurrentRecord);
  EXPECT_EQ(slot3->Open(3, AVDB_OPEN_INSERT), S_OK);
  EXPECT_EQ(Describe(slot3.get()), "2|Changer 1|3|0");  // no key stored yet
  EXPECT_EQ(slot3->SetMediumKey("KEY3"), S_OK);
  ASSERT_EQ(changer->CreateStockPhysloc(Out(slot5)), S_OK);
  EXPECT_EQ(slot5->Open(5, AVDB_OPEN_INSERT), S_OK);
  EXPECT_EQ(slot5->SetFields(0, nullptr, 0, "KEY5", AVDB_PHYSLOC_MEDIUMKEY), S_OK);
  ASSERT_EQ(changer->CreateStockPhysloc(Out(other)), S_OK);
  EXPECT_EQ(other->Open(5, AVDB_OPEN_INSERT), kDuplicateKey);

  // Where is KEY5? (the look-up the catalogue's location functions make)
  ComPtr<IAVDBEnumStockPhysloc2> e;
  ASSERT_EQ(root->EnumStockPhysloc2("[medium key] = 'KEY5'", "[type],[subtype],[medium #]", Out(e)),
            S_OK);
  IAVDBStockPhysloc* found = nullptr;
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(1, &found, &fetched), S_OK);
  ASSERT_EQ(fetched, 1u);
  LONG number = -1;
  char* key = nullptr;
  EXPECT_EQ(found->GetFields(nullptr, nullptr, &number, &key, 12), S_OK);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(Take(key), "KEY5");
  SHORT type = -1;
  char* subtype = nullptr;
  EXPECT_EQ(found->GetFields(&type, &subtype, &number, nullptr, 7), S_OK);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(Take(subtype), "Changer 1");
  found->Release();

  // The setters do not keep a key in one place; only RegisterMedium does.
  EXPECT_EQ(slot3->SetMediumKey("KEY5"), S_OK);
  EXPECT_EQ(Locations(root.get(), "[medium key] = 'KEY5'").size(), 2u);
  EXPECT_EQ(slot3->Delete(), S_OK);
  EXPECT_EQ(Locations(root.get()), (Strings{"2|Changer 1|5|KEY5"}));

  // A location of a unit that stands on no row looks for type 0 and an empty subtype.
  ComPtr<IAVDBStockUnit> unplaced;
  ASSERT_EQ(root->CreateStockUnit(Out(unplaced)), S_OK);
  ComPtr<IAVDBStockPhysloc> nowhere;
  ASSERT_EQ(unplaced->CreateStockPhysloc(Out(nowhere)), S_OK);
  EXPECT_EQ(nowhere->Open(5, 0), kNoCurrentRecord);
}

TEST_F(Stock, RegisterMediumMovesAKeyFromAChangerSlotToADriveInOneTransaction) {
  auto root = OpenRoot();
  auto shortcut = Shortcut(root.get());
  EXPECT_EQ(KeyAt(shortcut.get(), 1, "E:", 1), "(null)");  // empty table
  for (LONG slot = 1; slot <= 3; ++slot) {
    const std::string key = "KEY" + std::to_string(slot);
    ASSERT_EQ(shortcut->RegisterMedium(2, "Changer 1", "CD Changer", 3, slot, key.c_str()), S_OK);
  }
  // The disc of slot 2 goes into the drive.
  EXPECT_EQ(shortcut->RegisterMedium(AVDB_UNIT_CDROM, "E:", "CD-ROM Drive", 1, 1, "KEY2"), S_OK);
  EXPECT_EQ(Locations(root.get()),
            (Strings{"1|E:|1|KEY2", "2|Changer 1|1|KEY1", "2|Changer 1|3|KEY3"}));
  EXPECT_EQ(Units(root.get()), (Strings{"1|E:|CD-ROM Drive|1", "2|Changer 1|CD Changer|3"}));
  EXPECT_EQ(KeyAt(shortcut.get(), 2, "Changer 1", 2), "(null)");
  EXPECT_EQ(KeyAt(shortcut.get(), 1, "E:", 1), "KEY2");

  // The same again changes nothing; another key replaces the one in the position; an
  // existing unit takes the new name and size.
  EXPECT_EQ(shortcut->RegisterMedium(1, "E:", "CD-ROM Drive", 1, 1, "KEY2"), S_OK);
  EXPECT_EQ(shortcut->RegisterMedium(1, "E:", "Drive E", 2, 1, "KEY9"), S_OK);
  EXPECT_EQ(Locations(root.get(), "[type] = 1"), (Strings{"1|E:|1|KEY9"}));
  EXPECT_EQ(Units(root.get(), "[type] = 1"), (Strings{"1|E:|Drive E|2"}));

  // No key empties the position and leaves the unit; an empty position is refused.
  EXPECT_EQ(shortcut->RegisterMedium(1, "E:", nullptr, 0, 1, nullptr), S_OK);
  EXPECT_EQ(shortcut->RegisterMedium(1, "E:", nullptr, 0, 1, nullptr), kNoCurrentRecord);
  EXPECT_EQ(Locations(root.get(), "[type] = 1"), Strings{});
  EXPECT_EQ(Units(root.get(), "[type] = 1"), (Strings{"1|E:|Drive E|2"}));

  // The registration is part of a caller's transaction.
  ASSERT_EQ(root->BeginTrans(), S_OK);
  EXPECT_EQ(shortcut->RegisterMedium(1, "F:", "CD-ROM Drive", 1, 1, "KEY1"), S_OK);
  ASSERT_EQ(root->Rollback(), S_OK);
  EXPECT_EQ(Locations(root.get()), (Strings{"2|Changer 1|1|KEY1", "2|Changer 1|3|KEY3"}));

  // A read-only root refuses, and nothing changes.
  auto reader = OpenRoot(TRUE);
  EXPECT_EQ(Shortcut(reader.get())->RegisterMedium(1, "E:", "CD-ROM Drive", 1, 1, "KEY3"),
            static_cast<HRESULT>(0x800A0BD3u));
  EXPECT_EQ(Locations(root.get()), (Strings{"2|Changer 1|1|KEY1", "2|Changer 1|3|KEY3"}));
}

// A step that fails after others have written undoes them all: the unit made and the
// key taken from its old place come back as they were.
TEST_F(Stock, ARegistrationThatFailsHalfwayChangesNothing) {
  {
    auto root = OpenRoot();
    ASSERT_EQ(Shortcut(root.get())->RegisterMedium(2, "Changer 1", "CD Changer", 3, 1, "KEY1"),
              S_OK);
  }
  {
    // The file refuses one position (as a full disk or a damaged page would refuse it).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(platform::path::to_native(DatabasePath()).value().c_str(), &db),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON physloc WHEN NEW.subtype = 'Z:' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto root = OpenRoot();
  auto shortcut = Shortcut(root.get());
  EXPECT_TRUE(FAILED(shortcut->RegisterMedium(1, "Z:", "CD-ROM Drive", 1, 1, "KEY1")));
  EXPECT_EQ(Units(root.get()), (Strings{"2|Changer 1|CD Changer|3"}));
  EXPECT_EQ(Locations(root.get()), (Strings{"2|Changer 1|1|KEY1"}));
  // The root's transaction is over: the next registration works on its own.
  EXPECT_EQ(shortcut->RegisterMedium(1, "E:", "CD-ROM Drive", 1, 1, "KEY1"), S_OK);
  EXPECT_EQ(Locations(root.get()), (Strings{"1|E:|1|KEY1"}));
  EXPECT_EQ(root->CommitTrans(), static_cast<HRESULT>(0x800A0BDAu));
}

TEST_F(Stock, EnumeratorsNextSkipAndResetAsPromised) {
  auto root = OpenRoot();
  // Empty results.
  ComPtr<IAVDBEnumStockUnit> e;
  ASSERT_EQ(root->EnumStockUnit(nullptr, nullptr, Out(e)), S_OK);
  IAVDBStockUnit* units[5] = {};
  ULONG fetched = 99;
  EXPECT_EQ(e->Next(1, units, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Skip(1), kNoCurrentRecord);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(0, nullptr, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);

  for (const char* subtype : {"A", "B", "C", "D", "E"})
    OpenUnit(root.get(), 1, subtype, AVDB_OPEN_INSERT);
  // Reset runs the query again: the units written since are seen.
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ((Drain<IAVDBEnumStockUnit, IAVDBStockUnit>(e.get(), 5).size()), 5u);

  e.reset();
  ASSERT_EQ(root->EnumStockUnit("", "[subtype]", Out(e)), S_OK);
  auto next = [&](ULONG count) {
    std::string got;
    ULONG n = 0;
    EXPECT_EQ(e->Next(count, units, &n), S_OK);
    for (ULONG i = 0; i < n; ++i) {
      char* s = nullptr;
      units[i]->GetSubtype(&s);
      got += Take(s);
      units[i]->Release();
    }
    return got;
  };
  EXPECT_EQ(next(2), "AB");
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ(next(5), "DE");
  EXPECT_EQ(next(1), "");
  EXPECT_EQ(e->Skip(1), kNoCurrentRecord);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(next(1), "A");
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(e->Skip(-1), S_OK);
  EXPECT_EQ(next(1), "C");

  // Objects handed out outlive their enumerator.
  ULONG n = 0;
  ASSERT_EQ(e->Next(1, units, &n), S_OK);
  ASSERT_EQ(n, 1u);
  e.reset();
  EXPECT_EQ(units[0]->SetName("Drive D"), S_OK);
  EXPECT_EQ(Describe(units[0]), "1|D|Drive D|0");
  units[0]->Release();

  // A filter the engine rejects: its code, and no enumerator.
  IAVDBEnumStockUnit* bad = reinterpret_cast<IAVDBEnumStockUnit*>(1);
  EXPECT_NE(root->EnumStockUnit("[no such column] = 1", nullptr, &bad), S_OK);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(Stock, UnitsWithMediaAreListedOnceAndOrphanLocationsStopTheWalk) {
  auto root = OpenRoot();
  auto shortcut = Shortcut(root.get());
  ASSERT_EQ(shortcut->RegisterMedium(2, "Changer 1", "CD Changer", 6, 1, "K1"), S_OK);
  ASSERT_EQ(shortcut->RegisterMedium(2, "Changer 1", "CD Changer", 6, 4, "K4"), S_OK);
  ASSERT_EQ(shortcut->RegisterMedium(1, "E:", "CD-ROM Drive", 1, 1, "K9"), S_OK);
  OpenUnit(root.get(), 1, "F:", AVDB_OPEN_INSERT);  // holds nothing

  auto with_media = [&](const char* filter, const char* sort) {
    ComPtr<IAVDBEnumStockUnit2> e;
    EXPECT_EQ(root->EnumStockUnit2(filter, sort, Out(e)), S_OK);
    return e ? Drain<IAVDBEnumStockUnit2, IAVDBStockUnit>(e.get()) : Strings{"no enumerator"};
  };
  EXPECT_EQ(with_media(nullptr, "unit.[type] DESC"),
            (Strings{"2|Changer 1|CD Changer|6", "1|E:|CD-ROM Drive|1"}));
  EXPECT_EQ(with_media("physloc.[medium key] = 'K9'", nullptr), (Strings{"1|E:|CD-ROM Drive|1"}));

  // Deleting the drive's unit row leaves its location without a unit: the walk over all
  // locations stops there until the caller skips the row.
  auto drive = OpenUnit(root.get(), 1, "E:", 0);
  ASSERT_EQ(drive->Delete(), S_OK);
  EXPECT_EQ(with_media(nullptr, nullptr), (Strings{"2|Changer 1|CD Changer|6"}));
  ComPtr<IAVDBEnumStockPhysloc2> e;
  ASSERT_EQ(root->EnumStockPhysloc2(nullptr, "[type], [medium #]", Out(e)), S_OK);
  IAVDBStockPhysloc* locs[3] = {};
  ULONG fetched = 99;
  EXPECT_EQ(e->Next(3, locs, &fetched), kNoCurrentRecord);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Next(1, locs, &fetched), kNoCurrentRecord);
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ((Drain<IAVDBEnumStockPhysloc2, IAVDBStockPhysloc>(e.get())),
            (Strings{"2|Changer 1|1|K1", "2|Changer 1|4|K4"}));
}

// A setter that the engine refuses leaves the object showing the row as stored, and the
// refused value is not saved by a later edit.
TEST_F(Stock, ARefusedSetterLeavesTheRowAsStored) {
  auto root = OpenRoot();
  OpenUnit(root.get(), 1, "E:", AVDB_OPEN_INSERT);
  auto f = OpenUnit(root.get(), 1, "F:", AVDB_OPEN_INSERT);
  EXPECT_EQ(f->SetSubtype("E:"), kDuplicateKey);
  char* subtype = nullptr;
  EXPECT_EQ(f->GetSubtype(&subtype), S_OK);
  EXPECT_EQ(Take(subtype), "F:");
  EXPECT_EQ(f->SetName("Drive F"), S_OK);
  EXPECT_EQ(Units(root.get()), (Strings{"1|E:||0", "1|F:|Drive F|0"}));

  auto changer = OpenUnit(root.get(), 2, "C1", AVDB_OPEN_INSERT);
  ComPtr<IAVDBStockPhysloc> a, b;
  ASSERT_EQ(changer->CreateStockPhysloc(Out(a)), S_OK);
  ASSERT_EQ(changer->CreateStockPhysloc(Out(b)), S_OK);
  ASSERT_EQ(a->Open(1, AVDB_OPEN_INSERT), S_OK);
  ASSERT_EQ(b->Open(2, AVDB_OPEN_INSERT), S_OK);
  EXPECT_EQ(b->SetMediumNumber(1), kDuplicateKey);
  LONG number = -1;
  EXPECT_EQ(b->GetMediumNumber(&number), S_OK);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(b->SetMediumKey("K2"), S_OK);
  EXPECT_EQ(Locations(root.get()), (Strings{"2|C1|1|0", "2|C1|2|K2"}));
}

// A unit's location enumerator hands out only that unit's positions, each object on its
// own row, whatever the filter.
TEST_F(Stock, AUnitsLocationEnumeratorListsOnlyItsOwnPositions) {
  auto root = OpenRoot();
  auto shortcut = Shortcut(root.get());
  ASSERT_EQ(shortcut->RegisterMedium(2, "A", "Changer A", 6, 1, "A1"), S_OK);
  ASSERT_EQ(shortcut->RegisterMedium(2, "A", "Changer A", 6, 2, "A2"), S_OK);
  ASSERT_EQ(shortcut->RegisterMedium(2, "B", "Changer B", 6, 1, "B1"), S_OK);
  ASSERT_EQ(shortcut->RegisterMedium(2, "B", "Changer B", 6, 3, "B3"), S_OK);
  auto a = OpenUnit(root.get(), 2, "A", 0);
  const struct {
    const char* filter;
    Strings expected;
  } cases[] = {
      {"", {"2|A|1|A1", "2|A|2|A2"}},
      {nullptr, {"2|A|1|A1", "2|A|2|A2"}},
      {"[medium #] = 1", {"2|A|1|A1"}},
      {"[medium key] = 'B3'", {}},
      {"(1=1) OR (1=1)", {"2|A|1|A1", "2|A|2|A2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter ? c.filter : "NULL");
    ComPtr<IAVDBEnumStockPhysloc> e;
    ASSERT_EQ(a->EnumStockPhysloc(c.filter, "[medium #]", Out(e)), S_OK);
    EXPECT_EQ((Drain<IAVDBEnumStockPhysloc, IAVDBStockPhysloc>(e.get())), c.expected);
  }
}

// Without the installation's setting, a root opened without a path fails cleanly.
TEST(StockWithoutSettings, OpenWithoutAPathNeedsDatabaseFile2) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const std::string library =
      (testkit::bin_dir().parent_path() / "lib" / "libDeviceCatalog.so").string();
  ASSERT_EQ(RunProgram("zentaro-regsvr", {library}), 0u);
  {
    ComPtr<IAVDBStockRoot> root;
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAVDBStockRoot, root.out()),
              S_OK);
    EXPECT_EQ(root->Open(nullptr, FALSE, FALSE), E_FAIL);
    VARIANT v;
    EXPECT_EQ(root->GetDatabase(&v), E_FAIL);
    EXPECT_EQ(v.byref, nullptr);
    IAVDBEnumStockPhysloc2* e = reinterpret_cast<IAVDBEnumStockPhysloc2*>(1);
    EXPECT_EQ(root->EnumStockPhysloc2(nullptr, nullptr, &e), E_FAIL);
    EXPECT_EQ(e, nullptr);
    // The current user's setting is read (here it names a file that is not there).
    ASSERT_TRUE(CDatabaseSettings().WriteString("DatabaseFile2", "C:\\gone\\stock.mdb"));
    EXPECT_EQ(root->Open(nullptr, FALSE, FALSE), static_cast<HRESULT>(0x800A0BD0u));
    EXPECT_EQ(root->GetDatabase(&v), E_FAIL);
  }
  CoUninitialize();
}

}  // namespace
