// mbox_test.cpp - the mbox separator line and MboxLineWriter, read back by Python's mailbox.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "archive/export/mbox_line_writer.hpp"
#include "archive/export/mbox_separator.hpp"
#include "archive/io/vector_sink.hpp"
#include "mime_test_support.hpp"
#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::byte_view;
using testing::run_checker;
using testing::ScratchFolder;
using testing::write_text_file;

// A FILETIME counts steps of 100 nanoseconds, ten million to the second, from the start of 1601.
constexpr std::int64_t kSecondsToFiletime = 10'000'000;
constexpr std::int64_t kEpochSecondsFrom1601 = 11'644'473'600;
// The shift to 1601 is made in seconds, before scaling to ticks. Unix time 0 thus gives
// 116,444,736,000,000,000.
constexpr std::int64_t filetime_of_unix(std::int64_t seconds) {
  return (seconds + kEpochSecondsFrom1601) * kSecondsToFiletime;
}

// One message framed into a memory sink: separator, the given pieces as separate writes, finish.
std::string framed(const std::vector<std::string_view>& pieces, std::optional<std::string_view> sender = "a@b.example",
                   std::optional<std::int64_t> time = kUnixEpochFiletime) {
  VectorSink file;
  // The returned writer puts its lines into this sink, so the sink is declared first and outlives
  // it.
  auto lines = write_mbox_separator(file, sender, time);
  // ASSERT macros need a function returning void, so this helper can only record a failure and go
  // on.
  EXPECT_TRUE(lines.has_value());
  for (std::string_view piece : pieces) {
    const auto taken = lines->write(byte_view(piece));
    EXPECT_TRUE(taken.has_value());
    // A write reports the whole piece as taken even when part of it is an unfinished line still
    // held back. On an error value_or(0) gives a number to compare instead of reading a value that
    // is not there.
    EXPECT_EQ(taken.value_or(0), piece.size());
  }
  // finish() is called on an rvalue and ends the writer's use. It brings out a last line without a
  // line feed, so the text is read only afterwards.
  EXPECT_TRUE(std::move(*lines).finish().has_value());
  return std::string(file.text());
}

const std::string kEpochSeparator = "From a@b.example Thu Jan  1 00:00:00 1970\n";

