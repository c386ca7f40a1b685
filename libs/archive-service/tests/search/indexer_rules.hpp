// indexer_rules.hpp - checks that hold for every indexer run, whatever the machine's speed: the
// batch and flush rule on the writes, and the order and spacing of the reports.
#pragma once

#include <vector>

#include "indexer_fakes.hpp"
#include "service/search/index_status.hpp"

namespace indexer_testing {

/// No write holds more than 200 documents, and a write that is not the last and not full came
/// at least 400 ms after the previous one returned (or after `started`, for the first).
void expect_flush_rule(const std::vector<WriteCall>& calls, Clock::time_point started);

/// The last report is final and the only final one; indexing reports come at least 250 ms apart,
/// the first at least 250 ms after the start; counts never go back; only failed carries an error.
void expect_report_rules(const std::vector<service::IndexStatus>& reports);

/// Sizes of the writes, in order.
[[nodiscard]] std::vector<std::size_t> batch_sizes(const std::vector<WriteCall>& calls);

}  // namespace indexer_testing
