// error_object_test.cpp - the rejection object in name order, the job's error in declared order.
#include "shell/bridge/error_object.hpp"

#include <string>

#include <gtest/gtest.h>

#include "independent_json.hpp"
#include "text/json_writer.hpp"

namespace shell {
namespace {

// Pins the exact text of an ApiError written in two ways. write_error_object returns a standalone
// object whose keys are sorted by name, while write_error_fields writes into a JsonWriter the
// caller owns and puts title and message before hint. The texts are compared at once, but those
// passed to read_back are only queued. Python parses them together when the fixture is torn down,
// so a refused text is reported at the end of the test, not at the line that made it.
class ErrorObject : public testing::ReadBackTest {};

using service::ApiError;
using service::ApiErrorCode;

TEST_F(ErrorObject, MembersAreInNameOrder) {
  const ApiError error = ApiError::make(ApiErrorCode::NOT_A_PST, "Not an Outlook data file",
                                        "“mail” is a folder, not a file. This app opens Outlook data files (.pst).",
                                        "Make sure you picked the .pst file exported from Outlook.");
  const std::string text = write_error_object(error);
  EXPECT_EQ(text,
            "{\"code\":\"NOT_A_PST\",\"hint\":\"Make sure you picked the .pst file exported from Outlook.\","
            "\"message\":\"“mail” is a folder, not a file. This app opens Outlook data files (.pst).\","
            "\"sourceUnchanged\":true,\"title\":\"Not an Outlook data file\"}");
  read_back(text);
}

TEST_F(ErrorObject, AnEmptyHintIsStillWrittenAndTextsAreEscaped) {
  // An empty hint must come out as an empty string, neither null nor left out, so a reader can
  // count on the key.
  const ApiError error = ApiError::make(ApiErrorCode::INTERNAL, "Something \"went\" wrong", "line\nbreak \\ here", "");
  const std::string text = write_error_object(error);
  EXPECT_EQ(text, R"({"code":"INTERNAL","hint":"","message":"line\nbreak \\ here","sourceUnchanged":true,)"
                  R"("title":"Something \"went\" wrong"})");
  read_back(text);
}

TEST_F(ErrorObject, EveryCodeIsWrittenByItsName) {
  // The table is kept by hand, so a code added to the enum is covered only once it has a row here.
  const std::pair<ApiErrorCode, const char*> codes[] = {
      {ApiErrorCode::NOT_FOUND, "NOT_FOUND"},
      {ApiErrorCode::NOT_A_PST, "NOT_A_PST"},
      {ApiErrorCode::ANSI_UNSUPPORTED, "ANSI_UNSUPPORTED"},
      {ApiErrorCode::OST_NOT_SUPPORTED, "OST_NOT_SUPPORTED"},
      {ApiErrorCode::HEADER_TRUNCATED, "HEADER_TRUNCATED"},
      {ApiErrorCode::UNKNOWN_VERSION, "UNKNOWN_VERSION"},
      {ApiErrorCode::IO, "IO"},
      {ApiErrorCode::NO_ARCHIVE_OPEN, "NO_ARCHIVE_OPEN"},
      {ApiErrorCode::ITEM_NOT_FOUND, "ITEM_NOT_FOUND"},
      {ApiErrorCode::ATTACHMENT_NOT_SAVABLE, "ATTACHMENT_NOT_SAVABLE"},
      {ApiErrorCode::DESTINATION_INVALID, "DESTINATION_INVALID"},
      {ApiErrorCode::INVALID_QUERY, "INVALID_QUERY"},
      {ApiErrorCode::INTERNAL, "INTERNAL"},
  };
  for (const auto& [code, name] : codes) {
    SCOPED_TRACE(name);
    // The result is already a JSON string with its quotes, so INTERNAL gives ten characters, not
    // eight.
    EXPECT_EQ(write_error_code(code), "\"" + std::string(name) + "\"");
    EXPECT_EQ(write_error_object(ApiError::make(code, "t", "m", "h")),
              "{\"code\":\"" + std::string(name) + R"(","hint":"h","message":"m","sourceUnchanged":true,"title":"t"})");
  }
}

TEST_F(ErrorObject, InsideAJobTheMembersKeepDeclaredOrder) {
  text::JsonWriter out;
  // No begin_object comes before this call, yet the text has both braces, so write_error_fields
  // opens and closes the object itself.
  write_error_fields(out, ApiError::make(ApiErrorCode::IO, "The file could not be read", "Reading failed", "Retry."));
  const std::string text = std::move(out).take();
  EXPECT_EQ(text, R"({"code":"IO","title":"The file could not be read","message":"Reading failed","hint":"Retry.",)"
                  R"("sourceUnchanged":true})");
  read_back(text);
}

}  // namespace
}  // namespace shell
