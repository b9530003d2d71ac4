// Every test of the build folder has a time limit of its own (CTest's
// TIMEOUT), under CTest's default of 1500 s: a test that hangs, or leaves a
// child spinning, fails within minutes and names itself, instead of holding
// a core for 25 minutes. Read from what CTest itself knows of the tests:
// `ctest --show-only=json-v1` run in this build folder, with every test
// binary's discovered cases in it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace {

constexpr double CTEST_DEFAULT_TIMEOUT = 1500.0;  // seconds, what a test without a limit of its own gets

// The names of the tests in CTest's JSON listing that lack a limit of their
// own: no TIMEOUT, or one at or above CTest's default, or none above 0 (which
// CTest reads as no limit). CTest's stand-in for a test binary not built in
// this folder runs nothing and is left out. Sets `checked` to the number of
// tests looked at.
std::vector<std::string> tests_without_own_limit(const nlohmann::json& listing, size_t& checked) {
    std::vector<std::string> missing;
    checked = 0;
    for (const nlohmann::json& test : listing.at("tests")) {
        const std::string name = test.value("name", std::string());
        const bool stand_in = !test.contains("command") && name.ends_with("_NOT_BUILT");
        if (stand_in) continue;
        ++checked;
        bool limited = false;
        for (const nlohmann::json& property : test.value("properties", nlohmann::json::array())) {
            if (property.value("name", std::string()) != "TIMEOUT") continue;
            const nlohmann::json& value = property.at("value");
            limited = value.is_number() && value.get<double>() > 0 && value.get<double>() < CTEST_DEFAULT_TIMEOUT;
        }
        if (!limited) missing.push_back(name);
    }
    return missing;
}

// One test of a listing, as CTest writes it.
nlohmann::json listed(std::string_view name, nlohmann::json properties, bool command = true) {
    nlohmann::json test = {{"name", name}, {"properties", std::move(properties)}};
    if (command) test["command"] = {"/bin/true"};
    return test;
}

nlohmann::json timeout(nlohmann::json value) { return {{"name", "TIMEOUT"}, {"value", std::move(value)}}; }

TEST(TestTimeLimits, ATestWithoutALimitOfItsOwnIsNamed) {
    const nlohmann::json labels = {{"name", "LABELS"}, {"value", {"unit"}}};
    const nlohmann::json listing = {
        {"tests",
         {
             listed("limited", {labels, timeout(120)}),
             listed("no_properties", nlohmann::json::array()),
             listed("labels_only", {labels}),
             listed("at_the_default", {timeout(1500)}),
             listed("zero_is_none", {timeout(0)}),
             listed("just_under", {timeout(1499.5)}),
             listed("window_tests_NOT_BUILT", nlohmann::json::array(), false),
             listed("named_NOT_BUILT_but_runs", nlohmann::json::array()),
         }},
    };
    size_t checked = 0;
    EXPECT_EQ(tests_without_own_limit(listing, checked),
              (std::vector<std::string>{"no_properties", "labels_only", "at_the_default", "zero_is_none",
                                        "named_NOT_BUILT_but_runs"}));
    EXPECT_EQ(checked, 7u);
}

TEST(TestTimeLimits, EveryTestOfThisBuildHasALimitOfItsOwn) {
    auto ctest = start_child_process(ORVEK_CTEST_PROGRAM,
                                     {"--test-dir", ORVEK_BUILD_FOLDER, "--show-only=json-v1"});
    ASSERT_TRUE(ctest) << "could not start " << ORVEK_CTEST_PROGRAM;
    close_child_input(*ctest);
    std::string out;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_child_output(*ctest, out, 200) && std::chrono::steady_clock::now() < give_up) {
    }
    kill_child_process(*ctest);  // nothing once it has ended by itself
    ASSERT_EQ(wait_child_process(*ctest), 0) << "ctest --show-only failed or took over a minute:\n" << out;

    const nlohmann::json listing = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(listing.is_discarded()) << "not JSON:\n" << out.substr(0, 400);
    size_t checked = 0;
    const std::vector<std::string> missing = tests_without_own_limit(listing, checked);
    std::printf("%zu tests of %s checked\n", checked, ORVEK_BUILD_FOLDER);
    // This test itself at the least, and its binary's other case.
    EXPECT_GE(checked, 2u);
    std::string names;
    for (const std::string& name : missing) names += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << missing.size() << " tests without a time limit of their own (a TIMEOUT below "
                                 << CTEST_DEFAULT_TIMEOUT << " s):" << names;
}

}  // namespace
