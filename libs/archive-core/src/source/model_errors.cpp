// model_errors.cpp - the reader's errors as the model hands them out, and their text output.
#include "model_errors.hpp"

#include <ostream>

#include "pff/overloaded.hpp"

namespace archive {

// Converts the reader's errors into the model's own types, so callers need not know the reader's.
// Read errors keep their kind and have their text moved across; open errors are rebuilt reason by
// reason.
ReadError model_error(pff::ReadError error) {
  switch (error.kind) {
    case pff::ReadErrorKind::Io:
      return ReadError::io(std::move(error.text));
    case pff::ReadErrorKind::NotPresent:
      return ReadError::not_present(std::move(error.text));
    case pff::ReadErrorKind::Damage:
      // Leaves the switch for the damage return below, which also takes any kind not listed.
      break;
  }
  return ReadError::damage(std::move(error.text));
}

PstOpenError model_error(const pff::PstOpenError& error) {
  using Open = pff::PstOpenError;
  PstOpenError model;
  model.display = error.to_string();
  // std::visit needs a handler for every alternative, so a reason added to the reader's error will
  // not compile until it is mapped here.
  std::visit(pff::overloaded{
                 [&](const Open::NotPst&) { model.reason = PstOpenError::NotPst{}; },
                 [&](const Open::TooShort& e) { model.reason = PstOpenError::TooShort{e.byte_count}; },
                 [&](const Open::Ansi& e) { model.reason = PstOpenError::Ansi{e.version}; },
                 [&](const Open::UnknownVersion& e) { model.reason = PstOpenError::UnknownVersion{e.version}; },
                 [&](const Open::Io& e) { model.reason = PstOpenError::Io{e.description}; },
             },
             error.reason);
  return model;
}

std::ostream& operator<<(std::ostream& out, const ReadError& error) { return out << error.text; }

}  // namespace archive
