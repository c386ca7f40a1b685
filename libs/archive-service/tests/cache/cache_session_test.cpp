// cache_session_test.cpp - making, holding and ending private cache sessions, and the races
// between making a lock file and locking it.
#include "cache/cache_session.hpp"

#include <regex>
#include <set>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cache/create_session.hpp"
#include "cache/session_id.hpp"
#include "cache_files.hpp"
#include "scratch_folder.hpp"
#include "service/cache/cache_sweep.hpp"

namespace {

using archive::testing::ScratchFolder;
using service::testing::names_in;
using service::testing::session_name;
using service::testing::TestDescriptor;
using service::testing::touch;

// These tests make cache sessions in scratch folders and judge them from outside, by the names on
// disk and by whether a second descriptor can lock the lock file. A session's files go when its
// last owner is destroyed or assigned over, so scopes, moves and resets decide when a listing is
// taken. Some tests pass create_cache_session a callback, which receives the path of a new lock
// file before it is locked and can interfere at that moment. The id function is also tested alone,
// with fixed inputs.
bool is_session_id(const std::string& id) {
  static const std::regex kForm("[0-9a-f]{32}");
  return std::regex_match(id, kForm);
}

TEST(CreateCacheSession, HoldsALockedLockFileAndNamesItsDatabase) {
  const ScratchFolder scratch;
  const auto dir = scratch.path() / "a" / "search-index";  // missing parents are made
  auto session = service::create_cache_session(dir);
  ASSERT_TRUE(session.has_value()) << session.error();
  EXPECT_TRUE(is_session_id(session->id())) << session->id();
  EXPECT_EQ(session->dir(), dir);
  EXPECT_EQ(session->db_path(), dir / session_name(session->id(), ".sqlite"));
  // The lock file is the sole file at this point: db_path() names the database but making the
  // session does not create it.
  EXPECT_EQ(names_in(dir), std::set<std::string>{session_name(session->id(), ".lock")});
  TestDescriptor other(dir / session_name(session->id(), ".lock"));
  ASSERT_TRUE(other.is_open());
  // try_lock() also returns false when the file could not be opened, so the is_open() check above
  // is what makes this result mean "locked by the session".
  EXPECT_FALSE(other.try_lock());
}

TEST(CreateCacheSession, EndingRemovesEveryFileOfTheSessionAndReleasesTheLock) {
  const ScratchFolder scratch;
  touch(scratch.path() / "unrelated.sqlite");
  std::string id;
  {
    auto session = service::create_cache_session(scratch.path());
    ASSERT_TRUE(session.has_value()) << session.error();
    // The id is copied out because the session is gone after this block.
    id = session->id();
    for (const char* suffix : {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal"}) {
      touch(scratch.path() / session_name(id, suffix));
    }
    // Four database files, the lock file and the unrelated file make six.
    EXPECT_EQ(names_in(scratch.path()).size(), 6U);
  }
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{"unrelated.sqlite"});
}

TEST(CreateCacheSession, AMovedSessionEndsOnceAndOnlyItsLastOwnerEndsIt) {
  const ScratchFolder scratch;
  // An optional lets the test end a session at a chosen moment with reset(). The moved-from
  // session left in the local result is destroyed on return, and that must not remove the files of
  // the one handed out.
  auto made = [&] {
    auto session = service::create_cache_session(scratch.path());
    EXPECT_TRUE(session.has_value());
    return std::optional<service::CacheSession>(std::move(*session));
  };
  auto first = made();
  auto second = made();
  // Lock names are noted before the sessions change hands, so the later listings can be compared
  // with them.
  const std::string second_lock = session_name(second->id(), ".lock");
  { const service::CacheSession moved = std::move(*first); }  // the new owner ends the first session
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{second_lock});
  auto third = made();
  const std::string third_lock = session_name(third->id(), ".lock");
  *second = std::move(*third);  // ends the second session, takes over the third
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{third_lock});
  first.reset();  // moved-from sessions remove nothing
  third.reset();
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{third_lock});
  // `second` now owns what was the third session, so this reset removes the last lock file.
  second.reset();
  EXPECT_TRUE(names_in(scratch.path()).empty());
}

TEST(CreateCacheSession, IdsHaveTheirFormAndDoNotRepeat) {
  const ScratchFolder scratch;
  // Keeping the sessions alive leaves all 300 lock files in place for the final count. The vector
  // also moves its elements as it grows, which must not end any of them.
  std::vector<service::CacheSession> sessions;
  std::set<std::string> ids;
  constexpr int kSessions = 300;
  for (int i = 0; i < kSessions; ++i) {
    auto session = service::create_cache_session(scratch.path());
    ASSERT_TRUE(session.has_value()) << session.error();
    ASSERT_TRUE(is_session_id(session->id())) << session->id();
    ids.insert(session->id());
    sessions.push_back(std::move(*session));
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kSessions));
  EXPECT_EQ(names_in(scratch.path()).size(), static_cast<std::size_t>(kSessions));
}

