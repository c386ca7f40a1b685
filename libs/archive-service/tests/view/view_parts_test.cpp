// view_parts_test.cpp - parties, recipients and times as the reading pane shows them.
#include <gtest/gtest.h>

#include "view/view_parts.hpp"

namespace {

archive::Address party(std::optional<std::string> name, std::optional<std::string> address) {
  archive::Address a;
  a.name = std::move(name);
  a.address = std::move(address);
  return a;
}

TEST(ViewParts, OnBehalfOfOnlyForADifferentRepresentingParty) {
  struct Case {
    archive::Address sender;
    archive::Address representing;
    bool on_behalf;
  };
  const Case cases[] = {
      // Both addressed: the addresses decide, whatever the names say.
      {party("Ann", "ANN@x.org "), party("Someone", " ann@X.org"), false},
      {party("Ann", "ann@x.org"), party("Ann", "bob@x.org"), true},
      // An address missing on one side: the names decide.
      {party(" ANN ", "ann@x.org"), party("ann", std::nullopt), false},
      {party("Ann", std::nullopt), party(std::nullopt, std::nullopt), true},
      {party(std::nullopt, "a@x"), party(std::nullopt, std::nullopt), false},
      {party("Ann", std::nullopt), party("Bob", std::nullopt), true},
  };
  for (const Case& c : cases) {
    archive::MessageRecord record;
    record.sender = c.sender;
    record.sent_representing = c.representing;
    EXPECT_EQ(service::view_on_behalf_of(record).has_value(), c.on_behalf)
        << c.sender.name.value_or("-") << " / " << c.representing.name.value_or("-");
    EXPECT_EQ(service::view_from(record)->name, c.sender.name);
  }
  archive::MessageRecord only_representing;
  only_representing.sent_representing = party("Boss", "boss@x");
  EXPECT_EQ(service::view_from(only_representing)->address, "boss@x");
  EXPECT_FALSE(service::view_on_behalf_of(only_representing).has_value());
}

TEST(ViewParts, DisplayTextsStandInOnlyWithoutRecipientRows) {
  archive::MessageRecord record;
  record.display_to = " Ann ; ; Bob ";
  record.display_cc = "Carol";
  auto listed = service::view_recipients(record);
  ASSERT_EQ(listed.to.size(), 2U);
  EXPECT_EQ(listed.to[0], (service::MailAddress{"Ann", std::nullopt}));
  EXPECT_EQ(listed.to[1], (service::MailAddress{"Bob", std::nullopt}));
  EXPECT_EQ(listed.cc.size(), 1U);
  EXPECT_TRUE(listed.bcc.empty());

  archive::Recipient to;
  to.mailbox = party("Dan", "dan@x");
  archive::Recipient other;
  other.recipient_type.kind = archive::RecipientType::Kind::Other;
  record.recipients = {to, other};
  listed = service::view_recipients(record);
  ASSERT_EQ(listed.to.size(), 1U);
  EXPECT_EQ(listed.to[0].address, "dan@x");
  EXPECT_TRUE(listed.cc.empty()) << "rows present: the display Cc text is not consulted";
}

TEST(ViewParts, TimesOfZeroAreAbsent) {
  EXPECT_FALSE(service::view_time(0).has_value());
  EXPECT_FALSE(service::view_time(std::nullopt).has_value());
  EXPECT_EQ(service::view_time(116444736000000000ULL), "1970-01-01T00:00:00Z");
}

TEST(ViewParts, AllDayFlagIsCarriedOnlyWhenStored) {
  const std::optional<bool> flags[] = {std::nullopt, false, true};
  for (const auto& flag : flags) {
    archive::details::Appointment stored;
    stored.all_day = flag;
    stored.recurring = true;
    const auto view = service::view_details(stored);
    const auto* appointment = std::get_if<service::AppointmentDetails>(&view);
    ASSERT_NE(appointment, nullptr);
    EXPECT_EQ(appointment->all_day, flag) << (flag ? (*flag ? "true" : "false") : "not stored");
    EXPECT_EQ(appointment->recurring, true);
  }
}

}  // namespace
