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

namespace {

// A byte every 0.3 s, for at most 8 s: each read is quick, the whole is not.
void drip(const std::string&, const FakeHttpServer::Write& write, const std::atomic<bool>& stopping) {
    if (!write("HTTP/1.0 200 OK\r\n\r\n")) return;
    for (int i = 0; i < 26 && !stopping.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!write("1")) return;
    }
}

}  // namespace

TEST(UpdateTransport, ADrippingServerEndsAtTheDeadline) {
    FakeHttpServer server(false, drip);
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
    // Long before the drip's own end (26 bytes, 7.8 s): a loaded machine's
    // slow turns stay far inside.
    EXPECT_LT(took, deadline + 4.0);
}

namespace {

// How a fetch ended and how long it took, seconds.
struct Ended {
    FetchResult result;
    double seconds = 0;
};

Ended fetch_timed(const UpdateSettings& settings, uint64_t limit) {
    const auto start = std::chrono::steady_clock::now();
    Ended e;
    e.result = fetch_update_file_from(settings, "/orvek/OrvekVorne", limit);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return e;
}

// A server that sends its head and `part` bytes of a body it says is 1 MiB,
// and then nothing (the connection stays open until the test ends).
FakeHttpServer::Script quiet_after(size_t part) {
    return [part](const std::string&, const FakeHttpServer::Write& write, const std::atomic<bool>& stopping) {
        if (!write("HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n" + std::string(part, 'x'))) return;
        while (!stopping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
}

}  // namespace

// The executable's download (64 MiB allowed, so its whole deadline is over
// half an hour) from a server that drips a byte every 0.3 s: it ends when
// less than the floor came in a window (shrunk here to 1 s), with the same
// sentence, not when the drip or the deadline ends.
TEST(UpdateTransport, ADownloadEndsWhenDataStops) {
    FakeHttpServer server(false, drip);
    UpdateSettings settings;
    settings.host = "127.0.0.1";
    settings.port = server.port();
    settings.progress_window_seconds = 1.0;
    const Ended e = fetch_timed(settings, UPDATE_EXECUTABLE_LIMIT);
    EXPECT_FALSE(e.result.ok);
    EXPECT_EQ(e.result.message, "The download was interrupted.");
    EXPECT_GE(e.seconds, 0.95);
    EXPECT_LT(e.seconds, 2.0);
}

// A server that sends part of the file and then goes quiet: the download
// ends at its deadline (the end of the window whose floor was not met, or
// the whole download's deadline when that comes first) with the interrupted
// sentence, never a full receive time-out (20 s) later.
TEST(UpdateTransport, AServerThatGoesQuietEndsAtTheDeadline) {
    struct Case {
        const char* name;
        size_t part;          // bytes of the body sent before the silence
        double window;        // seconds
        double base;          // seconds of the whole deadline before its size share
        uint64_t limit;       // bytes
        double ends;          // seconds: when the download must end
        double late;          // seconds after `ends`: ending then is the wrong rule (the next window's end less a
                              // quarter, or well before the 20-s receive time-out)
    };
    const double share = double(UPDATE_VERSION_FILE_LIMIT) / UPDATE_LEAST_BYTES_PER_SECOND;
    const Case cases[] = {
        {"part under the floor, then quiet", 1000, 1.0, 60, UPDATE_EXECUTABLE_LIMIT, 1.0, 0.75},
        {"a window's floor met, then quiet", 20000, 1.0, 60, UPDATE_EXECUTABLE_LIMIT, 2.0, 0.75},
        {"the whole deadline comes first", 1000, 30.0, 1.0, UPDATE_VERSION_FILE_LIMIT, 1.0 + share, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server(false, quiet_after(c.part));
        UpdateSettings settings;
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.progress_window_seconds = c.window;
        settings.download_base_seconds = c.base;
        const Ended e = fetch_timed(settings, c.limit);
        EXPECT_FALSE(e.result.ok);
        EXPECT_EQ(e.result.message, "The download was interrupted.");
        EXPECT_GE(e.seconds, c.ends - 0.05);
        EXPECT_LT(e.seconds, c.ends + c.late);
    }
}
