// The presence thread against a fake Discord client on a Unix socket in a
// temporary folder. Intervals are shortened through PresenceSettings where
// the test is about what happens at them, and left at their defaults where the
// test is about how long something takes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include "platform/local_ipc.h"
#include "presence/ipc_frame.h"
#include "presence/payloads.h"
#include "presence/presence.h"
#include "tests/presence/fake_discord.h"

using nlohmann::json;

namespace {

// Tests the payload builders, the frame header, the signal channel, the endpoint search and the
// presence thread, from single functions up to whole sessions. The thread tests share one shape: a
// TempFolder, a FakeDiscord listening inside it, settings whose endpoints stay in that folder,
// then a start, a wait for frames and a stop. What the fake client recorded is then checked by
// opcode, connection number and arrival time. The listener has to exist before the thread starts,
// except where a late or absent client is the point, since a missed first try costs a whole retry
// wait.
const char* const TEST_CLIENT_ID = "123456789012345678";
// 8-4-4-4-12 lower-case hex digits, version 4, variant 10xx.
bool is_uuid_v4(const std::string& s) {
    // The length check comes first because the fixed indices 14 and 19 below rely on it.
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Groups of 8, 4, 4 and 4 digits put the dashes at 8, 8 + 1 + 4 = 13, 18 and 23, and the
        // last 12 digits fill 24 to 35.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f');
        if (dash ? s[i] != '-' : !hex) return false;
    }
    // Index 14 opens the third group and holds the version. Index 19 opens the fourth, and its top
    // two bits must be 10, which leaves the digits 8, 9, a and b.
    return s[14] == '4' && std::string_view("89ab").find(s[19]) != std::string_view::npos;
}

// Real-time bounds that a loaded machine's slow turns stay far inside. A
// stop must come long before the 5-s retry and 30-s refresh it must not wait
// out; a wait for frames that must come ends as soon as they do.
constexpr double STOP_WAIT = 2.5;    // seconds
constexpr double EVENT_WAIT = 30.0;  // seconds

// The result is negative when b is earlier than a, so the earlier time goes first.
double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Comparing whole key sets makes an extra key fail as well as a missing one, which looking up keys
// by name would not.
std::set<std::string> keys_of(const json& object) {
    std::set<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key());
    return out;
}

// Endpoints only inside `folder`: discord-ipc-0 .. 9 directly in it.
std::vector<std::string> endpoints_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (int n = 0; n < 10; ++n) out.push_back((folder / ("discord-ipc-" + std::to_string(n))).string());
    return out;
}

// Sets the id and the endpoints alone, so the refresh, retry and reply time-out keep their
// defaults until a test shortens them on its own copy. Endpoints inside the test's folder keep the
// thread away from a real client running on the same machine.
PresenceSettings test_settings(const std::filesystem::path& folder) {
    PresenceSettings s;
    s.client_id = TEST_CLIENT_ID;
    s.endpoints = endpoints_in(folder);
    return s;
}

// Checks one SET_ACTIVITY payload: exactly the listed keys and values.
void expect_set_activity(const std::string& payload, int64_t start) {
    json j = json::parse(payload);
    EXPECT_EQ(keys_of(j), (std::set<std::string>{"cmd", "args", "nonce"}));
    EXPECT_EQ(j["cmd"], "SET_ACTIVITY");
    EXPECT_TRUE(is_uuid_v4(j["nonce"].get<std::string>())) << j["nonce"];
    const json& args = j["args"];
    EXPECT_EQ(keys_of(args), (std::set<std::string>{"pid", "activity"}));
    EXPECT_TRUE(args["pid"].is_number_integer());
    EXPECT_EQ(args["pid"].get<int64_t>(), current_process_id());
    const json& a = args["activity"];
    EXPECT_EQ(keys_of(a), (std::set<std::string>{"name", "details", "state", "timestamps", "assets", "type",
                                                 "status_display_type"}));
    EXPECT_EQ(a["name"], "OrvekVorne");
    EXPECT_EQ(a["details"], "Exploring the Dark Fantasy World");
    EXPECT_EQ(a["state"], "Surviving the Kingdom");
    EXPECT_EQ(a["timestamps"], (json{{"start", start}}));
    // The type is asked for apart from the value because the JSON library compares numbers across
    // types: a start written as 1765000000.0 would pass the equality above.
    EXPECT_TRUE(a["timestamps"]["start"].is_number_integer());
    EXPECT_EQ(a["assets"], (json{{"large_image", "icon_512x512"}}));
    EXPECT_TRUE(a["type"].is_number_integer() && a["type"] == 0);
    EXPECT_TRUE(a["status_display_type"].is_number_integer() && a["status_display_type"] == 0);
}

}  // namespace