TEST(SessionId, HashesIndexTimeAndProcessUnderItsKeys) {
  const service::SessionIdInputs inputs{.k0 = 1, .k1 = 2, .unix_nanos = 1'700'000'000'000'000'000ULL, .pid = 42};
  const std::string id = service::session_id_from(inputs);
  ASSERT_TRUE(is_session_id(id)) << id;
  EXPECT_EQ(service::session_id_from(inputs), id);
  EXPECT_NE(id.substr(0, 16), id.substr(16));  // the two values differ by index and key
  // Each variant changes exactly one field of `inputs`, so an id that ignored that field would
  // come out equal and fail.
  for (const auto& changed :
       {service::SessionIdInputs{.k0 = 3, .k1 = 2, .unix_nanos = inputs.unix_nanos, .pid = 42},
        service::SessionIdInputs{.k0 = 1, .k1 = 9, .unix_nanos = inputs.unix_nanos, .pid = 42},
        service::SessionIdInputs{.k0 = 1, .k1 = 2, .unix_nanos = inputs.unix_nanos + 1, .pid = 42},
        service::SessionIdInputs{.k0 = 1, .k1 = 2, .unix_nanos = inputs.unix_nanos, .pid = 43}}) {
    EXPECT_NE(service::session_id_from(changed), id);
  }
}

TEST(CreateCacheSession, AFolderThatCannotBeMadeGivesTheSystemsText) {
  const ScratchFolder scratch;
  // A regular file stands where a parent folder is needed, so making the folder fails with
  // ENOTDIR.
  touch(scratch.path() / "file");
  const auto session = service::create_cache_session(scratch.path() / "file" / "search-index");
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error(), std::system_category().message(ENOTDIR));
}

TEST(CreateCacheSession, AFolderWithoutWriteAccessGivesTheSystemsText) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  const ScratchFolder scratch;
  const auto dir = scratch.path() / "read-only";
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0500);
  // Mode 0500 lets the folder be listed and entered but not written to. Access is restored
  // straight after the call, before an assertion can leave the test early.
  const auto session = service::create_cache_session(dir);
  ::chmod(dir.c_str(), 0700);
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error(), std::system_category().message(EACCES));
}

// What another process may do to a new lock file before its creator has locked it.
enum class Interference { RemoveName, ReplaceFile, Sweep };

// A lock belongs to the open file and not to its name. If the name is removed or leads to a new
// file before the lock is taken, the creator holds a lock that others opening the name never meet.
// It must notice this and start again with another id.
TEST(CreateCacheSession, TrustsALockOnlyWhenTheNameStillLeadsToTheLockedFile) {
  const std::pair<const char*, Interference> cases[] = {
      {"name removed", Interference::RemoveName},
      {"file replaced under the same name", Interference::ReplaceFile},
      {"swept by another process", Interference::Sweep},
  };
  for (const auto& [what, interference] : cases) {
    SCOPED_TRACE(what);
    const ScratchFolder scratch;
    std::vector<std::filesystem::path> made;
    auto session = service::create_cache_session(scratch.path(), [&](const std::filesystem::path& lock_path) {
      made.push_back(lock_path);
      // Only the first lock file is disturbed, so the second attempt can succeed.
      if (made.size() > 1) return;
      if (interference == Interference::Sweep) {
        // The new file is not locked yet, so the sweep takes it for a stale session consisting of
        // one file.
        const service::CacheSweepReport report = service::sweep_cache_dir(scratch.path());
        EXPECT_EQ(report, (service::CacheSweepReport{.stale_sessions = 1, .files_removed = 1}));
        return;
      }
      std::filesystem::remove(lock_path);
      if (interference == Interference::ReplaceFile) touch(lock_path);
    });
    ASSERT_TRUE(session.has_value()) << session.error();
    ASSERT_EQ(made.size(), 2U);
    EXPECT_EQ(made[1], scratch.path() / session_name(session->id(), ".lock"));
    std::set<std::string> expected{made[1].filename().string()};
    // The replacement under the first name was not made by the session, so it stays in the folder
    // beside the second lock file.
    if (interference == Interference::ReplaceFile) expected.insert(made[0].filename().string());
    EXPECT_EQ(names_in(scratch.path()), expected);
    TestDescriptor other(made[1]);
    EXPECT_FALSE(other.try_lock());
  }
}

TEST(CreateCacheSession, GivesUpAfterEightLocksHeldElsewhere) {
  const ScratchFolder scratch;
  // The descriptors are kept until the test ends, so each lock stays held while further attempts
  // are made. The callback runs once per attempt, which makes their number the number of tries.
  std::vector<std::unique_ptr<TestDescriptor>> holders;
  const auto session = service::create_cache_session(scratch.path(), [&](const std::filesystem::path& lock_path) {
    holders.push_back(std::make_unique<TestDescriptor>(lock_path));
    EXPECT_TRUE(holders.back()->try_lock());
  });
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error(), "could not create a private cache session");
  EXPECT_EQ(holders.size(), 8U);
  EXPECT_EQ(names_in(scratch.path()).size(), 8U);  // left for a later sweep
}

}  // namespace
