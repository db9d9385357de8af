// Registration in a catalogue of 10,000 packages and 100,000 contents: a disc of 20
// tracks from the simulated drive, with and without album data; and one package's set of
// thumbnails made from a 3000 x 2000 JPEG photograph in ten configured sizes. Each case
// runs in turn with its reference (plain SQLite writing the same rows; libjpeg reading the
// photograph) and reports "ratio".
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <catalog/avdb.h>
#include <common/RegistryKey.h>
#include <identify/DiscSense.h>
#include <install/install.h>
#include <lookup/AlbumData.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/counters.h>
#include <platform/media/drives.h>
#include <platform/paths.h>
#include <testkit/bench.h>
#include <testkit/discs.h>
#include <testkit/home.h>

namespace {

using platform::com::ComPtr;

// Measures disc registration and thumbnail making on one shared Setting, which TheSetting builds
// once: database rows by SQL, a simulated drive with a disc, album data, thumbnail settings, a
// photograph, and last the COM root and its shortcut object. Each benchmark alternates the
// shortcut's call with a plain library reference through testkit::Paired. RawRegistration writes
// the reference rows on its own connection to the same file. Both sides delete what they
// registered, so the catalogue does not grow between iterations.
constexpr int kTracks = 20;

void Raw(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  // A failed fill ends the process, since the benchmarks would otherwise run on a catalogue of the
  // wrong size.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error);
    std::abort();
  }
  sqlite3_close(db);
}

std::string MakePhoto(const std::filesystem::path& path) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager is set before jpeg_create_compress, which may already need it to report an
  // error. The standard one prints a message and ends the process on a fatal error, so no return
  // codes are looked at here.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = 3000;
  c.image_height = 2000;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, because
  // jpeg_set_defaults would replace it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(3000 * 3);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < 3000; ++x) {
      // The red wave stays between 1 and 255 and so fits a byte. Green changes from pixel to
      // pixel, and blue rises slowly down the picture: row 1000 gives 127, row 1999 gives 254. The
      // picture is computed, so each run gets the same one.
      row[size_t(x) * 3] = static_cast<uint8_t>(128 + 127 * std::sin(x * 0.01 + y * 0.003));
      row[size_t(x) * 3 + 1] = static_cast<uint8_t>((x ^ y) & 0xFF);
      row[size_t(x) * 3 + 2] = static_cast<uint8_t>(y * 255 / 2000);
    }
    JSAMPROW rows[1] = {row.data()};
    // The library advances next_scanline here, which is what ends the loop.
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Finishing writes out the remaining compressed data, so it must come before the file is closed.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return path.string();
}

