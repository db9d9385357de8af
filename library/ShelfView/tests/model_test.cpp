// The library's model on the installed catalogue: content and package records, the
// collections, the column sets and the contents table, each case against the real
// database files (the content catalogue and the peripheral one).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Collections.h"
#include "ContentsRecord.h"
#include "ListColumns.h"
#include "PackageRecord.h"
#include "PlayListDoc.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "fixture.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"
#include "testkit/lnk.h"
#include "testkit/media_files.h"

namespace {

using namespace shelfview;
using namespace shelfview_test;

// A report list in a hidden window, as the window's contents list.
class List {
 public:
  // The parent popup lacks WS_VISIBLE, so the list stays off screen even though it has the style
  // itself. It is still a real list control, and rows, cell texts and column widths can be read
  // back from it.
  List() {
    parent_ = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr);
    list.Create(LVS_REPORT | WS_VISIBLE, CRect(0, 0, 580, 380), CWnd::FromHandle(parent_), 1000);
  }
  // The list goes before its parent: destroying the parent first would take the child window with
  // it, and list.DestroyWindow() would then work on a window already gone.
  ~List() {
    list.DestroyWindow();
    DestroyWindow(parent_);
  }
  int Rows() const { return list.GetItemCount(); }
  CString Cell(int row, int column) const { return list.GetItemText(row, column); }
  CListCtrl list;

 private:
  HWND parent_ = nullptr;
};

// Fixture for the tests below: a catalogue, the texts of the message boxes shown, and the reply to
// yes/no questions. The test framework builds a new object for every test, so boxes starts empty
// and answer starts as IDYES.
class Model : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::clear_message_box_calls();
    // Message boxes are answered here without a user: a yes/no box gets `answer`, others get IDOK.
    // Texts are recorded in order, so a test can check both that a message came and that no second
    // one did. The hook captures `this`.
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return (call.type & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
    });
  }
  // The hook points into this fixture, so it has to be removed before the object is destroyed; a
  // later message box would otherwise write into a dead vector.
  void TearDown() override { platform::ui::set_message_box_hook(nullptr); }

  // A package object selected on `id`, as the document's records get it.
  IAVDBPackage* PackageObject(long id) {
    // The caller receives the object with its reference. Tests that use it directly call Release
    // once they have made a content from it.
    IAVDBPackage* p = nullptr;
    cat.Root()->CreatePackage(&p);
    p->SelectById(id, AVDB_SELECT_ENUM);
    return p;
  }
  // The contents of package `id`, loaded as the document loads them.
  std::unique_ptr<CContentsCollection> Contents(long id) {
    // The record is kept in package_ so that the package object outlasts this call while the test
    // works with the collection. A second call in the same test replaces it, so finish with the
    // first collection before asking for another.
    package_.reset(new CPackageRecord(PackageObject(id), false));
    return std::make_unique<CContentsCollection>(cat.Root(), nullptr, package_->GetPackageObject());
  }

  Catalogue cat;
  std::vector<std::string> boxes;
  int answer = IDYES;
  // Declared after cat and therefore destroyed before it: the record lets go of its package while
  // the catalogue still exists.
  std::unique_ptr<CPackageRecord> package_;
};

// ---- Content records -------------------------------------------------------------------------