// ---- payloads and frames ----

TEST(PresencePayloads, Uuid4SetsVersionAndVariantAndGroupsLowerCaseHex) {
    struct Case {
        std::array<uint8_t, 16> bytes;
        const char* want;
    };
    // Two bytes may change. The high digit of byte 6 becomes 4, so 0x1E turns into 4e, and the top
    // two bits of byte 8 become 10, so 0x5A turns into 9a, 0xFF into bf and 0x08 into 88. The
    // other fourteen bytes must come out as they went in.
    const Case cases[] = {
        {{}, "00000000-0000-4000-8000-000000000000"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
         "00010203-0405-4607-8809-0a0b0c0d0e0f"},
        {{0xDE, 0xAD, 0xBE, 0xEF, 0xAB, 0xCD, 0x1E, 0xF0, 0x5A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE},
         "deadbeef-abcd-4ef0-9a12-3456789abcde"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_uuid_v4(c.bytes), c.want);
}

TEST(PresencePayloads, FreshNoncesAreVersion4AndNeverRepeat) {
    // The source is set up before the first new_nonce, and ASSERT ends the test here if that
    // fails.
    ASSERT_TRUE(init_nonce_source());
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string n = new_nonce();
        ASSERT_TRUE(is_uuid_v4(n)) << n;
        seen.insert(n);
    }
    // The set drops duplicates, so a single repeat among the 2000 would leave 1999.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(PresencePayloads, HandshakeClearAndSetActivityCarryExactlyTheirKeys) {
    ASSERT_TRUE(init_nonce_source());
    json hello = json::parse(handshake_payload("987654321"));
    EXPECT_EQ(hello, (json{{"v", 1}, {"client_id", "987654321"}}));
    EXPECT_TRUE(hello["client_id"].is_string());

    json clear = json::parse(clear_activity_payload(4242, "nonce-1"));
    EXPECT_EQ(clear, (json{{"cmd", "SET_ACTIVITY"}, {"args", {{"pid", 4242}, {"activity", nullptr}}}, {"nonce", "nonce-1"}}));
    EXPECT_TRUE(clear["args"].contains("activity"));  // present, and null

    // A start time past 2^31 stays a whole number.
    expect_set_activity(set_activity_payload(current_process_id(), 4102444800, new_nonce()), 4102444800);
}

TEST(PresenceFrames, HeaderIsTwoLittleEndianWordsAndRepliesAreCappedAt64KiB) {
    std::string frame = encode_ipc_frame(IPC_CLOSE, "{}");
    // The explicit length 10 is needed because the literal holds zero bytes: a string built from
    // the pointer alone would end after the first \x02.
    EXPECT_EQ(frame, std::string("\x02\x00\x00\x00\x02\x00\x00\x00{}", 10));

    struct Case {
        std::array<unsigned char, 8> bytes;
        uint32_t opcode, length;
        bool accepted;
    };
    // The second case has a different value in each low byte, so a wrong byte order shows: 01 02
    // 03 04 must read as 0x04030201. The lengths 00 00 01 00 and 01 00 01 00 are 65536 and 65537,
    // the last one accepted and the first one refused. A length of 0 is accepted too.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 1, 0, true},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00}, 0x04030201, 0x0605, true},
        {{3, 0, 0, 0, 0x00, 0x00, 0x01, 0x00}, 3, 65536, true},
        {{1, 0, 0, 0, 0x01, 0x00, 0x01, 0x00}, 1, 65537, false},
        {{1, 0, 0, 0, 0x00, 0x00, 0x00, 0x01}, 1, 0x01000000, false},
        {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        IpcHeader h = decode_ipc_header(c.bytes.data());
        EXPECT_EQ(h.opcode, c.opcode);
        EXPECT_EQ(h.length, c.length);
        EXPECT_EQ(is_acceptable_reply(h), c.accepted) << c.length;
    }
}

