// problem_log_test.cpp - the cap of 200 kept problem texts and the one overflow line.
#include <fmt/format.h>

#include <string>

#include "ndb_test_support.hpp"
#include "pff/problem_log.hpp"

namespace {

const std::string kOverflowLine = "(more than 200 problems; the rest are counted but not listed)";

TEST(ProblemLogCap, BeforeAtAndAfterTheCap) {
  struct Case {
    std::size_t recorded;
    std::size_t kept;  // texts in the list, the overflow line included
    bool overflow_line;
  };
  for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{199, 199, false}, Case{200, 200, false},
                       Case{201, 201, true}, Case{202, 201, true}, Case{1000, 201, true}}) {
    SCOPED_TRACE(c.recorded);
    pff::ProblemLog log;
    for (std::size_t i = 0; i < c.recorded; ++i) log.record(fmt::format("problem {}", i));
    EXPECT_EQ(log.total(), c.recorded) << "every problem is counted, the overflow line is not";
    EXPECT_EQ(log.empty(), c.recorded == 0);
    ASSERT_EQ(log.texts().size(), c.kept);
    if (c.recorded > 0) {
      EXPECT_EQ(log.texts().front(), "problem 0");
    }
    if (c.overflow_line) {
      EXPECT_EQ(log.texts()[199], "problem 199");
      EXPECT_EQ(log.texts()[200], kOverflowLine);
    } else if (c.kept > 0) {
      EXPECT_EQ(log.texts().back(), fmt::format("problem {}", c.kept - 1));
    }
  }
}

// A file whose damage outruns the cap: every leaf page of the block B-tree fails its checksum.
TEST(ProblemLogCap, AFileWithMoreThan200Problems) {
  pst_writer::ArchiveBuilder builder({.block_tree = {.leaf_entries = 1}});
  for (int i = 0; i < 230; ++i) (void)builder.add_block(ndb_test::numbered_bytes(8));
  pst_writer::FileImage image = builder.build();
  for (const auto& leaf : image.layout().block_tree.leaves()) {
    image.patch_page_field(leaf.ib, pst_writer::PageField::Checksum, 0);
  }
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.collect_block_entries().value().size(), 230u) << "checksum damage does not drop entries";
  EXPECT_EQ(file.problems().total(), 230u);
  ASSERT_EQ(file.problems().texts().size(), 201u);
  EXPECT_EQ(file.problems().texts().back(), kOverflowLine);
}

}  // namespace