// Spaces divide the fields of the separator line, so a sender containing white space, Unicode
// spaces included, is replaced as a whole rather than repaired. A line feed in it would even end
// the line early.
TEST(MboxSeparator, FallsBackToMailerDaemonAndTheEpoch) {
  const struct {
    const char* what;
    std::optional<std::string_view> sender;
    std::string token;
  } cases[] = {
      {"absent", std::nullopt, "MAILER-DAEMON"},
      {"empty", "", "MAILER-DAEMON"},
      {"display name with a space", "Ann Lee <ann@x.example>", "MAILER-DAEMON"},
      {"tab", "ann\t@x", "MAILER-DAEMON"},
      {"line feed", "ann@x\nFrom evil", "MAILER-DAEMON"},
      {"no-break space", "ann\xc2\xa0@x", "MAILER-DAEMON"},
      {"ideographic space", "ann\xe3\x80\x80@x", "MAILER-DAEMON"},
      {"address", "ann@x.example", "ann@x.example"},
      {"non-ASCII address", "j\xc3\xb6rg@x.example", "j\xc3\xb6rg@x.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mbox_separator_line(c.sender, std::nullopt), "From " + c.token + " Thu Jan  1 00:00:00 1970\n");
  }
  // Tuesday, 5 March 2024, 14:07:09 UTC: a one-digit day is right-aligned in two columns.
  EXPECT_EQ(mbox_separator_line("x@y", filetime_of_unix(1709647629)), "From x@y Tue Mar  5 14:07:09 2024\n");
  // A two-digit day fills both columns, so this line has the same width as the one above.
  EXPECT_EQ(mbox_separator_line("x@y", filetime_of_unix(1700000000)), "From x@y Tue Nov 14 22:13:20 2023\n");
}

// A line gets one more ">" when it consists of any number of ">" followed by "From " with its
// space. "From:" and "> From me" do not match and stay. Since quoted lines are quoted again, a
// reader can undo it by taking one ">" off. Of the carriage returns before a line feed only the
// last is dropped, so "line\r\r" keeps one.
TEST(MboxLineWriter, QuotesFromLinesTheMboxrdWay) {
  const struct {
    const char* line;
    const char* written;
  } cases[] = {
      {"From me", ">From me"},
      {"From ", ">From "},
      {">From me", ">>From me"},
      {">>From me", ">>>From me"},
      {"From:", "From:"},
      {"From", "From"},
      {"Fromage", "Fromage"},
      {"from me", "from me"},
      {"> From me", "> From me"},
      {">", ">"},
      {">>>", ">>>"},
      {">From", ">From"},
      {" From me", " From me"},
      {"line\r", "line"},
      {"line\r\r", "line\r"},
      {"a\rb", "a\rb"},
      {"From me\r", ">From me"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The first line feed ends the line itself and the second is the blank line that closes the
    // message.
    EXPECT_EQ(framed({std::string(c.line) + "\n"}), kEpochSeparator + c.written + "\n\n");
  }
}

TEST(MboxLineWriter, EndsEveryMessageTheSameWay) {
  // No line is pending here, so finish() adds the blank line alone.
  EXPECT_EQ(framed({}), kEpochSeparator + "\n") << "an empty message";
  EXPECT_EQ(framed({"Subject: x\r\n\r\nbody"}), kEpochSeparator + "Subject: x\n\nbody\n\n") << "no final line feed";
  EXPECT_EQ(framed({"Subject: x\r\n\r\nbody\r\n"}), kEpochSeparator + "Subject: x\n\nbody\n\n") << "a final line feed";
  EXPECT_EQ(framed({"From x"}), kEpochSeparator + ">From x\n\n") << "an unfinished last line is quoted too";
}

TEST(MboxLineWriter, JudgesLinesSplitAcrossWrites) {
  // The carriage return at the end of the third write cannot be judged until the next write shows
  // that a line feed follows.
  EXPECT_EQ(framed({"Fr", "om", " me\r", "\nnext"}), kEpochSeparator + ">From me\nnext\n\n");
  // The pieces join to ">>From x", so the count of ">" and the match on "From " must both carry
  // over from write to write.
  EXPECT_EQ(framed({">", ">From", " ", "x\n"}), kEpochSeparator + ">>>From x\n\n");
  // Two carriage returns held across writes still lose only one when the line feed arrives.
  EXPECT_EQ(framed({"line\r", "\r", "\n"}), kEpochSeparator + "line\r\n\n");

  // Any way of cutting a message into writes gives the same file.
  const std::string message =
      "From: a\r\nSubject: From here\r\n\r\nFrom the start\r\n>From quoted\r\n\r\nFromage\r\n>>From x\r\nend";
  const std::string whole = framed({message});
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string_view> pieces;
    std::string_view rest = message;
    while (!rest.empty()) {
      // Cuts run from 0 to 9 bytes. A cut of 0 makes an empty write, which must change nothing,
      // and the short ones split "From " and CR LF in many places.
      const std::size_t cut =
          std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(rest.size(), 9))(random);
      // The pieces are views into `message`, which outlives them.
      pieces.push_back(rest.substr(0, cut));
      rest.remove_prefix(cut);
    }
    ASSERT_EQ(framed(pieces), whole) << "round " << round;
  }
}

