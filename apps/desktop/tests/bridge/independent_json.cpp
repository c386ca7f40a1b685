// independent_json.cpp - one Python run over many texts, through scratch files.
#include "independent_json.hpp"

#include <gtest/gtest.h>

#include "python_checker.hpp"
#include "scratch_folder.hpp"

namespace shell::testing {
namespace {

// Reads each file named on the command line; writes each result followed by a NUL byte, which
// no JSON text holds raw.
constexpr const char* kRoundTrip = R"PY(
import json, sys
def refuse(name):
    raise ValueError("non-finite number " + name)
for name in sys.argv[1:]:
    try:
        with open(name, encoding="utf-8", errors="strict") as handle:
            value = json.loads(handle.read(), parse_constant=refuse)
        out = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    except Exception as error:
        out = "PARSE ERROR: " + str(error)
    sys.stdout.buffer.write(out.encode("utf-8") + b"\0")
)PY";

}  // namespace

// Text i goes to its own numbered file and the paths are passed in the same order, so the i-th
// piece of output belongs to texts[i]. Callers rely on this when they compare by index.
std::vector<std::string> python_round_trips(const std::vector<std::string>& texts) {
  const archive::testing::ScratchFolder scratch;
  std::vector<std::string> words{PYTHON3_EXECUTABLE, "-c", kRoundTrip};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto file = scratch.path() / ("reply-" + std::to_string(i) + ".json");
    archive::testing::write_text_file(file, texts[i]);
    words.push_back(file.string());
  }
  const archive::testing::CheckerRun run = archive::testing::run_program(std::move(words));
  std::vector<std::string> results;
  std::size_t start = 0;
  // Each result ends at a NUL, so an output of a, NUL, b, NUL gives two pieces. Bytes after the
  // last NUL belong to an unfinished result and are dropped.
  for (std::size_t end = run.output.find('\0'); end != std::string::npos; end = run.output.find('\0', start)) {
    results.push_back(run.output.substr(start, end - start));
    start = end + 1;
  }
  // If Python stops early, the absent results are filled with an error text. The vector then has
  // one entry for each input, and callers can index it without a bounds check.
  results.resize(texts.size(), "PARSE ERROR: python exited with " + std::to_string(run.exit_code));
  return results;
}

void PythonReader::check() {
  // A test that queued nothing starts no Python process.
  if (texts_.empty()) return;
  const std::vector<std::string> results = python_round_trips(texts_);
  for (std::size_t i = 0; i < texts_.size(); ++i) EXPECT_EQ(results[i], texts_[i]);
  texts_.clear();
}

}  // namespace shell::testing
