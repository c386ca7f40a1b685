// overloaded.hpp - the lambda set for visiting a std::variant, shared by every library.
#pragma once

namespace pff {

/// `std::visit(overloaded{[](const A&) {...}, [](const B&) {...}}, value)`.
template <class... Visitors>
struct overloaded : Visitors... {
  using Visitors::operator()...;
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 16).
template <class... Visitors>
overloaded(Visitors...) -> overloaded<Visitors...>;

}  // namespace pff
