// cache_sweep_test.cpp - which files a sweep of the cache folder removes, keeps and counts.
#include "service/cache/cache_sweep.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cache/cache_session.hpp"
#include "cache/observed_sweep.hpp"
#include "cache_files.hpp"
#include "scratch_folder.hpp"

namespace {

using archive::testing::ScratchFolder;
using service::CacheSweepReport;
using service::testing::names_in;
using service::testing::session_name;
using service::testing::TestDescriptor;
using service::testing::touch;

// These tests fill a scratch folder, run service::sweep_cache_dir on it and compare both the
// returned counts and the names left behind. The rule under test is that a session whose lock is
// held elsewhere stays, while one whose lock is free or missing is removed. A table covers the
// file names and failures. The remaining tests cover folders that cannot be listed and the life of
// a lock: a live session in this process, one in a forked process, and a lock that must outlast
// the removal of its files.
constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kUpperId = "0123456789ABCDEF0123456789ABCDEF";

// One row of the table: what is put into the folder, and what the sweep must report and leave.
// Counts not named in `report` keep their defaults, and `left` has to list surviving folders as
// well as files.
struct SweepCase {
  const char* what;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  bool hold_lock;  // a descriptor of the test holds the lock of kId while the sweep runs
  CacheSweepReport report;
  std::set<std::string> left;
};

std::vector<SweepCase> sweep_cases() {
  const std::string db = session_name(kId, ".sqlite");
  const std::string wal = session_name(kId, ".sqlite-wal");
  const std::string lock = session_name(kId, ".lock");
  // These ids each break the form in one way: 31 digits, 33 digits, and 32 characters of which the
  // last is `g`.
  const std::string id31 = session_name(kId.substr(1), ".sqlite");
  const std::string id33 = session_name(std::string(kId) + "0", ".sqlite");
  const std::string id_g = session_name(std::string(kId.substr(1)) + "g", ".sqlite");
  // Some rows are less obvious. A name with a valid id but no suffix counts as a stale session,
  // yet its file stays. Of the search- names, `search-abc.sqlite-wal` and `search-.sqlite` go, so
  // the part between may be empty but case and suffix matter. Folders stand in for files that
  // cannot be opened or removed; they are empty, so a removal call that also deletes empty
  // folders, such as std::filesystem::remove, would break those rows.
  return {
      {"no lock file", {db, wal}, {}, false, {.stale_sessions = 1, .files_removed = 2}, {}},
      {"lock held elsewhere", {db, wal, lock}, {}, true, {.sessions_kept = 1}, {db, wal, lock}},
      {"lock not held", {db, wal, lock}, {}, false, {.stale_sessions = 1, .files_removed = 3}, {}},
      {"upper-case id",
       {session_name(kUpperId, ".sqlite"), session_name(kUpperId, ".lock")},
       {},
       false,
       {.stale_sessions = 1, .files_removed = 2},
       {}},
      {"31 or 33 digits, or a letter beyond F", {id31, id33, id_g}, {}, false, {}, {id31, id33, id_g}},
      {"no suffix", {session_name(kId, "")}, {}, false, {.stale_sessions = 1}, {session_name(kId, "")}},
      {"search- files",
       {"search-abc.sqlite-wal", "search-.sqlite", "search-abc.db", "search-", "Search-abc.sqlite", "search"},
       {},
       false,
       {.search_files_removed = 2, .files_removed = 2},
       {"search-abc.db", "search-", "Search-abc.sqlite", "search"}},
      {"a search- folder", {}, {"search-x.sqlite"}, false, {.failures = 1}, {"search-x.sqlite"}},
      {"a lock that cannot be opened", {db}, {lock}, false, {.sessions_kept = 1, .failures = 1}, {db, lock}},
      {"a database that cannot be removed",
       {lock},
       {db},
       false,
       {.stale_sessions = 1, .files_removed = 1, .failures = 1},
       {db}},
      {"other names",
       {"session-.lock", "session-notanid.sqlite", "readme.txt"},
       {},
       false,
       {},
       {"session-.lock", "session-notanid.sqlite", "readme.txt"}},
  };
}

TEST(SweepCacheDir, RemovesStaleSessionsAndSearchFilesAndKeepsTheRest) {
  for (const SweepCase& c : sweep_cases()) {
    SCOPED_TRACE(c.what);
    const ScratchFolder scratch;
    for (const std::string& name : c.files) touch(scratch.path() / name);
    for (const std::string& name : c.folders) std::filesystem::create_directory(scratch.path() / name);
    // A TestDescriptor can be neither copied nor moved, so it is built in place, and only for rows
    // that need it. It lives to the end of the iteration and so holds the lock throughout the
    // sweep.
    std::optional<TestDescriptor> holder;
    if (c.hold_lock) {
      holder.emplace(scratch.path() / session_name(kId, ".lock"));
      ASSERT_TRUE(holder->try_lock());
    }
    EXPECT_EQ(service::sweep_cache_dir(scratch.path()), c.report);
    EXPECT_EQ(names_in(scratch.path()), c.left);
  }
}

TEST(SweepCacheDir, AFolderThatCannotBeListedGivesZeros) {
  const ScratchFolder scratch;
  touch(scratch.path() / "file");
  // The zeros include `failures`: a folder that is missing or is no folder is not counted as a
  // failure.
  EXPECT_EQ(service::sweep_cache_dir(scratch.path() / "missing"), CacheSweepReport{});
  EXPECT_EQ(service::sweep_cache_dir(scratch.path() / "file"), CacheSweepReport{});
  if (::geteuid() == 0) return;  // the superuser lists any folder
  const auto closed = scratch.path() / "closed";
  std::filesystem::create_directory(closed);
  // A sweep able to list the folder would remove this file and count it, so zeros show that it
  // could not look inside.
  touch(closed / "search-x.sqlite");
  ::chmod(closed.c_str(), 0);
  EXPECT_EQ(service::sweep_cache_dir(closed), CacheSweepReport{});
  ::chmod(closed.c_str(), 0700);
}

TEST(SweepCacheDir, KeepsALiveSessionOfThisProcess) {
  const ScratchFolder scratch;
  auto session = service::create_cache_session(scratch.path());
  ASSERT_TRUE(session.has_value()) << session.error();
  touch(session->db_path());
  const std::set<std::string> before = names_in(scratch.path());
  EXPECT_EQ(service::sweep_cache_dir(scratch.path()), (CacheSweepReport{.sessions_kept = 1}));
  EXPECT_EQ(names_in(scratch.path()), before);
  // The sweep has to open the lock file itself to test it. Closing that descriptor must not free
  // the session's lock, which holds for flock but would not for fcntl record locks.
  TestDescriptor other(scratch.path() / session_name(session->id(), ".lock"));
  EXPECT_FALSE(other.try_lock());
}

TEST(SweepCacheDir, HoldsAStaleSessionsLockUntilItsFilesAreGone) {
  const ScratchFolder scratch;
  for (const char* suffix : {".sqlite", ".sqlite-shm", ".lock"}) touch(scratch.path() / session_name(kId, suffix));
  // Once the sweep has removed the name, the file can no longer be opened. A descriptor opened
  // beforehand still leads to it and can show whether its lock is held.
  TestDescriptor other(scratch.path() / session_name(kId, ".lock"));  // opened before the sweep, not locked
  ASSERT_TRUE(other.is_open());
  int calls = 0;
  // The callback runs when the files of a stale session are gone but its lock is still held. The
  // successful try_lock() at the end shows the lock is released by the time the sweep returns.
  const CacheSweepReport report = service::sweep_cache_dir(scratch.path(), [&](std::string_view id) {
    ++calls;
    EXPECT_EQ(id, kId);
    EXPECT_TRUE(names_in(scratch.path()).empty());
    EXPECT_FALSE(other.try_lock()) << "the sweep let the lock go before the files were removed";
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(report, (CacheSweepReport{.stale_sessions = 1, .files_removed = 3}));
  EXPECT_TRUE(other.try_lock());
}

TEST(SweepCacheDir, KeepsTheSessionOfAnotherLiveProcessAndRemovesItOnceThatProcessEnded) {
  const ScratchFolder scratch;
  // The child sends its session id through id_pipe; go_pipe keeps it waiting until the parent
  // closes the writing end.
  int id_pipe[2];
  int go_pipe[2];
  ASSERT_EQ(::pipe(id_pipe), 0);
  ASSERT_EQ(::pipe(go_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: make a session, report its id, wait, and end without cleaning up.
    ::close(id_pipe[0]);
    ::close(go_pipe[1]);
    auto session = service::create_cache_session(scratch.path());
    // On failure a placeholder of the same length is sent, so the parent still gets its 32 bytes
    // and learns of the failure from the exit status.
    const std::string id = session ? session->id() : std::string(32, 'x');
    // The database file is made before the id is reported, so both files exist when the parent
    // sweeps.
    touch(scratch.path() / session_name(id, ".sqlite"));
    if (::write(id_pipe[1], id.data(), id.size()) != static_cast<ssize_t>(id.size())) ::_exit(2);
    char byte = 0;
    // Nothing is ever written to this pipe: the read returns at end of file, once all writing ends
    // are closed. That is why the child closed its own copy first. The _exit that follows skips
    // destructors, so the session's files stay while the system drops its lock.
    static_cast<void>(::read(go_pipe[0], &byte, 1));
    ::_exit(session ? 0 : 1);
  }
  ::close(id_pipe[1]);
  ::close(go_pipe[0]);
  std::string id(32, '\0');
  const ssize_t got = ::read(id_pipe[0], id.data(), id.size());
  ::close(id_pipe[0]);
  ASSERT_EQ(got, 32);
  EXPECT_EQ(service::sweep_cache_dir(scratch.path()), (CacheSweepReport{.sessions_kept = 1}));
  ::close(go_pipe[1]);  // lets the child end
  int status = 0;
  // Waiting for the child makes sure its lock is gone before the second sweep, which then finds a
  // stale session of two files.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{session_name(id, ".lock"), session_name(id, ".sqlite")}));
  EXPECT_EQ(service::sweep_cache_dir(scratch.path()), (CacheSweepReport{.stale_sessions = 1, .files_removed = 2}));
  EXPECT_TRUE(names_in(scratch.path()).empty());
}

}  // namespace
