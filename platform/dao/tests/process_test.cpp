// Several processes on one database file: the bar writes while the search window reads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "platform/dao/recordset.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

namespace {

using daotest::dao_error_of;

// Runs `body` in a child process; its exit code is 0 when body returned normally.
template <typename F>
pid_t spawn(F&& body) {
  // Fork copies the whole test process, so a SQLite connection opened earlier would be carried
  // into the child, which SQLite does not allow. The tests here open the parent's database only
  // after the children have been started.
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 0;
    // No exception may leave this block, or the child would go on running the parent's test code.
    try {
      body();
    } catch (const CDaoException& e) {
      // An exit status holds only eight bits, so the code is folded into 1 to 200: 3218 becomes
      // 19. The added 1 keeps a code divisible by 200 from looking like success.
      rc = static_cast<int>(e.GetErrorCode() % 200) + 1;
    } catch (...) {
      rc = 99;
    }
    // _exit skips exit handlers and the flushing of copied output buffers, which belong to the
    // parent. The body's own objects are already destroyed when it returned normally.
    _exit(rc);
  }
  return pid;
}

// Gives -1 when the child was ended by a signal, which no exit status can equal.
int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProcessTest : public daotest::CatalogueTest {};

}  // namespace

TEST_F(ProcessTest, OneProcessWritesWhileAnotherReads) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t writer = spawn([&] {
    char c;
    // With its own copy of the write end closed, the child's read ends with 0 if the parent goes
    // away, and it exits instead of waiting for good.
    close(go[1]);
    if (read(go[0], &c, 1) != 1) _exit(98);
    CDaoWorkspace ws;
    CDaoDatabase db(&ws);
    db.Open(file_.c_str());
    CDaoRecordset h(&db);
    h.Open(dbOpenDynaset, "[history]", 0x220);
    // The fixture leaves history empty, so 100 transactions of 5 rows make exactly 500.
    for (int t = 0; t < 100; ++t) {
      ws.BeginTrans();
      for (int i = 0; i < 5; ++i) {
        h.AddNew();
        h.SetFieldValue("[package ID]", COleVariant(LONG{1}));
        h.SetFieldValue("[order]", COleVariant(SHORT{static_cast<SHORT>(i)}));
        h.Update();
      }
      ws.CommitTrans();
    }
  });
  close(go[0]);
  CDaoDatabase db;
  db.Open(file_.c_str(), FALSE, TRUE);
  CDaoRecordset h(&db);
  h.m_strSort = "history.[history ID] DESC";
  // The set is opened before the writer is released, so the rows it shows later come from Requery.
  h.Open(dbOpenDynaset, "[history]", dbReadOnly);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  long last = 0;
  int reads = 0;
  // Read while the writer works: every committed transaction shows whole.
  for (;;) {
    int status = 0;
    // The writer's end is checked before the rows are read. That way the last pass starts after
    // the last commit; checked afterwards, the loop could stop on a count below 500.
    const bool done = waitpid(writer, &status, WNOHANG) == writer;
    h.Requery();
    long n = 0;
    while (!h.IsEOF()) {
      ++n;
      h.MoveNext();
    }
    // A transaction seen half done would leave a remainder, for example 13 rows.
    EXPECT_EQ(n % 5, 0);
    EXPECT_GE(n, last);
    last = n;
    ++reads;
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  EXPECT_EQ(last, 500);
  EXPECT_GT(reads, 0);
}