// The catalogue, the drive with its disc and the thumbnail folder, made once.
struct Setting {
  // Each step leans on earlier ones: the installation supplies the settings, the settings name the
  // database file, and the rows, thumbnail sizes and folder are in place before the root is
  // opened.
  Setting() {
    install::install();
    CDatabaseSettings settings;
    CString windows;
    settings.ReadString("DatabaseFile", windows);
    const std::string native = platform::path::to_native(windows.c_str())->string();
    // Content k goes to package (k - 1) / 10 + 1 at position (k - 1) % 10 + 1, so k = 100000 lands
    // in package 10000 at position 10. The reforder rows use the same formula and so match the
    // positions one to one.
    Raw(native,
        "BEGIN; INSERT INTO pkgkind (kind) VALUES ('My Select');"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 10000) "
        "INSERT INTO package (name, \"package kind ID\") SELECT 'Album ' || k, 1 FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 100000) "
        "INSERT INTO contents (name, \"length (sec)\", \"length (fmt-unit)\", \"medium key\", "
        "location, locprefix) "
        "SELECT 'Track ' || k, 200.0, 15000, 'KEY' || (k / 10), 'Track01.cda', 1 FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 100000) "
        "INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") SELECT (k - 1) / 10 + "
        "1, (k - 1) % 10 + 1, k "
        "FROM i;"
        "WITH RECURSIVE i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 100000) "
        "INSERT INTO reforder (\"package ID\", \"order\") SELECT (k - 1) / 10 + 1, (k - 1) % 10 + "
        "1 FROM i; COMMIT;");

    platform::media::add_optical_drive('D');
    std::vector<double> seconds;
    // Track lengths differ, from 150 s for the first to 150 + 19 * 11.3 = 364.7 s for the last.
    for (int i = 0; i < kTracks; ++i) seconds.push_back(150 + i * 11.3);
    platform::media::insert_disc('D', testkit::audio_cd(home.path() / "cd", seconds));
    disc = std::make_unique<CDiscSense>();
    disc->SetDrive("D:");
    album = std::make_unique<CAlbumData>();
    album->m_albumTitle = "Album";
    album->m_albumArtist = "Band";
    // The song count and the loop below use a plain 20, so a change of kTracks has to be made here
    // as well for the album to fit the disc.
    album->m_songCount[1] = 20;
    for (int n = 1; n <= 20; ++n) album->m_songs[1][n] = "Song " + std::to_string(n);
    // Equals the index of the last link filled in below; links are filled from index 1.
    album->m_linkIndex = 2;
    album->m_links[1] = {"Shop", "http://shop.example/"};
    album->m_links[2] = {"Band", "http://band.example/"};

    std::filesystem::create_directories(home.path() / "Thumb");
    settings.WriteString("ThumbFolder", (home.path() / "Thumb").string());
    const char* sizes[] = {"32x32,8",    "48x48,8",    "64x64,24",   "96x96,24",   "120x120,8",
                           "160x120,24", "240x180,24", "320x240,24", "480x360,24", "640x480,24"};
    // The bound must match the number of entries in sizes; the keys run from ThumbType0 to
    // ThumbType9.
    for (int i = 0; i < 10; ++i)
      settings.WriteString(CString::Formatted("ThumbType%d", i), sizes[i]);
    // Made once here, so that compressing the picture is not part of a measurement.
    photo = MakePhoto(home.path() / "photo.jpg");

    CoInitialize(nullptr);
    CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                     reinterpret_cast<void**>(root.out()));
    root->Open(nullptr, FALSE, FALSE);
    root->CreateShortcut(reinterpret_cast<IAVDBShortcut**>(shortcut.out()));
  }
  // Removes a package registered by an iteration. Without it each iteration would leave one more
  // package and its 20 contents behind, and later ones would work on a larger catalogue.
  void Delete(LONG id) {
    ComPtr<IAVDBPackage> p;
    root->CreatePackage(reinterpret_cast<IAVDBPackage**>(p.out()));
    p->SelectById(id, 0);
    p->Delete();
  }

  testkit::TempHome home;
  std::unique_ptr<CDiscSense> disc;
  std::unique_ptr<CAlbumData> album;
  std::string photo;
  ComPtr<IAVDBRoot> root;
  ComPtr<IAVDBShortcut> shortcut;
};

Setting& TheSetting() {
  // Shared by both registration cases and the thumbnail case, and kept until the process ends.
  static auto* s = new Setting();
  return *s;
}

// The rows of a registered disc written with plain SQLite on the same file: the package,
// and a content, a position and a reference number a track, in one transaction.
struct RawRegistration {
  sqlite3* db = nullptr;
  sqlite3_stmt *package = nullptr, *content = nullptr, *order = nullptr, *reference = nullptr;