TEST_F(Model, AContentRecordRendersItselfForTheListLabelsTheClipboardAndTheDialog) {
  const long p = cat.Package("Renderings");
  // 3723.9 seconds are 1 hour, 2 minutes and 3.9 seconds; the fraction is dropped, not rounded,
  // giving 01:02:03. The line break in the memo becomes one blank in the list.
  cat.Content(p, {"Whole", "WAVE", 3723.9, "Music\\w.wav", "", "first line\r\nsecond line"});
  cat.Content(p, {"Short", "MPEG", 307, "Music\\s.mpg", "", "one line"});
  // A length of -1 means unknown, and the renderings differ: "To end" in the list, an empty label
  // duration, and the illegal-information text in the dialog. The memo mixes both kinds of line
  // end, and either becomes a single blank.
  cat.Content(p, {"Unknown", "WAVE", -1, "Music\\u.wav", "", "a\nb\r\nc"});
  List l;
  auto contents = Contents(p);
  ASSERT_EQ(contents->GetCount(), 3);
  // The widths are loaded before the columns are made, because the columns take them at creation;
  // the columns in turn have to exist before ShowAll fills their cells.
  LoadContentsColumnWidths();
  MakeContentsColumns(&l.list);
  contents->ShowAll(&l.list);

  struct Row {
    const char *order, *name, *format, *time, *memo, *clip, *duration, *dialogLength;
  };
  // The clip texts start at the tab after the contents ID, which is known only once the catalogue
  // has assigned it and is put in front in the loop below. The length is written there as plain
  // seconds with six decimals, so the fraction lost in the list survives on the clipboard.
  const Row rows[] = {
      {"1", "Whole", "WAVE", "01:02:03", "first line second line",
       "\tWhole\tWAVE\t3723.900000\tMusic\\w.wav\r\n", "01:02'03\"", "01:02:03"},
      {"2", "Short", "MPEG", "00:05:07", "one line", "\tShort\tMPEG\t307.000000\tMusic\\s.mpg\r\n",
       "05'07\"", "00:05:07"},
      {"3", "Unknown", "WAVE", "To end", "a b c", "\tUnknown\tWAVE\t-1.000000\tMusic\\u.wav\r\n",
       "", "!!Illegal information!!"},
  };
  CString numbers, names, durations;
  // The three strings run in parallel, one line per content, so line n of each belongs to the same
  // content. That is why an unknown length must still produce its line end.
  contents->AppendLabelLines(numbers, names, durations);
  EXPECT_EQ(numbers, "1\n2\n3\n");
  EXPECT_EQ(names, "Whole\nShort\nUnknown\n");
  // A content without a length has an empty duration line.
  EXPECT_EQ(durations, "01:02'03\"\n05'07\"\n\n");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Row& r = rows[i];
    EXPECT_EQ(l.Cell(i, 0), r.order);
    EXPECT_EQ(l.Cell(i, 1), r.name);
    EXPECT_EQ(l.Cell(i, 2), r.format);
    EXPECT_EQ(l.Cell(i, 3), r.time);
    EXPECT_EQ(l.Cell(i, 4), r.memo);
    CContentsRecord* record = nullptr;
    ASSERT_TRUE(contents->GetAt(i, &record));
    CString line;
    record->AppendClipboardLine(line);
    EXPECT_EQ(line, CString::Formatted("%ld", record->contentsID) + r.clip);
    EXPECT_EQ(record->DialogFields().length, r.dialogLength);
  }
  // Dates: the catalogue's own (formatted); a valid day 0.0 is no date at all.
  CContentsRecord* first = nullptr;
  contents->GetAt(0, &first);
  first->creationDateTime = COleDateTime(2001, 2, 3, 4, 5, 6);
  first->modificationDateTime = COleDateTime();
  EXPECT_EQ(first->DialogFields().created, "2001/02/03 04:05:06");
  EXPECT_EQ(first->DialogFields().modified, "!!Illegal information!!");
}

TEST_F(Model, ANameOf128BytesIsTakenAnd129AreRefusedWithTheOldNameKept) {
  const long p = cat.Package("Names");
  cat.Content(p, {"Old"});
  auto contents = Contents(p);
  CContentsRecord* record = nullptr;
  ASSERT_TRUE(contents->GetAt(0, &record));
  std::string kana;
  for (int i = 0; i < 64; ++i) kana += "あ";  // 128 bytes in the multibyte form
  // The limit counts bytes of the multibyte form, not characters: 64 x 2 + 1 = 129 bytes is
  // refused although the text has only 65 characters. Refusal means a return of 0, one message and
  // an untouched name.
  EXPECT_EQ(record->SetName(kana + "x"), 0);
  EXPECT_EQ(record->name, "Old");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Title");
  EXPECT_EQ(record->SetName(kana), 1);
  ASSERT_TRUE(record->Save());
  EXPECT_EQ(cat.Text("SELECT name FROM contents WHERE [contents ID] = " +
                     std::to_string(record->contentsID)),
            kana);
}

