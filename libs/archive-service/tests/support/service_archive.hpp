// service_archive.hpp - small archives for service tests: the standard skeleton of the model
// tests' archive, whose inbox claims no item count, plus whatever folders and items a test adds;
// written to a temporary file that lives as long as the object.
#pragma once

#include <utility>

#include "test_archive.hpp"

namespace service::testing {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;

using archive::testing::folder_nid;
using archive::testing::item_nid;
using archive::testing::kInbox;
using archive::testing::kTopFolder;

class ServiceArchive : public archive::testing::TestArchive {
 public:
  explicit ServiceArchive(pw::ArchiveOptions options = {}) : TestArchive(false, std::move(options)) {
    archive::testing::write_skeleton(builder(), std::nullopt);
  }
};

}  // namespace service::testing
