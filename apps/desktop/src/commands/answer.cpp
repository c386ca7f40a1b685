// answer.cpp - giving the one reply, and the internal error of a command that ended abnormally.
#include "commands/answer.hpp"

#include "service/errors/internal_error.hpp"
#include "shell/bridge/error_object.hpp"
#include "text/json_writer.hpp"

namespace shell {

service::ApiError abnormal_end_error() {
  return service::internal_error("An unexpected problem occurred while reading the archive.");
}

Answer::~Answer() {
  if (reply_) refuse(abnormal_end_error());
}

void Answer::resolve(std::string json) noexcept {
  auto reply = take();
  if (!reply) return;
  try {
    reply->resolve(std::move(json));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the page is gone; nothing to tell
  }
}

void Answer::refuse(const service::ApiError& error) noexcept {
  auto reply = take();
  if (!reply) return;
  try {
    reply->reject(write_error_object(error));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the page is gone; nothing to tell
  }
}

void Answer::refuse_text(std::string_view text) noexcept {
  auto reply = take();
  if (!reply) return;
  try {
    reply->reject(text::json_string(text));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the page is gone; nothing to tell
  }
}

}  // namespace shell
