// summary_properties.cpp - the summary tags checked against the reader's list, and the subject
// marker strip handed through from the reader.
#include "archive/source/summary_properties.hpp"

#include "pff/property_context.hpp"
#include "pff/property_tags.hpp"

namespace archive {

// Compares the public summary tags with the reader's at compile time, so a value changed on one
// side alone stops the build instead of fetching another property, and forwards the subject strip
// to the reader so that both use one rule.
static_assert(summary_tag::PR_MESSAGE_CLASS == pff::tag::PR_MESSAGE_CLASS);
static_assert(summary_tag::PR_SUBJECT == pff::tag::PR_SUBJECT);
static_assert(summary_tag::PR_CLIENT_SUBMIT_TIME == pff::tag::PR_CLIENT_SUBMIT_TIME);
static_assert(summary_tag::PR_SENT_REPRESENTING_NAME == pff::tag::PR_SENT_REPRESENTING_NAME);
static_assert(summary_tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS == pff::tag::PR_SENT_REPRESENTING_EMAIL_ADDRESS);
static_assert(summary_tag::PR_SENDER_NAME == pff::tag::PR_SENDER_NAME);
static_assert(summary_tag::PR_SENDER_EMAIL_ADDRESS == pff::tag::PR_SENDER_EMAIL_ADDRESS);
static_assert(summary_tag::PR_MESSAGE_DELIVERY_TIME == pff::tag::PR_MESSAGE_DELIVERY_TIME);
static_assert(summary_tag::PR_MESSAGE_FLAGS == pff::tag::PR_MESSAGE_FLAGS);
static_assert(summary_tag::PR_MESSAGE_SIZE == pff::tag::PR_MESSAGE_SIZE);

// Gives back a view, not a copy, so the text behind subject must outlive the result.
std::string_view strip_subject_prefix(std::string_view subject) noexcept { return pff::strip_subject_prefix(subject); }

}  // namespace archive