// ---- the stop and acknowledgement channel ----

TEST(PresenceChannel, MessagesTimeOutsAndAClosedSenderAreToldApart) {
    {
        auto [tx, rx] = make_signal_channel();
        tx.send();
        // Two sends before the first wait must give two messages, so the channel may not fold them
        // into one flag.
        tx.send();
        EXPECT_EQ(rx.wait_for(0), SignalWait::Message);
        EXPECT_EQ(rx.wait_for(0), SignalWait::Message);
        auto t0 = Clock::now();
        EXPECT_EQ(rx.wait_for(0.1), SignalWait::TimedOut);
        // The bound sits just under the 0.1 s asked for, so small timer rounding does not fail the
        // test while a wait that returns early still does.
        EXPECT_GE(seconds_between(t0, Clock::now()), 0.09);
    }
    {
        // A message sent before the sender went away is still delivered first.
        auto ends = make_signal_channel();
        ends.sender.send();
        { SignalSender gone = std::move(ends.sender); }
        EXPECT_EQ(ends.receiver.wait_for(0), SignalWait::Message);
        // Closed has to be told apart from TimedOut here, since the presence thread takes a closed
        // stop channel as a stop and a time-out as time to carry on.
        EXPECT_EQ(ends.receiver.wait_for(5), SignalWait::Closed);
    }
    {
        // A sender dropped by another thread wakes a long wait at once.
        auto ends = make_signal_channel();
        // Captures are const unless the lambda is mutable, and moving the sender out has to change
        // s. The local it moves into is destroyed when the body ends, which drops the sender about
        // 50 ms into the wait below.
        std::thread dropper([s = std::move(ends.sender)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            SignalSender gone = std::move(s);
        });
        auto t0 = Clock::now();
        EXPECT_EQ(ends.receiver.wait_for(30), SignalWait::Closed);
        EXPECT_LT(seconds_between(t0, Clock::now()), 5.0);
        // The checks above are EXPECT and not ASSERT, so this join is reached even when they fail.
        // Destroying a std::thread that is still joinable would end the whole program.
        dropper.join();
    }
}

// ---- where Discord is looked for ----

TEST(PresenceEndpoints, DigitsInOrderEachInEveryRuntimeFolderAndSandboxSubFolder) {
    struct Case {
        const char* xdg;     // nullptr: unset
        const char* tmpdir;  // nullptr: unset
        std::vector<std::string> folders;
    };
    // The folders come in the order XDG_RUNTIME_DIR, TMPDIR, /tmp. An empty variable counts as
    // unset, a trailing slash is dropped, and a folder named more than once is searched once, so
    // "/tmp" and "/tmp/" together with the fixed /tmp give one entry.
    const Case cases[] = {
        {"/run/user/1000", "/var/tmp", {"/run/user/1000", "/var/tmp", "/tmp"}},
        {nullptr, nullptr, {"/tmp"}},
        {"", "/var/tmp/", {"/var/tmp", "/tmp"}},
        {"/tmp", "/tmp/", {"/tmp"}},
        {"/run/user/7", nullptr, {"/run/user/7", "/tmp"}},
    };
    for (const Case& c : cases) {
        if (c.xdg) setenv("XDG_RUNTIME_DIR", c.xdg, 1); else unsetenv("XDG_RUNTIME_DIR");
        if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1); else unsetenv("TMPDIR");
        std::vector<std::string> want;
        // The digit is the outer loop, so each place is tried at 0 before any is tried at 1. Three
        // folders give 10 * 3 * 3 = 90 paths, and /tmp alone gives 30.
        for (int n = 0; n < 10; ++n) {
            std::string name = "discord-ipc-" + std::to_string(n);
            for (const std::string& f : c.folders) {
                want.push_back(f + "/" + name);
                want.push_back(f + "/app/com.discordapp.Discord/" + name);
                want.push_back(f + "/snap.discord/" + name);
            }
        }
        EXPECT_EQ(discord_ipc_endpoints(), want) << (c.xdg ? c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so values left here would reach the tests that
    // run after this one.
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
}

TEST(PresenceEndpoints, ASnapClientOnALaterDigitIsFoundThroughTheRuntimeFolder) {
    TempFolder runtime;
    FakeDiscord discord(runtime.path / "snap.discord" / "discord-ipc-3");
    ASSERT_TRUE(discord.listening());
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    // The search as the game does it, kept to the test's own folder.
    PresenceSettings settings;
    settings.client_id = TEST_CLIENT_ID;
    // The full list also holds paths under /tmp, where a real client may listen. The slash added
    // to the prefix keeps out a sibling folder whose name merely starts the same way.
    for (const std::string& e : discord_ipc_endpoints())
        if (e.rfind(runtime.path.string() + "/", 0) == 0) settings.endpoints.push_back(e);
    unsetenv("XDG_RUNTIME_DIR");
    // Ten digits times the runtime folder and its two sandbox sub-folders. The listener is at
    // index 3 * 3 + 2 = 11, so eleven paths have to fail before it is reached.
    ASSERT_EQ(settings.endpoints.size(), 30u);

    auto handle = start_presence(1700000000, settings);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, EVENT_WAIT));
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
}

