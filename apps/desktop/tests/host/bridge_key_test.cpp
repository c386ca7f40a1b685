// bridge_key_test.cpp - every window's bridge key is new, and the bridge script carries it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/host/bridge_script.hpp"

namespace {

TEST(BridgeKey, EachKeyIsFreshHexadecimalAndTheScriptCarriesItOnce) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const auto key = shell::new_bridge_key();
    ASSERT_TRUE(key) << key.error();
    // Two hexadecimal digits for each byte.
    EXPECT_EQ(key->size(), shell::kBridgeKeyBytes * 2);
    EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos) << *key;
    // insert reports false in second when the key is already in the set.
    EXPECT_TRUE(seen.insert(*key).second) << "a key came twice";

    const std::string script = shell::bridge_script(*key);
    // The quotes are part of the search, so the key must stand as a complete string literal. The
    // second search begins one character later and must find nothing, which proves a single
    // occurrence.
    const std::string quoted = "\"" + *key + "\"";
    const auto at = script.find(quoted);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(script.find(quoted, at + 1), std::string::npos);
    // Matches the script's source text, so rewording that call in the script means changing this
    // line too.
    EXPECT_NE(script.find("post([key, String(command)"), std::string::npos) << "every message carries the key";
  }
}

}  // namespace
