// app_context.cpp - the fixed configuration, and its build on a thread with a large stack.
#include "shell/host/app_context.hpp"

#include <pthread.h>

#include <charconv>
#include <optional>

#include "shell/bridge/window_title.hpp"
#include "shell/host/window_icon.hpp"

namespace shell {
namespace {

// Composes the fixed application configuration from compiled-in constants and the caller's asset
// table. build_context parses the version text and fills the AppContext; build_context_on_thread
// runs it on a pthread with a stack size of its own choosing, passes input and result through a
// ContextJob, and joins the thread before reading the result. Failures travel as values, with
// ContextFailure::Kind telling a thread that could not be started from a build that failed.
constexpr std::string_view kVersionText = "1.0.0";
constexpr std::string_view kIdentifier = "app.quillmere.viewer";

// The whole part must be consumed, so "1a" is refused, as are an empty part, a sign and a number
// beyond 64 bits. "0" passes but "01" does not, because a leading zero is taken only when it
// stands alone.
std::expected<std::uint64_t, std::string> version_number(std::string_view part) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc() || end != part.data() + part.size() || (part.size() > 1 && part[0] == '0')) {
    return std::unexpected("\"" + std::string(part) + "\" is no version number");
  }
  return value;
}

// Lives on the stack of build_context_on_thread; result stays empty until the thread body has
// stored an outcome.
struct ContextJob {
  AssetSet assets;
  std::optional<std::expected<AppContext, std::string>> result;
};

void* context_thread_body(void* job_pointer) {
  auto* job = static_cast<ContextJob*>(job_pointer);
  pthread_setname_np(pthread_self(), "gen-context");
  // An exception that escaped a thread's start function would end the process, so it becomes a
  // failed result instead.
  try {
    job->result = build_context(job->assets);
  } catch (...) {
    job->result = std::unexpected(std::string("out of memory"));
  }
  return nullptr;
}

}  // namespace

std::string SemanticVersion::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::unexpected("\"" + std::string(text) + "\" is no version");
  auto major = version_number(text.substr(0, first));
  auto minor = version_number(text.substr(first + 1, second - first - 1));
  auto patch = version_number(text.substr(second + 1));
  if (!major) return std::unexpected(major.error());
  if (!minor) return std::unexpected(minor.error());
  if (!patch) return std::unexpected(patch.error());
  return SemanticVersion{*major, *minor, *patch};
}

std::expected<AppContext, std::string> build_context(AssetSet assets) {
  auto version = parse_semantic_version(kVersionText);
  if (!version) return std::unexpected("the version does not parse: " + version.error());
  return AppContext{kProductName, *version, kIdentifier,       WindowDescription{},
                    kPagePolicy,  true,     kWindowIconPixels, assets};
}

std::expected<AppContext, ContextFailure> build_context_on_thread(AssetSet assets) {
  ContextJob job{assets, std::nullopt};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return std::unexpected(ContextFailure{ContextFailure::Kind::ThreadNotCreated, {}});
  }
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attributes, kContextThreadStack) == 0 &&
                       pthread_create(&thread, &attributes, context_thread_body, &job) == 0;
  // The attributes matter only while the thread is created, so they are released here on success
  // and failure alike.
  pthread_attr_destroy(&attributes);
  if (!started) return std::unexpected(ContextFailure{ContextFailure::Kind::ThreadNotCreated, {}});
  // The thread writes into job, which is a local of this function, so the function must not go on
  // or return before the thread has ended.
  pthread_join(thread, nullptr);
  if (!job.result) return std::unexpected(ContextFailure{ContextFailure::Kind::BuildFailed, "no result"});
  if (!*job.result) return std::unexpected(ContextFailure{ContextFailure::Kind::BuildFailed, job.result->error()});
  return std::move(**job.result);
}

}  // namespace shell
