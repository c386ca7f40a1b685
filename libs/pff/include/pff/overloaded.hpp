// overloaded.hpp - the lambda set for visiting a std::variant, shared by every library.
#pragma once

namespace pff {

/// `std::visit(overloaded{[](const A&) {...}, [](const B&) {...}}, value)`.
template <class... Visitors>
struct overloaded : Visitors... {
  using Visitors::operator()...;
};

}  // namespace pff
