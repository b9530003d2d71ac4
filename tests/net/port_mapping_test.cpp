// The what-is-my-IP answer reader, the port-mapping settings' safe default,
// the lookup service named by relay.txt and the lookup against a fake on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/lobby_codes.h"
#include "net/port_mapping.h"
#include "support/fake_http_server.h"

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

// Reads the process-wide settings as they stand, so a test that changes them has to put the
// defaults back before it ends.
TEST(PortMapping, NothingLeavesThePcUntilTheGameAsks) {
    // Tests and harness runs never search for a router or ask a lookup service.
    const PortMapSettings s = port_map_settings();
    EXPECT_FALSE(s.gateway_search);
    EXPECT_TRUE(s.address_lookup.empty());
}

namespace {

// A temporary folder that lives as long as the object, named by the clock's tick count to keep
// folders apart. Don't copy it: the copy's destructor would remove the folder the original still
// uses.
struct RelayTxtFolder {
    std::filesystem::path path;
    explicit RelayTxtFolder(const std::optional<std::string>& relay_txt) {
        path = std::filesystem::temp_directory_path() /
               ("orvek_lookup_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
        // Binary mode keeps \r\n and \n as the case spells them. The stream is a temporary, closed
        // at the end of the statement, so the text is on disk before a reader opens it. With
        // nullopt the folder stays empty.
        if (relay_txt) std::ofstream(path / "relay.txt", std::ios::binary) << *relay_txt;
    }
    ~RelayTxtFolder() { std::filesystem::remove_all(path); }
    std::optional<std::string> folder() const { return path.string(); }
};

}  // namespace

// Two readers go over the same file: one takes the lookup service, the other the party's server
// address. The lookup line may stand before or after the address, and neither reader may trip over
// the other's line.
TEST(PortMapping, LookupServiceFromRelayTxt) {
    struct Case {
        std::optional<std::string> relay_txt;
        std::string lookup;
        std::string server;  // the party's server address, formatted
    };
    // With no lookup line the default service stays, while "lookup=off" and an empty value both
    // turn it off. Spaces around the line are trimmed, but a space before the equals sign makes it
    // an address line, and an unreadable one.
    const Case cases[] = {
        {std::nullopt, "api.ipify.org", "127.0.0.1:47778"},
        {"10.1.2.3:5000\n", "api.ipify.org", "10.1.2.3:5000"},
        {"10.1.2.3:5000\nlookup=127.0.0.1:8080\n", "127.0.0.1:8080", "10.1.2.3:5000"},
        {"lookup = x\r\n[::1]:6000\r\n", "api.ipify.org", ""},  // not the key: the address can't be read
        {"  lookup=off \r\n[::1]:6000\r\n", "", "[::1]:6000"},
        {"lookup=\n", "", "127.0.0.1:47778"},
        {"lookup=ip.example.net\n\n", "ip.example.net", "127.0.0.1:47778"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relay_txt.value_or("(no relay.txt)"));
        const RelayTxtFolder f(c.relay_txt);
        EXPECT_EQ(read_relay_file(f.folder()).address_lookup, c.lookup);
        const ServerAddress server = relay_server_address_in(f.folder());
        EXPECT_EQ(server.address ? format_udp_address(*server.address) : std::string(), c.server);
    }
}

TEST(PortMapping, NoMappingAsksTheLookupService) {
    // The service of relay.txt, here a fake on 127.0.0.1: no gateway search,
    // so no external address, so the lookup's answer is published.
    FakeHttpServer service(false, [](const std::string&, const FakeHttpServer::Write& write, const std::atomic<bool>&) {
        write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n203.0.113.9\n");
    });
    // The fake's port is known only once it runs, so relay.txt is written after the server is
    // created.
    const RelayTxtFolder f("lookup=127.0.0.1:" + std::to_string(service.port()) + "\n");
    set_port_map_settings(PortMapSettings{false, read_relay_file(f.folder()).address_lookup});
    // The result arrives after start_port_mapping returns. The slot is therefore shared, and its
    // fields are read under its lock.
    auto slot = std::make_shared<PortMapResult>();
    start_port_mapping(slot);
    uint8_t outcome = PORT_NOT_READY;
    uint32_t address = 0;
    // At most 1000 waits of 10 ms, about ten seconds. The sleep comes before the lock is taken, so
    // the writer is not held up, and outcome and address are copied under one lock so that they
    // belong together.
    for (int i = 0; i < 1000 && outcome == PORT_NOT_READY; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> hold(slot->lock);
        outcome = slot->outcome;
        address = slot->address;
    }
    // Restored before the checks, since a failing ASSERT leaves the test at once and the changed
    // settings would reach the tests after it.
    set_port_map_settings(PortMapSettings{});
    EXPECT_EQ(outcome, PORT_NOT_MAPPED);
    EXPECT_EQ(address, 0xCB007109u);  // 203.0.113.9
    EXPECT_EQ(port_map_message(outcome, address, 0xC0A80102u),
              "Your router blocked auto-open. Forward UDP 47778 to this PC (192.168.1.2) in your router, then friends "
              "can join.");
    const auto requests = service.requests();
    // An ASSERT, because the next line indexes the first request. It also shows that the service
    // was asked exactly once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: game\r\n\r\n");
}