TEST_F(Model, SavingWithALocationRegistersTheUnitWithItsCapacity) {
  const long p = cat.Package("Places");
  cat.Content(p, {"Drive", "WAVE", 10, "a.wav", "KEY-DRIVE"});
  cat.Content(p, {"Changer", "CD Audio", 10, "Track01.cda", "KEY-CHANGER"});
  auto contents = Contents(p);
  struct Case {
    int row;
    short type;
    const char* subtype;
    long number, capacityBefore, capacityAfter;
  };
  // Neither capacity passed in is a usable number. The unit of type 1 is then registered with room
  // for one medium, and the changer, type 2, with 200.
  const Case cases[] = {{0, 1, "E:", 1, 0, 1}, {1, 2, "CD2", 17, -1, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    CContentsRecord* r = nullptr;
    ASSERT_TRUE(contents->GetAt(c.row, &r));
    r->SetUnitType(c.type);
    r->SetUnitSubtype(c.subtype);
    r->SetMediumNumber(c.number);
    r->SetMaxMedia(c.capacityBefore);
    ASSERT_TRUE(r->SaveWithLocation());
    EXPECT_EQ(cat.Capacity(c.subtype), c.capacityAfter);
    // Read back through the catalogue: the content is where it was put.
    EXPECT_EQ(r->GetUnitSubtype(), c.subtype);
    EXPECT_EQ(r->GetMediumNumber(), c.number);
  }
  EXPECT_TRUE(cat.Root());
  // This relies on the loop above, which gave row 1 the unit type 2 and row 0 the type 1.
  EXPECT_EQ(contents->IsChangerContent(1), 1);
  EXPECT_EQ(contents->IsChangerContent(0), 0);
}

TEST_F(Model, AFileIsJoinedToItsDriveWithOneBackslashAndANetworkPathStaysWhole) {
  namespace media = testkit::media;
  // The data size sets the playing time: 44100 frames a second x 4 bytes a frame (two channels of
  // 16 bits) x 3 gives three seconds.
  media::write_file(*platform::path::to_native("C:\\Music\\tone.wav"),
                    media::wave(1, 2, 44100, 16, 44100 * 4 * 3));
  const long p = cat.Package("Files");
  struct Case {
    const char *key, *base, *path, *name, *location, *subtype;
    double seconds;
  };
  // The first two rows differ only in the leading backslash. Both must reach the same file, which
  // the 3.0 seconds prove, while the location is kept as it was given. The network file does not
  // exist, yet the call succeeds, with no unit and the length left at -1.
  const Case cases[] = {
      {"KEY-C", "C:", "Music\\tone.wav", "tone.wav", "Music\\tone.wav", "C:", 3.0},
      {"KEY-C", "C:", "\\Music\\tone.wav", "tone.wav", "\\Music\\tone.wav", "C:", 3.0},
      {"", "", "\\\\server\\share\\far.wav", "far.wav", "\\\\server\\share\\far.wav", "", -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    IAVDBPackage* package = PackageObject(p);
    IAVDBContents* object = nullptr;
    package->CreateContents(&object);
    // The record is built on the content object before the package reference is released; from
    // then on the test works through the record alone.
    CContentsRecord record(cat.Root(), nullptr, object);
    package->Release();
    // Starting from -1 shows where the length comes from: 3.0 can only have been read from the
    // file, and -1 at the end means nothing was read.
    record.lengthRSec = -1;
    ASSERT_EQ(record.SetFromFile(c.key, c.base, c.path, "WAVE"), 1);
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.GetLocation(), c.location);
    EXPECT_EQ(record.GetUnitSubtype(), c.subtype);
    EXPECT_NEAR(record.lengthRSec, c.seconds, 0.05);
  }
}

TEST_F(Model, ATitleFromAFileIsCutTo128BytesOnACharacterBoundary) {
  const long p = cat.Package("Long titles");
  IAVDBPackage* package = PackageObject(p);
  IAVDBContents* object = nullptr;
  package->CreateContents(&object);
  package->Release();
  CContentsRecord record(cat.Root(), nullptr, object);
  // No such file: the name comes from the path, 65 characters of two bytes each in the
  // multibyte form (130 bytes), cut back to 128.
  std::string title;
  for (int i = 0; i < 65; ++i) title += "漢";
  // A title that is too long is shortened here and the call still returns 1, whereas SetName
  // refuses such a name. Of the 130 bytes the last two go, which is exactly one character, so 64
  // remain.
  ASSERT_EQ(record.SetFromFile("", "", "\\\\nas\\" + title, "WAVE"), 1);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "漢";
  EXPECT_EQ(record.name, expected);
}

// ---- Package records ---------------------------------------------------------------------------

TEST_F(Model, SaveFieldsLeavesTheNameAndSaveAllWritesIt) {
  const long p = cat.Package("Before", "My Select", "Creator one");
  CPackageRecord record(PackageObject(p), false);
  record.SetName("After");
  record.SetCreator("Creator two");
  record.SetMemo("line one\r\nline two");
  // SaveFields writes the creator but not the name, and then reads the record again. The unsaved
  // "After" is lost in that step, which is why SetName is called a second time before SaveAll.
  record.SaveFields();
  EXPECT_EQ(cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(p)),
            "Before");
  EXPECT_EQ(cat.Text("SELECT creator FROM package WHERE [package ID] = " + std::to_string(p)),
            "Creator two");
  EXPECT_EQ(record.name, "Before");  // read again after the save
  record.SetName("After");
  EXPECT_EQ(record.SaveAll(), 1);
  EXPECT_EQ(cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(p)),
            "After");
}

