// service_config.hpp - the start-up settings moved into the service.
#pragma once

#include <filesystem>

#include "service/usage/analytics.hpp"

namespace service {

struct ServiceConfig {
  /// The private cache folder (the data folder plus "search-index").
  std::filesystem::path cache_dir;
  /// The shell puts the handle it built from the application data folder here.
  Analytics analytics;
  /// Offline data files stay refused; nothing turns this on.
  bool ost_enabled = false;

  /// Settings over `cache_dir` with a usage handle that discards every event and has no data folder.
  [[nodiscard]] static ServiceConfig over(std::filesystem::path cache_dir) {
    return ServiceConfig{std::move(cache_dir), Analytics::discarding(), false};
  }
};

}  // namespace service