TEST(MboxLineWriter, LongLinesAndManyLinesComeOutAsShortOnes) {
  // Lines of any length, and more lines in one write than fit any buffer, are judged and
  // ended the same way, whether they come whole or in pieces.
  const std::string long_line = "From " + std::string(40'000, 'x');
  std::string many_lines;
  std::string many_expected;
  for (int i = 0; i < 3'000; ++i) {
    many_lines += i % 7 == 0 ? "From line\r\n" : "a line of text\r\n";
    // Every seventh line, starting with the first, needs quoting, so quoted and plain lines mix
    // within one write.
    many_expected += i % 7 == 0 ? ">From line\n" : "a line of text\n";
  }
  // The long line comes twice: once ended by CR LF and once as the unfinished end of the message,
  // which finish() has to quote.
  const std::string message = "Subject: x\r\n\r\n" + long_line + "\r\nshort\r\n" + many_lines + long_line;
  const std::string expected =
      kEpochSeparator + "Subject: x\n\n>" + long_line + "\nshort\n" + many_expected + ">" + long_line + "\n\n";
  EXPECT_EQ(framed({message}), expected) << "one write";
  const std::string_view whole = message;
  // The cut at 20,000 falls inside the first long line, which spans bytes 14 to 40,018, and the
  // one at 50,000 falls among the short lines.
  EXPECT_EQ(framed({whole.substr(0, 20'000), whole.substr(20'000, 30'000), whole.substr(50'000)}), expected)
      << "three writes";
}

// A file writer that takes at most `budget` bytes in total, one byte per call, after which
// every write fails.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t budget) : budget_(budget) {}
  using ByteSink::write_all;
  // Successive non-empty calls alternate: one takes a byte, the next is interrupted. A caller gets
  // through only if it retries interruptions and offers the rest after a short write. An empty
  // write returns before the flag is touched.
  std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return 0;
    if (interrupt_next_) {
      interrupt_next_ = false;
      return std::unexpected(WriteError{WriteErrorKind::Interrupted, "interrupted"});
    }
    interrupt_next_ = true;
    // The flag was set just before, so a full sink also alternates between the two errors. A
    // caller that retries after an interruption meets "disk full" on the next call and does not
    // loop forever.
    if (taken_.size() >= budget_) return std::unexpected(WriteError{WriteErrorKind::Other, "disk full"});
    taken_.push_back(static_cast<char>(bytes[0]));
    return 1;
  }
  std::expected<void, WriteError> flush() override { return {}; }
  const std::string& taken() const { return taken_; }

 private:
  std::size_t budget_;
  std::string taken_;
  // Starts false, so the very first call takes a byte if the budget allows.
  bool interrupt_next_ = false;
};

TEST(MboxLineWriter, ReturnsTheFileWritersErrorAndKeepsWhatItTook) {
  {
    SCOPED_TRACE("interrupted and one-byte writes are carried through");
    // The budget is far above what the message needs, leaving short and interrupted writes as the
    // only obstacles.
    FailingSink file(1000);
    auto lines = write_mbox_separator(file, "a@b.example", std::nullopt);
    ASSERT_TRUE(lines.has_value());
    ASSERT_TRUE(lines->write_all(std::string_view("From x\r\nbody")).has_value());
    ASSERT_TRUE(std::move(*lines).finish().has_value());
    EXPECT_EQ(file.taken(), kEpochSeparator + ">From x\nbody\n\n");
  }
  {
    SCOPED_TRACE("the separator cannot be written");
    // Room for three bytes ends inside the word "From", so the caller gets the sink's error
    // instead of a writer.
    FailingSink file(3);
    const auto lines = write_mbox_separator(file, "a@b.example", std::nullopt);
    ASSERT_FALSE(lines.has_value());
    EXPECT_EQ(lines.error().message, "disk full");
  }
  {
    SCOPED_TRACE("a line cannot be written");
    // Four bytes beyond the separator let "firs" through, and those stay in the file although the
    // write as a whole reports failure.
    FailingSink file(kEpochSeparator.size() + 4);
    auto lines = write_mbox_separator(file, "a@b.example", std::nullopt);
    ASSERT_TRUE(lines.has_value());
    const auto taken = lines->write(byte_view("first line\nsecond\n"));
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().kind, WriteErrorKind::Other);
    EXPECT_EQ(file.taken(), kEpochSeparator + "firs");
  }
  {
    SCOPED_TRACE("the closing line cannot be written");
    // Two bytes are enough for "x" and its line feed but not for the blank line after them, so the
    // failure shows up in finish() and not in the write.
    FailingSink file(kEpochSeparator.size() + 2);
    auto lines = write_mbox_separator(file, "a@b.example", std::nullopt);
    ASSERT_TRUE(lines.has_value());
    ASSERT_TRUE(lines->write(byte_view("x")).has_value());
    EXPECT_FALSE(std::move(*lines).finish().has_value());
    EXPECT_EQ(file.taken(), kEpochSeparator + "x\n");
  }
}