TEST_F(Model, ATakenNameIsReportedOnlyWhenTheQuietSaveIsNotAsked) {
  cat.Package("Taken");
  const long p = cat.Package("Mine");
  CPackageRecord record(PackageObject(p), false);
  record.SetName("Taken");
  EXPECT_EQ(record.SaveAll(), 0);
  EXPECT_TRUE(record.NameTaken());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "The package name \"Taken\" has already been registered");
  // The flag belongs to the module, not to the record, so it has to be put back before anything
  // else runs. The check in between is an EXPECT, which does not leave the test on failure, so the
  // reset is still reached.
  Module().quietSave = true;
  EXPECT_EQ(record.SaveAll(), 0);
  Module().quietSave = false;
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(cat.Text("SELECT name FROM package WHERE [package ID] = " + std::to_string(p)), "Mine");
}

TEST_F(Model, DiscKindsAndTheHeaderAndDialogTexts) {
  for (const auto& [kind, disc] : std::vector<std::pair<std::string, int>>{
           {"CD", 1}, {"CD Audio", 1}, {"VIDEO CD", 1}, {"My Select", 0}, {"Album", 0}}) {
    // A record without a package object is enough, since the answer depends on the kind text
    // alone. "Album" shows that a kind is not taken for a disc merely because it sounds like one.
    CPackageRecord r;
    r.kind = kind.c_str();
    EXPECT_EQ(r.IsDiscPackage(), disc) << kind;
  }
  CPackageRecord r;
  // 3723.456 loses its fraction and zero is a proper length. For -1 a package's dialog says "To
  // end", unlike a content's dialog, which shows the illegal-information text for the same value.
  for (const auto& [seconds, dialog] : std::vector<std::pair<double, std::string>>{
           {3723.456, "01:02:03"}, {0, "00:00:00"}, {-1.0, "To end"}}) {
    r.lengthSec = seconds;
    EXPECT_EQ(r.DialogFields().length, dialog) << seconds;
  }
}

TEST_F(Model, SavingTheLinksGivesExactlyTheListInOrderCutAndTitled) {
  const long p = cat.Package("Links");
  CPackageRecord record(PackageObject(p), false);
  record.AddUrl({"old", "http://old.example/"});
  // This link is saved first so that the later save has something to replace; the count of 3
  // below, not 4, shows that the old row is gone.
  ASSERT_EQ(record.SaveUrls(), 1);
  const std::string longTitle(230, 't'), longUrl = "http://x/" + std::string(230, 'u');
  record.SetUrlCount(0);
  record.AddUrl({"", "http://a.example/"});
  // Title and address are each cut to 200 characters: the title from 230, the address from 9 + 230
  // = 239. The empty title before it is stored as the word "title".
  record.AddUrl({longTitle.c_str(), longUrl.c_str()});
  record.AddUrl({"third", "http://c.example/"});
  ASSERT_EQ(record.SaveUrls(), 1);
  const std::string where = " FROM pkgurl WHERE [package ID] = " + std::to_string(p);
  EXPECT_EQ(cat.Scalar("SELECT COUNT(*)" + where), 3);
  EXPECT_EQ(cat.Text("SELECT title" + where + " AND [order] = 1"), "title");
  EXPECT_EQ(cat.Text("SELECT title" + where + " AND [order] = 2"), std::string(200, 't'));
  EXPECT_EQ(cat.Text("SELECT url" + where + " AND [order] = 2"), longUrl.substr(0, 200));
  EXPECT_EQ(cat.Text("SELECT title" + where + " AND [order] = 3"), "third");
  // A new record has to get the links from the catalogue, not from the list built above. Its
  // indexes count from 0 while the [order] column counts from 1, so index 2 is the third link and
  // index 3 is already past the end.
  CPackageRecord again(PackageObject(p), false);
  int count = 0;
  again.GetUrlCount(count);
  EXPECT_EQ(count, 3);
  CPackageUrl entry;
  EXPECT_EQ(again.GetUrl(3, entry), 0);
  EXPECT_EQ(again.GetUrl(2, entry), 1);
  EXPECT_EQ(entry.url, "http://c.example/");
}