// The children report over one pipe and are released over the other. Each byte is read exactly
// once, so both pipes are empty again when the second half reuses them.
TEST_F(ProcessTest, ExclusiveAndLockedFilesGiveTheirCodes) {
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t owner = spawn([&] {
    CDaoDatabase db;
    db.Open(file_.c_str(), TRUE, FALSE);
    char c = 1;
    if (write(held[1], &c, 1) != 1) _exit(98);
    if (read(done[0], &c, 1) != 1) _exit(97);
  });
  char c;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  CDaoDatabase other;
  EXPECT_EQ(dao_error_of([&] { other.Open(file_.c_str()); }), 3045);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  EXPECT_EQ(wait_exit(owner), 0);

  // A writer that holds its transaction makes another writer fail with "locked".
  pid_t writer = spawn([&] {
    CDaoWorkspace ws;
    CDaoDatabase db(&ws);
    db.Open(file_.c_str());
    ws.BeginTrans();
    // The insert comes before the signal to the parent, so the write lock is already held when the
    // parent tries its own insert.
    db.Execute("INSERT INTO user (name) VALUES ('holder')");
    char x = 1;
    if (write(held[1], &x, 1) != 1) _exit(98);
    if (read(done[0], &x, 1) != 1) _exit(97);
    ws.CommitTrans();
  });
  ASSERT_EQ(read(held[0], &c, 1), 1);
  other.Open(file_.c_str());
  // A short wait makes the expected failure come quickly; it is raised again below, once the
  // holder has finished.
  other.SetLockWait(50);
  EXPECT_EQ(dao_error_of([&] { other.Execute("INSERT INTO user (name) VALUES ('second')"); }),
            3218);
  // Reading goes on meanwhile.
  CDaoRecordset users(&other);
  users.Open(dbOpenSnapshot, "[user]");
  users.MoveLast();
  // The holder's row is not committed yet, so only alice and bob are visible.
  EXPECT_EQ(users.GetRecordCount(), 2);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  EXPECT_EQ(wait_exit(writer), 0);
  other.SetLockWait(5000);
  other.Execute("INSERT INTO user (name) VALUES ('second')");
  users.Requery();
  users.MoveLast();
  // alice, bob, holder and second; the refused first attempt left no row.
  EXPECT_EQ(users.GetRecordCount(), 4);
}

// Two programs recording at the same moment: each transaction reads before it writes, as
// recording a play does. A writer waits for the other's transaction instead of failing
// with "locked", so every call of both lands.
TEST_F(ProcessTest, TwoWritersInTransactionsWaitForEachOther) {
  constexpr int kCalls = 150;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  auto writer = [&](LONG package) {
    return spawn([&, package] {
      close(go[1]);
      CDaoWorkspace ws;
      CDaoDatabase db(&ws);
      db.Open(file_.c_str());
      char c;
      if (read(go[0], &c, 1) != 1) _exit(98);
      for (int i = 0; i < kCalls; ++i) {
        ws.BeginTrans();
        // The set is opened inside the transaction, so reading precedes writing. SQLite can refuse
        // at once a transaction that has read and only then asks to write, without using the lock
        // wait, and this order brings that situation about.
        CDaoRecordset h(&db);
        h.m_strFilter = "[package ID] = " + std::to_string(package);
        h.Open(dbOpenDynaset, "[history]");
        // A dynaset counts only the rows visited so far, hence MoveLast first; on an empty set
        // MoveLast has no row to go to, so that case is answered with 0.
        const long before = h.IsEOF() ? 0 : (h.MoveLast(), h.GetRecordCount());
        // Each writer counts only its own package, so before call i it must find exactly i rows
        // whatever the other one does.
        if (before != i) _exit(97);
        h.AddNew();
        h.SetFieldValue("[package ID]", COleVariant(package));
        h.SetFieldValue("[order]", COleVariant(SHORT{1}));
        h.Update();
        h.Close();
        ws.CommitTrans();
      }
    });
  };
  pid_t a = writer(1), b = writer(2);
  close(go[0]);
  // One byte for each writer; both read from the same pipe and take one each.
  ASSERT_EQ(write(go[1], "xx", 2), 2);
  close(go[1]);
  EXPECT_EQ(wait_exit(a), 0);
  EXPECT_EQ(wait_exit(b), 0);
  CDaoDatabase db;
  db.Open(file_.c_str(), FALSE, TRUE);
  CDaoRecordset h(&db);
  h.Open(dbOpenSnapshot, "SELECT [package ID], count(*) AS n FROM history GROUP BY [package ID]");
  int groups = 0;
  for (; !h.IsEOF(); h.MoveNext(), ++groups) EXPECT_EQ(h.GetValue(1).as_integer(), kCalls);
  EXPECT_EQ(groups, 2);
}
