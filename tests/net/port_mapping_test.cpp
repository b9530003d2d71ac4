// The what-is-my-IP answer reader and the port-mapping settings' safe default.
#include <gtest/gtest.h>

#include "net/port_mapping.h"

TEST(PortMapping, AddressAnswers) {
    struct Case { const char* answer; std::optional<uint32_t> address; };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n5.6.7.8", 0x05060708u},
        {"HTTP/1.0 200 OK\r\nX: y\r\n\r\n\r\n  203.0.113.9 \n\r\n", 0xCB007109u},  // extra blank lines and spaces
        {"HTTP/1.0 200 OK\r\n\r\n255.255.255.255", 0xFFFFFFFFu},
        {"5.6.7.8", std::nullopt},                                // no blank-line separator
        {"HTTP/1.0 200 OK\n\n5.6.7.8", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n5.6.7.256", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n5.6.7", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n5.6.7.8.9", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n5.6.7.8 9", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n0005.6.7.8", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n<html>5.6.7.8</html>", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n\xff" "5.6.7.8", std::nullopt},  // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(parse_address_answer(c.answer), c.address) << c.answer;
}

TEST(PortMapping, NothingLeavesThePcUntilTheGameAsks) {
    // Tests and harness runs never search for a router or ask a lookup service.
    const PortMapSettings s = port_map_settings();
    EXPECT_FALSE(s.gateway_search);
    EXPECT_TRUE(s.address_lookup_host.empty());
}