TEST(PresenceEndpoints, PathsLongerThanASocketAddressAreRefusedNotCut) {
    TempFolder folder;
    // A listener at the prefix that a cut path would reach.
    std::string prefix = (folder.path / "s").string();
    FakeDiscord discord(prefix);
    ASSERT_TRUE(discord.listening());
    std::string too_long = prefix + std::string(200, 'x');
    LocalIpcStream stream;
    EXPECT_FALSE(open_local_ipc(too_long, stream));
    // A total of 120 characters is only a little past the 108 bytes that Linux gives a socket
    // path, where the first try is far past it. The prefix has to be shorter than 120, as the
    // subtraction is unsigned.
    EXPECT_FALSE(open_local_ipc(prefix + std::string(120 - prefix.size(), 'x'), stream));
    // Opening the prefix itself shows that the listener was alive, so the refusals above came from
    // the length of the paths.
    EXPECT_TRUE(open_local_ipc(prefix, stream));
    close_local_ipc(stream);
}

// ---- the thread against the fake client ----

TEST(PresenceThread, HandshakeActivityRefreshThenClearCloseAndAcknowledgeOnStop) {
    TempFolder folder;
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    PresenceSettings settings = test_settings(folder.path);
    settings.refresh_seconds = 0.3;
    const int64_t start = 1765000000;

    auto handle = start_presence(start, settings);
    ASSERT_TRUE(handle);
    // The activity sent after the handshake and two refreshes make three commands, which gives two
    // intervals to measure.
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 3, EVENT_WAIT));

    auto hello = discord.frames_with(IPC_HANDSHAKE);
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(json::parse(hello[0].payload), (json{{"v", 1}, {"client_id", TEST_CLIENT_ID}}));
    EXPECT_EQ(discord.frames()[0].opcode, uint32_t(IPC_HANDSHAKE));  // the handshake comes first

    auto commands = discord.frames_with(IPC_COMMAND);
    std::set<std::string> nonces;
    // The thread is still running and may have sent more by now, so the loop keeps to the three
    // that were waited for.
    for (size_t i = 0; i < 3; ++i) {
        expect_set_activity(commands[i].payload, start);
        nonces.insert(json::parse(commands[i].payload)["nonce"].get<std::string>());
    }
    EXPECT_EQ(nonces.size(), 3u) << "every command needs a new nonce";
    // Refreshes come at the interval, not faster.
    EXPECT_GE(seconds_between(commands[0].at, commands[1].at), 0.25);
    // The bound is 0.25 and not the full 0.3 because these are arrival times: one frame noted late
    // and the next on time look closer together than they were sent.
    EXPECT_GE(seconds_between(commands[1].at, commands[2].at), 0.25);

    auto t0 = Clock::now();
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
    EXPECT_LT(seconds_between(t0, Clock::now()), STOP_WAIT);
    EXPECT_FALSE(handle->link);

    // What the stop sent: the clear, then the close, then the end of the stream.
    ASSERT_TRUE(discord.wait_until([&] { return !discord.ended().empty(); }, EVENT_WAIT));
    // The frames are read once the stream has ended, so the last two are final. They are counted
    // from the back because further refreshes may have gone out before the stop.
    auto frames = discord.frames();
    ASSERT_GE(frames.size(), 3u);
    const ReceivedFrame& clear = frames[frames.size() - 2];
    const ReceivedFrame& close = frames.back();
    ASSERT_EQ(clear.opcode, uint32_t(IPC_COMMAND));
    json c = json::parse(clear.payload);
    EXPECT_EQ(c["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(keys_of(c["args"]), (std::set<std::string>{"pid", "activity"}));
    EXPECT_TRUE(c["args"]["activity"].is_null());
    EXPECT_EQ(c["args"]["pid"].get<int64_t>(), current_process_id());
    EXPECT_TRUE(is_uuid_v4(c["nonce"].get<std::string>()));
    // The clear is a command of its own and may not reuse a nonce from the activities checked
    // above.
    EXPECT_EQ(nonces.count(c["nonce"].get<std::string>()), 0u);
    EXPECT_EQ(close.opcode, uint32_t(IPC_CLOSE));
    EXPECT_EQ(close.payload, "{}");
    // The refreshes and the clear all travel over the connection that the handshake opened.
    EXPECT_EQ(discord.connections(), 1);
}

TEST(PresenceThread, StopBetweenRefreshesDoesNotWaitOutTheThirtySeconds) {
    TempFolder folder;
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    auto handle = start_presence(1765000000, test_settings(folder.path));  // default 30 s refresh
    ASSERT_TRUE(handle);
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, EVENT_WAIT));
    // Gives the thread time to get into its refresh wait, so that the stop has to interrupt that
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto t0 = Clock::now();
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
    EXPECT_LT(seconds_between(t0, Clock::now()), STOP_WAIT);
    auto commands = discord.frames_with(IPC_COMMAND);
    // One activity and one clear. A third command would mean that a refresh was sent as well.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(json::parse(commands[1].payload)["args"]["activity"].is_null());
    EXPECT_TRUE(discord.wait_for_frames(IPC_CLOSE, 1, EVENT_WAIT));
}

