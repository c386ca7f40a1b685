// answer.hpp - the one reply of a page call, given at most once and never lost.
//
// A command answers through its Answer: a result, its error object, or a plain-string refusal.
// Whatever happens to the task that holds it (an exception, a task dropped before it ran), an
// Answer that goes away unanswered refuses the call with the internal error, so the page always
// gets exactly one reply. Nothing here throws: a reply that cannot be made is dropped.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "service/errors/api_error.hpp"
#include "shell/commands/page_call.hpp"

namespace shell {

/// The error of a command whose work ended abnormally (an exception, a call that never ran).
[[nodiscard]] service::ApiError abnormal_end_error();

class Answer {
 public:
  explicit Answer(std::unique_ptr<PageReply> reply) noexcept : reply_(std::move(reply)) {}
  Answer(Answer&& other) noexcept = default;
  Answer& operator=(Answer&&) = delete;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  /// Refuses with `abnormal_end_error()` when nothing was answered.
  ~Answer();

  /// Answers with the JSON text of the result.
  void resolve(std::string json) noexcept;
  /// Refuses with the error object of `error`.
  void refuse(const service::ApiError& error) noexcept;
  /// Refuses with `text` as a plain JSON string (a refusal of the bridge itself).
  void refuse_text(std::string_view text) noexcept;

  /// Answers with `write(value)`, or refuses with the error object; a writer that throws refuses
  /// with its message as a plain string.
  template <typename T, typename Write>
  void finish(const std::expected<T, service::ApiError>& outcome, Write&& write) noexcept {
    if (!outcome) {
      refuse(outcome.error());
      return;
    }
    try {
      resolve(write(*outcome));
    } catch (const std::exception& failure) {
      refuse_text(failure.what());
    } catch (...) {
      refuse_text("the result could not be written");
    }
  }

 private:
  /// The reply, taken out by the first answer.
  [[nodiscard]] std::unique_ptr<PageReply> take() noexcept { return std::move(reply_); }

  std::unique_ptr<PageReply> reply_;
};

}  // namespace shell