TEST(MboxLineWriter, FlushLeavesAnUnfinishedLineBuffered) {
  VectorSink file;
  auto lines = write_mbox_separator(file, std::nullopt, std::nullopt);
  ASSERT_TRUE(lines.has_value());
  // Only "done" is a complete line. "From half" has to wait for its line feed or for finish(), and
  // flush() must neither push it out nor end it.
  ASSERT_TRUE(lines->write(byte_view("done\nFrom half")).has_value());
  ASSERT_TRUE(lines->flush().has_value());
  EXPECT_EQ(file.text(), "From MAILER-DAEMON Thu Jan  1 00:00:00 1970\ndone\n");
}

TEST(MboxLineWriter, FilesReadBackByPythonsMailbox) {
  struct Message {
    std::optional<std::string_view> sender;
    std::optional<std::int64_t> time;
    std::string eml;
    // What follows "From " on the separator line.
    std::string expected_from;
    // The message as the reader returns it: line ends are bare line feeds, the added ">" is still
    // there, and the closing blank line is not part of it.
    std::string expected_bytes;
  };
  const std::vector<Message> messages = {
      {"ann@x.example", filetime_of_unix(1709647629),
       "From: Ann <ann@x.example>\r\nSubject: From the desk\r\n\r\nFrom now on\r\n>From before\r\nFromage\r\n",
       "ann@x.example Tue Mar  5 14:07:09 2024",
       "From: Ann <ann@x.example>\nSubject: From the desk\n\n>From now on\n>>From before\nFromage\n"},
      {"Ann Lee <ann@x.example>", std::nullopt, "Subject: caf\xc3\xa9\r\n\r\nno final line feed",
       "MAILER-DAEMON Thu Jan  1 00:00:00 1970", "Subject: caf\xc3\xa9\n\nno final line feed\n"},
      {std::nullopt, filetime_of_unix(0), "Subject: last\r\n\r\n\r\n\r\nFrom x\r\n",
       "MAILER-DAEMON Thu Jan  1 00:00:00 1970", "Subject: last\n\n\n\n>From x\n"},
  };
  VectorSink file;
  // Each message gets its own writer on the same sink and is finished before the next separator is
  // written, or its last line and blank line would be missing in front of that separator.
  for (const Message& message : messages) {
    auto lines = write_mbox_separator(file, message.sender, message.time);
    ASSERT_TRUE(lines.has_value());
    ASSERT_TRUE(lines->write_all(std::string_view(message.eml)).has_value());
    ASSERT_TRUE(std::move(*lines).finish().has_value());
  }
  ScratchFolder scratch;
  const auto path = scratch.path() / "Inbox.mbox";
  write_text_file(path, std::string(file.text()));

  const auto read = run_checker("read_mbox.py", {path.string()});
  ASSERT_EQ(read.exit_code, 0) << read.output;
  const auto parsed = nlohmann::json::parse(read.output);
  // The count must match before the indexing below. It would also expose a missed quote, because a
  // bare "From now on" line would read as the start of another message.
  ASSERT_EQ(parsed.size(), messages.size());
  // "From the desk" shows that "From " in the middle of a header line is left alone.
  const std::vector<std::string> subjects = {"From the desk", "caf\xc3\xa9", "last"};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parsed[i]["from"], messages[i].expected_from);
    EXPECT_EQ(parsed[i]["bytes"], messages[i].expected_bytes);
    EXPECT_EQ(parsed[i]["subject"], subjects[i]);
  }
}

}  // namespace
}  // namespace archive