TEST(PresenceThread, WithNoDiscordStopIsAcknowledgedAtOnceWithoutTraffic) {
    TempFolder folder;
    auto handle = start_presence(1765000000, test_settings(folder.path));  // default 5 s retry
    ASSERT_TRUE(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the first retry wait
    auto t0 = Clock::now();
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
    EXPECT_LT(seconds_between(t0, Clock::now()), STOP_WAIT);
    // A client appearing now hears nothing: the thread has ended.
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(discord.connections(), 0);
}

TEST(PresenceThread, DiscordStartedLaterIsFoundAtTheNextFiveSecondRetry) {
    TempFolder folder;
    auto t0 = Clock::now();
    auto handle = start_presence(1765000000, test_settings(folder.path));  // default 5 s retry
    ASSERT_TRUE(handle);
    // The thread's first try happens at the start and finds nothing, so the client that appears a
    // second later can only be met by a retry.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, 10.0 + EVENT_WAIT));
    // The time is taken from the handshake, the first frame on a connection, and not from the
    // later command. As t0 was noted before the thread started, the span covers the first try and
    // the whole retry wait.
    double found = seconds_between(t0, discord.frames_with(IPC_HANDSHAKE).at(0).at);
    EXPECT_GE(found, 4.5) << "retried before the interval";
    // Found by the retry at 5 s, not the one at 10 s.
    EXPECT_LE(found, 9.5) << "not found at the first retry after it started";
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
}

TEST(PresenceThread, DiscordClosingWhileConnectedIsReconnectedWithTheSameStartTime) {
    TempFolder folder;
    // The first connection hangs up at the first refresh; later ones behave.
    FakeDiscord discord(folder.path / "discord-ipc-0", [](const ReceivedFrame& f) {
        // The clear carries a null activity, so asking for an object counts the activities alone.
        bool refresh_on_first = f.connection == 0 && f.opcode == IPC_COMMAND &&
                                json::parse(f.payload)["args"]["activity"].is_object();
        static int seen = 0;
        // The first activity makes the count 1 and is answered normally, and the first refresh
        // makes it 2 and gets the hang-up. The left side of && is tested first, so frames from
        // later connections do not move the count.
        if (refresh_on_first && ++seen == 2) return FakeReply::HangUp;
        return FakeReply::Normal;
    });
    ASSERT_TRUE(discord.listening());
    PresenceSettings settings = test_settings(folder.path);
    settings.refresh_seconds = 0.2;
    settings.retry_seconds = 0.3;
    auto handle = start_presence(1765000123, settings);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(discord.wait_until([&] {
        for (const ReceivedFrame& f : discord.frames_with(IPC_COMMAND))
            if (f.connection == 1) return true;
        return false;
    }, EVENT_WAIT));
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
    auto hello = discord.frames_with(IPC_HANDSHAKE);
    // A new connection has to start with its own handshake, so two connections leave two.
    ASSERT_EQ(hello.size(), 2u);
    EXPECT_EQ(hello[1].connection, 1);
    for (const ReceivedFrame& f : discord.frames_with(IPC_COMMAND)) {
        json a = json::parse(f.payload)["args"]["activity"];
        // The clear sent by the stop has no timestamps to compare.
        if (a.is_object()) {
            EXPECT_EQ(a["timestamps"]["start"], 1765000123);
        }
    }
}

TEST(PresenceThread, ASilentDiscordCountsAsGoneAfterTheReplyTimeOut) {
    TempFolder folder;
    FakeDiscord discord(folder.path / "discord-ipc-0",
                        [](const ReceivedFrame& f) { return f.connection == 0 ? FakeReply::Silent : FakeReply::Normal; });
    ASSERT_TRUE(discord.listening());
    PresenceSettings settings = test_settings(folder.path);
    // The handshake on the first connection gets no answer, so the thread gives up after 300 ms,
    // waits 0.2 s and connects again. The first command is due about half a second in.
    settings.reply_timeout_ms = 300;
    settings.retry_seconds = 0.2;
    auto handle = start_presence(1765000000, settings);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, EVENT_WAIT));
    EXPECT_TRUE(stop_presence(*handle, STOP_WAIT));
    ASSERT_GE(discord.frames_with(IPC_HANDSHAKE).size(), 2u);
    // The very first command comes from the second connection, which shows that no activity goes
    // out before the handshake has been answered.
    EXPECT_EQ(discord.frames_with(IPC_COMMAND).at(0).connection, 1);
}

