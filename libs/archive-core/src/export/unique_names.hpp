// unique_names.hpp - the names one extraction run has used, so that no file it writes lands on
// another.
//
// Attachments of one message often share a name, and a name the table generates ("a (2).pdf")
// may be the real name of a later attachment. Partial files live beside their targets under
// names of their own ("a.partial" for "a.pdf"), which may also be real names. So every path
// the run writes, partial or final, is claimed here first, and a claim never returns a path
// claimed before.
//
//   UniqueNames names;
//   const auto target = names.claim(folder, "report.pdf");                       // report.pdf
//   const auto again = names.claim(folder, "report.pdf");                        // report (2).pdf
//   const auto partial = names.claim(folder, partial_path_for(target.filename()).string());
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace archive {

class UniqueNames {
 public:
  /// `folder` joined with `name` when that path has not been claimed; otherwise with
  /// "{stem} ({n}){suffix}" for the smallest n from 2 up that gives an unclaimed path (the
  /// suffix is the part from the last "." that is not the first character: archive.tar.gz
  /// gives archive.tar (2).gz, .profile gives .profile (2)). The returned path is claimed.
  /// Paths that differ in letter case are different paths. Work per claim stays bounded: each
  /// name remembers the number it reached.
  [[nodiscard]] std::filesystem::path claim(const std::filesystem::path& folder, std::string_view name);

 private:
  std::unordered_set<std::string> claimed_;              // every path handed out
  std::unordered_map<std::string, std::uint32_t> next_;  // by asked-for path: the next n to try
};

}  // namespace archive
