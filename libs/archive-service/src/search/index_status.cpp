// index_status.cpp - the wire names of the index states.
#include "service/search/index_status.hpp"

namespace service {

std::string_view index_state_text(IndexState state) noexcept {
  switch (state) {
    case IndexState::Idle:
      return "idle";
    case IndexState::Indexing:
      return "indexing";
    case IndexState::Complete:
      return "complete";
    case IndexState::Cancelled:
      return "cancelled";
    case IndexState::Failed:
      return "failed";
  }
  return "idle";
}

}  // namespace service