TEST(PresenceThread, AStopChannelClosedWithoutAMessageMeansStop) {
    TempFolder folder;
    FakeDiscord discord(folder.path / "discord-ipc-0");
    ASSERT_TRUE(discord.listening());
    auto stop = make_signal_channel();
    auto ack = make_signal_channel();
    // The thread is started by hand and not through start_presence, so that the test owns the stop
    // sender and can drop it without sending.
    std::thread worker(run_presence, std::move(stop.receiver), std::move(ack.sender), int64_t(1765000000),
                       test_settings(folder.path));
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, EVENT_WAIT));
    { SignalSender gone = std::move(stop.sender); }
    // The acknowledgement is waited for before the join, which has no time-out and would hang the
    // test if the thread kept running.
    if (ack.receiver.wait_for(2.0) != SignalWait::Message) {
        worker.detach();  // still publishing: nothing can stop it now
        FAIL() << "no acknowledgement after the stop channel closed";
    }
    worker.join();
    auto commands = discord.frames_with(IPC_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(json::parse(commands[1].payload)["args"]["activity"].is_null());
    EXPECT_TRUE(discord.wait_for_frames(IPC_CLOSE, 1, EVENT_WAIT));

    // A handle dropped without a stop ends its thread the same way.
    auto handle = start_presence(1765000000, test_settings(folder.path));
    ASSERT_TRUE(handle);
    // The fake client's record runs on from the first session, whose activity and clear are
    // commands one and two. The third is therefore the new thread's first activity, and the second
    // close waited for below is likewise the new thread's.
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 3, EVENT_WAIT));
    handle.reset();
    EXPECT_TRUE(discord.wait_for_frames(IPC_CLOSE, 2, EVENT_WAIT));
}
