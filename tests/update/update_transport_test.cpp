// The update transport against fake servers on 127.0.0.1 and ::1 that the
// test runs itself: the server named by relay.txt in either family, and a
// server that drips its answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "support/fake_http_server.h"
#include "update/update.h"

namespace fs = std::filesystem;

namespace {

struct GameFolder {
    fs::path path;
    GameFolder() {
        path = fs::temp_directory_path() /
               ("orvek_update_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~GameFolder() { fs::remove_all(path); }
    std::string game() const { return (path / "OrvekVorne").string(); }
};

void answer_version(const std::string&, const FakeHttpServer::Write& write, const std::atomic<bool>&) {
    write("HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\n1.2.10\n");
}

}  // namespace

TEST(UpdateTransport, TheServerOfRelayTxtInEitherFamily) {
    struct Case {
        bool ipv6;
        std::string relay_txt;
        std::string host_header;
    };
    const Case cases[] = {
        {true, "[::1]:47778\n", "Host: [::1]\r\n"},
        {true, "  [::1]\n", "Host: [::1]\r\n"},
        {true, "::1", "Host: [::1]\r\n"},
        {false, "127.0.0.1:47778\n", "Host: 127.0.0.1\r\n"},
        {false, "localhost", "Host: 127.0.0.1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relay_txt);
        FakeHttpServer server(c.ipv6, answer_version);
        GameFolder folder;
        ASSERT_TRUE(write_file_replacing((folder.path / "relay.txt").string(), c.relay_txt));
        UpdateSettings settings;
        settings.executable = folder.game();
        settings.port = server.port();
        const FetchResult got = fetch_update_file_from(settings, "/orvek/latest.txt", UPDATE_VERSION_FILE_LIMIT);
        EXPECT_TRUE(got.ok) << got.message;
        EXPECT_EQ(got.body, "1.2.10\n");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].rfind("GET /orvek/latest.txt HTTP/1.0\r\n", 0), 0u) << requests[0];
        EXPECT_NE(requests[0].find(c.host_header), std::string::npos) << requests[0];
    }
    // A relay.txt the party can't read gives no server to the update either.
    GameFolder folder;
    ASSERT_TRUE(write_file_replacing((folder.path / "relay.txt").string(), "[::1"));
    UpdateSettings settings;
    settings.executable = folder.game();
    EXPECT_EQ(fetch_update_file_from(settings, "/orvek/latest.txt", 4096).message, UPDATE_NO_SERVER_TEXT);
}

TEST(UpdateTransport, ADrippingServerEndsAtTheDeadline) {
    // A byte every 0.3 s, for at most 8 s: each read is quick, the whole is not.
    FakeHttpServer server(false, [](const std::string&, const FakeHttpServer::Write& write,
                                     const std::atomic<bool>& stopping) {
        if (!write("HTTP/1.0 200 OK\r\n\r\n")) return;
        for (int i = 0; i < 26 && !stopping.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!write("1")) return;
        }
    });
    UpdateSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port();
    settings.download_base_seconds = 1.5;
    const double deadline = settings.download_base_seconds + double(UPDATE_VERSION_FILE_LIMIT) / UPDATE_LEAST_BYTES_PER_SECOND;
    const auto start = std::chrono::steady_clock::now();
    const FetchResult got = fetch_update_file_from(settings, "/orvek/latest.txt", UPDATE_VERSION_FILE_LIMIT);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.message, "The download was interrupted.");
    EXPECT_GE(took, deadline - 0.05);
    EXPECT_LT(took, deadline + 1.0);
}