  RawRegistration() {
    CString windows;
    CDatabaseSettings().ReadString("DatabaseFile", windows);
    sqlite3_open(platform::path::to_native(windows.c_str())->string().c_str(), &db);
    // The catalogue has its own connection to this file; on a lock, SQLite retries for up to 5
    // seconds before it reports busy.
    sqlite3_busy_timeout(db, 5000);
    // Statements are prepared once, so the reference measures writing rows and not parsing SQL. A
    // statement that does not fit the schema ends the process at once.
    auto prepare = [&](const char* sql) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
      return st;
    };
    package = prepare("INSERT INTO package (name, \"package kind ID\") VALUES ('Disc', 1)");
    content = prepare(
        "INSERT INTO contents (name, \"format ID\", \"length (sec)\", \"length (fmt-unit)\", "
        "\"medium key\", location, "
        "locprefix, \"creation date&time\", \"modification data&time\") VALUES (?1, 1, ?2, ?3, "
        "'KEY', ?4, 1, 46000.5, "
        "46000.5)");
    order = prepare(
        "INSERT INTO \"order\" (\"package ID\", \"order\", \"contents ID\") VALUES (?1, ?2, ?3)");
    reference = prepare("INSERT INTO reforder (\"package ID\", \"order\") VALUES (?1, ?2)");
  }
  ~RawRegistration() {
    // Statements must be finalized first: sqlite3_close refuses to close a connection that still
    // has some.
    for (sqlite3_stmt* st : {package, content, order, reference}) sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The package's id.
  sqlite3_int64 Register() {
    // Takes the write lock at the start, so the transaction cannot fail later when a read lock
    // would have to be raised.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_step(package);
    sqlite3_reset(package);
    // Must be read before the loop, where each insert replaces the last rowid.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (int k = 1; k <= kTracks; ++k) {
      const std::string name = "Track " + std::to_string(k),
                        location = "Track" + std::to_string(k) + ".cda";
      sqlite3_bind_text(content, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(content, 2, 150.0 + k);
      sqlite3_bind_int(content, 3, 11250 + k);
      sqlite3_bind_text(content, 4, location.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(content);
      // A statement has to be reset before new values can be bound to it on the next pass.
      sqlite3_reset(content);
      sqlite3_bind_int64(order, 1, id);
      sqlite3_bind_int(order, 2, k);
      // Here the last rowid is still that of the content just inserted; after the step below it
      // would belong to another insert.
      sqlite3_bind_int64(order, 3, sqlite3_last_insert_rowid(db));
      sqlite3_step(order);
      sqlite3_reset(order);
      sqlite3_bind_int64(reference, 1, id);
      sqlite3_bind_int(reference, 2, k);
      sqlite3_step(reference);
      sqlite3_reset(reference);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return id;
  }
  // Contents are deleted first, while the package's positions still lead to them.
  void Delete(sqlite3_int64 id) {
    sqlite3_exec(
        db,
        ("DELETE FROM contents WHERE \"contents ID\" IN (SELECT \"contents ID\" FROM \"order\" "
         "WHERE \"package ID\" = " +
         std::to_string(id) + "); DELETE FROM package WHERE \"package ID\" = " + std::to_string(id))
            .c_str(),
        nullptr, nullptr, nullptr);
  }
};

// Held in turn against the same rows written with plain SQLite, in the same run ("ratio").
void BM_RegisterDiscOf20Tracks(benchmark::State& state) {
  Setting& s = TheSetting();
  // Comes after TheSetting(), which installs the database whose path this constructor reads.
  RawRegistration raw;
  const bool withAlbum = state.range(0) != 0;
  uint64_t statements = 0;
  testkit::Paired paired;
  for (auto _ : state) {
    sqlite3_int64 raw_id = 0;
    paired.reference([&] { raw_id = raw.Register(); });
    // The reference rows are gone before the measured call, so both sides start from the same
    // catalogue size.
    raw.Delete(raw_id);
    LONG id = -1;
    HRESULT hr = S_OK;
    // The counter is a running total; only the difference around the measured call is added, which
    // leaves out the statements of s.Delete.
    const auto before = platform::dao::statement_counts().run;
    state.SetIterationTime(paired.measure([&] {
      hr = withAlbum ? s.shortcut->RegisterDiscWithAlbum(s.album.get(), s.disc.get(), &id)
                     : s.shortcut->RegisterDisc(s.disc.get(), &id);
    }));
    statements += platform::dao::statement_counts().run - before;
    if (hr != S_OK) state.SkipWithError("RegisterDisc");
    // The catalogue stays at its size.
    s.Delete(id);
  }
  paired.report(state);
  // For example, 800 statements over 10 iterations of 20 tracks give 4 per track.
  state.counters["statements/track"] =
      static_cast<double>(statements) / static_cast<double>(state.iterations()) / kTracks;
}
BENCHMARK(BM_RegisterDiscOf20Tracks)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The photograph read with libjpeg alone: the part of a thumbnail set no way of making it
// avoids.
void DecodePhoto(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  // The output size is known only after jpeg_start_decompress, so the row is allocated here: 3000
  // * 3 = 9000 bytes for the photograph.
  std::vector<uint8_t> row(size_t(d.output_width) * d.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
  // libjpeg accepts this only after the last scanline has been read, which the loop above ensures.
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
}

// Held in turn against reading the photograph once with libjpeg, in the same run.
void BM_ThumbnailSetFromPhoto(benchmark::State& state) {
  Setting& s = TheSetting();
  testkit::Paired paired;
  for (auto _ : state) {
    paired.reference([&] { DecodePhoto(s.photo); });
    HRESULT hr = S_OK;
    // The file is read from disk on both sides, so reading and decoding it count in both times.
    state.SetIterationTime(
        paired.measure([&] { hr = s.shortcut->MakeThumbnail(1, s.photo.c_str(), FALSE); }));
    if (hr != S_OK) state.SkipWithError("MakeThumbnail");
  }
  paired.report(state);
}
BENCHMARK(BM_ThumbnailSetFromPhoto)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
