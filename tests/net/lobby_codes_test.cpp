/*
 * Checks the two ways a relay address reaches the game: packed into a seven-character host code,
 * or read from relay.txt. The code tests are pure table checks. The relay.txt test writes each
 * content to a temporary folder, reads it back through relay_server_address_in and compares the
 * formatted address or the fixed error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/lobby_codes.h"

namespace {

// Host order, first octet highest; an argument above 255 would spill into its neighbour.
uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

}  // namespace

TEST(HostCode, EncodesAndDecodesAddresses) {
    const struct {
        uint32_t address;
        const char* code;
    } cases[] = {
        {ip(192, 168, 1, 20), "DALSAJW"},
        {ip(255, 255, 255, 255), "D999999"},
        {ip(0, 0, 0, 0), "AAAAAAA"},
        {ip(10, 0, 0, 1), "AFAAAAB"},
        {ip(127, 0, 0, 1), "B9SAAAB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_host_code(c.address), c.code);
        EXPECT_EQ(decode_host_code(c.code), std::optional<uint32_t>(c.address)) << c.code;
    }
}

// A leading E (4) would need a 33rd bit; I, O, 0 and 1 are outside the alphabet.
TEST(HostCode, InvalidCodes) {
    for (const char* code : {"EAAAAAA", "9AAAAAA", "DALSAJI", "DALSAJO", "DALSAJ0", "DALSAJ1", "DALSAJ", "DALSAJWW",
                             "dalsajw", "", "DALS-JW"})
        EXPECT_FALSE(decode_host_code(code)) << code;
}

TEST(ServerAddress, RelayTxtCases) {
    const auto folder = std::filesystem::temp_directory_path() / ("orvek_relay_txt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    // A bare "::1" must be taken whole: split at its last colon, it would give port 1.
    const struct {
        const char* what;
        std::optional<std::string> content;  // none: no relay.txt
        std::optional<std::string> expect;   // formatted address; none: the error
    } cases[] = {
        {"no file", std::nullopt, "127.0.0.1:47778"},
        {"empty file", "", "127.0.0.1:47778"},
        {"white space only", "  \n\t", "127.0.0.1:47778"},
        {"a host name with spaces", "  localhost \n", "127.0.0.1:47778"},
        {"a host with its own port", "127.0.0.2:5000", "127.0.0.2:5000"},
        {"IPv6 in brackets", "[::1]:6000", "[::1]:6000"},
        {"IPv6 in brackets without port", "[::1]", "[::1]:47778"},
        {"bare IPv6", "::1", "[::1]:47778"},
        {"port too large", "127.0.0.1:70000", std::nullopt},
        {"port zero", "127.0.0.1:0", std::nullopt},
        {"port not a number", "127.0.0.1:http", std::nullopt},
        {"empty port", "127.0.0.1:", std::nullopt},
        {"unclosed bracket", "[::1:5", std::nullopt},
        {"text after the bracket", "[::1]x", std::nullopt},
        {"no host before the port", ":5000", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto file = folder / "relay.txt";
        // Clears the previous case's content, so "no file" really finds none.
        std::filesystem::remove(file);
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        const ServerAddress got = relay_server_address_in(folder.string());
        if (c.expect) {
            // Stops before an empty optional is dereferenced below.
            ASSERT_TRUE(got.address) << c.what;
            EXPECT_EQ(format_udp_address(*got.address), *c.expect) << c.what;
        } else {
            EXPECT_FALSE(got.address) << c.what;
            EXPECT_EQ(got.error, "The multiplayer server address in relay.txt is not valid.") << c.what;
        }
    }
    std::filesystem::remove_all(folder);
    const ServerAddress beside_tests = relay_server_address_in(std::nullopt);
    ASSERT_TRUE(beside_tests.address);
    EXPECT_EQ(format_udp_address(*beside_tests.address), "127.0.0.1:47778");
}