TEST_F(Model, ContentsFromATextAreAddedLineByLineUpToABadLineAsCopies) {
  const long source = cat.Package("Source");
  const long first = cat.Content(source, {"First"});
  const long third = cat.Content(source, {"Third"});
  const long target = cat.Package("Target", "CD Audio");
  CPackageRecord record(PackageObject(target), false);
  // A line is a contents ID, a tab and more text, ended by CR LF. The ID 0 makes the second line
  // bad: the first stays added, the third is not reached although it is valid, and the call
  // returns 0.
  const std::string text =
      std::to_string(first) + "\tFirst\r\n0\tbad\r\n" + std::to_string(third) + "\tThird\r\n";
  EXPECT_EQ(record.AddContentsFromText(text.c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "\"0\tbad\" is the data format that can not copy the clipboard");
  const std::string positions = "FROM [order] WHERE [package ID] = " + std::to_string(target);
  ASSERT_EQ(cat.Scalar("SELECT COUNT(*) " + positions), 1);
  // The addition is a copy of its own: renaming it leaves the source alone; the package
  // became a playlist of the user's.
  const long copy = cat.Scalar("SELECT [contents ID] " + positions);
  EXPECT_NE(copy, first);
  cat.Sql("UPDATE contents SET name = 'Renamed' WHERE [contents ID] = " + std::to_string(copy));
  EXPECT_EQ(cat.Text("SELECT name FROM contents WHERE [contents ID] = " + std::to_string(first)),
            "First");
  record.Load();
  EXPECT_EQ(record.kind, "My Select");
  // A last line without its line end is never read.
  boxes.clear();
  // The unfinished line counts neither as an addition nor as an error: the call returns 1, no
  // message appears and the package keeps its single content.
  EXPECT_EQ(record.AddContentsFromText((std::to_string(third) + "\tno end").c_str()), 1);
  EXPECT_EQ(cat.Scalar("SELECT COUNT(*) " + positions), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Model, TheCoverIsTheFirstPictureNotDerivedElseTheFirst) {
  const long p = cat.Package("Covers");
  // Each thumbnail of its own format, as the catalogue names its rows (true is -1).
  auto thumb = [&](const char* file, bool derived) {
    cat.Sql(
        "INSERT INTO pkgthumb ([package ID], [format ID], filename, derived, replicated) "
        "VALUES (" +
        std::to_string(p) + ", " + std::to_string(cat.Format(std::string("BMP ") + file)) + ", '" +
        file + "', " + (derived ? "-1" : "0") + ", 0)");
  };
  {
    // Without pictures the call returns 0 and must leave the caller's string alone, hence the text
    // put in beforehand.
    CPackageRecord none(PackageObject(p), false);
    CString path = "unchanged";
    EXPECT_EQ(none.GetJacketFile(path), 0);
    EXPECT_EQ(path, "unchanged");
  }
  thumb("small.bmp", true);
  thumb("medium.bmp", true);
  {
    CPackageRecord derived(PackageObject(p), false);
    CString path;
    EXPECT_EQ(derived.GetJacketFile(path), 1);
    EXPECT_EQ(path, "small.bmp");
  }
  // The master is inserted last and still wins, so being derived or not counts before the order of
  // the rows. While only derived ones existed, the first of them, small.bmp, was the cover.
  thumb("master.jpg", false);
  CPackageRecord record(PackageObject(p), false);
  CString path;
  EXPECT_EQ(record.GetJacketFile(path), 1);
  EXPECT_EQ(path, "master.jpg");
}

// ---- Collections -------------------------------------------------------------------------------

TEST_F(Model, AContentMovesToAnyPlaceUpToTheEndAndNotBeyond) {
  const long p = cat.Package("Moves");
  for (const char* n : {"A", "B", "C"}) cat.Content(p, {n});
  List l;
  auto contents = Contents(p);
  MakeContentsColumns(&l.list);
  // The target is a gap between rows counted before the move, so with three contents 3 is the
  // place behind the last, and A, B, C becomes B, C, A. A target of 4 is refused, as is a source
  // row of 3, since rows run from 0 to 2.
  EXPECT_EQ(contents->Move(&l.list, 0, 3), 1);  // behind the last one
  // The inner query sorts by the stored position and the outer one joins the names into one text,
  // so the saved order can be compared in one step, next to the order shown in the list.
  const std::string names =
      "SELECT GROUP_CONCAT(name, '') FROM (SELECT c.name FROM [order] o JOIN contents c ON "
      "c.[contents ID] = o.[contents ID] WHERE o.[package ID] = " +
      std::to_string(p) + " ORDER BY o.[order])";
  EXPECT_EQ(cat.Text(names), "BCA");
  EXPECT_EQ(l.Rows(), 3);
  EXPECT_EQ(l.Cell(2, 1), "A");
  EXPECT_EQ(contents->Move(&l.list, 0, 4), 0);  // count + 1
  EXPECT_EQ(contents->Move(&l.list, 3, 0), 0);  // no such content
  EXPECT_EQ(cat.Text(names), "BCA");
}

TEST_F(Model, AFileIsAddedThroughItsShortcutAndAFileOfNoFormatLeavesNothing) {
  namespace media = testkit::media;
  media::write_file(*platform::path::to_native("C:\\Music\\song.wav"),
                    media::wave(1, 2, 44100, 16, 44100 * 4 * 2));
  testkit::LnkFields fields;
  // Name, location and length must come from this target and not from the shortcut file. The path
  // is split on the way: "C:" becomes the unit, and "Music\song.wav" the location, without its
  // leading backslash.
  fields.target = "C:\\Music\\song.wav";
  const std::string lnk = testkit::make_lnk(fields);
  media::write_file(*platform::path::to_native("C:\\Links\\SONG.LNK"),
                    media::Bytes(lnk.begin(), lnk.end()));
  media::write_file(*platform::path::to_native("C:\\Music\\notes.txt"),
                    media::Bytes{'n', 'o', 't', 'e', 's'});
  const long p = cat.Package("Adds");
  List l;
  auto contents = Contents(p);
  MakeContentsColumns(&l.list);
  ASSERT_EQ(contents->AddFile(&l.list, "C:\\Links\\SONG.LNK"), 1);
  ASSERT_EQ(contents->GetCount(), 1);
  CContentsRecord* r = nullptr;
  contents->GetAt(0, &r);
  EXPECT_EQ(r->name, "song.wav");
  EXPECT_EQ(r->GetLocation(), "Music\\song.wav");
  EXPECT_EQ(r->GetUnitSubtype(), "C:");
  EXPECT_NEAR(r->lengthRSec, 2.0, 0.05);
  EXPECT_EQ(l.Cell(0, 1), "song.wav");

  EXPECT_EQ(contents->AddFile(&l.list, "C:\\Music\\notes.txt"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Format of the file C:\\Music\\notes.txt is not treated");
  // The refused file must leave no trace in either place: the catalogue still has one position for
  // the package, and the collection in memory still has one content.
  EXPECT_EQ(cat.Scalar("SELECT COUNT(*) FROM [order] WHERE [package ID] = " + std::to_string(p)),
            1);
  EXPECT_EQ(contents->GetCount(), 1);
}

TEST_F(Model, ArtistsTakenTwiceAndKindsInUseAreRefused) {
  const long p = cat.Package("Artists");
  const long c = cat.Content(p, {"Song"});
  (void)c;
  auto contents = Contents(p);
  CContentsRecord* r = nullptr;
  contents->GetAt(0, &r);
  List l;
  MakeArtistColumns(&l.list);
  CArtistCollection artists(r->GetContentsObject());
  ASSERT_EQ(artists.Add(&l.list, "Vocal", "Someone"), 1);
  EXPECT_EQ(artists.Add(&l.list, "Vocal", "Someone"), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "The artist \"Vocal Someone\" has already been registered");
  EXPECT_EQ(artists.GetCount(), 1);
  EXPECT_EQ(l.Cell(0, 0), "Vocal");

  boxes.clear();
  CArtkindCollection kinds(cat.Root());
  // The category is looked up by its text, as its position in the collection is not assumed. The
  // assertion after the loop stops the test before -1 could be used as an index.
  int vocal = -1;
  for (int i = 0; i < kinds.GetCount(); ++i)
    if (kinds.GetAt(i).text == "Vocal") vocal = i;
  ASSERT_GE(vocal, 0);
  // The artist added above uses this category, so it cannot be removed. A question would have been
  // recorded as another box and answered with yes, so the single box below proves that the refusal
  // comes first.
  EXPECT_EQ(kinds.RemoveAt(vocal), 0);
  // Said why, and no question was asked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Fail to delete the artist category \"Vocal\", because it is referred by the other "
            "artist");
}

TEST_F(Model, ThePackageWithoutContentsSaysItIsEmptyOnce) {
  const long p = cat.Package("Empty");
  auto contents = Contents(p);
  EXPECT_EQ(contents->GetCount(), 0);
  // With no contents at all the answer is still 1, as if one lacked its location, and the message
  // names no content because there is none to name.
  EXPECT_EQ(contents->HasContentWithoutLocation(), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "The content \"\" is empty.");
}

// ---- Columns and the contents table ---------------------------------------------------------

TEST_F(Model, ColumnWidthsComeFromTheRegistryCutToSixteenBits) {
  List l;
  CDatabaseKey key;
  // 0x10000 + 250 is 65786; only the low sixteen bits are kept, which leaves 250. Columns without
  // a stored value get 100.
  key.WriteDword("ContentsColumnWidth1", 0x10000 + 250);
  key.WriteDword("ArtistColumnWidth0", 90);
  LoadContentsColumnWidths();
  MakeContentsColumns(&l.list);
  const int expected[] = {100, 250, 100, 100, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.list.GetColumnWidth(i), expected[i]) << i;
  l.list.SetColumnWidth(2, 180);
  // Saving takes two steps: the capture reads the current widths from the list, and only then does
  // the save write them to the registry. Without the capture, the 180 set on the control would not
  // be saved.
  CaptureContentsColumnWidths(&l.list);
  SaveContentsColumnWidths();
  DWORD saved = 0;
  key.ReadDword("ContentsColumnWidth2", saved);
  EXPECT_EQ(saved, 180u);

  List artists;
  MakeArtistColumns(&artists.list);
  EXPECT_EQ(artists.list.GetColumnWidth(0), 90);
  EXPECT_EQ(artists.list.GetColumnWidth(1), 150);
}

TEST_F(Model, TheTableHeaderIsComparedExactly) {
  EXPECT_EQ(IsContentsTableHeader("contents id\tname\tformat\tlength\tlocation", true), 1);
  // The flag decides whether a mismatch is reported: false stays silent here, while true shows one
  // box further down, where just the capital C differs.
  EXPECT_EQ(IsContentsTableHeader("contents id\tname\tformat\tlength", false), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(IsContentsTableHeader("Contents id\tname\tformat\tlength\tlocation", true), 0);
  EXPECT_EQ(boxes.size(), 1u);
  // The number is read from the start of the line: leading blanks are skipped and reading stops at
  // the first character that is no digit, so "  -3x" gives -3. Twenty nines exceed 64 bits and
  // must still come out positive. "last" has no line end and yields no row, which leaves three.
  const auto rows = ReadContentsTableRows("12\ta\r\n  -3x\r\n99999999999999999999\r\nlast");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].contentsId, 12);
  EXPECT_EQ(rows[1].contentsId, -3);
  EXPECT_GT(rows[2].contentsId, 0);
}

}  // namespace
