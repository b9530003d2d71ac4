// A reply whose header claims 4 GiB: refused at the header, with no
// allocation of its size and no wait for bytes that never come. This binary
// replaces the global operator new to watch the sizes asked for.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include "presence/ipc_frame.h"
#include "presence/presence.h"
#include "tests/presence/fake_discord.h"

// GCC takes the free() in the replaced delete for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<size_t> largest_allocation{0};
}

void* operator new(size_t size) {
    size_t seen = largest_allocation.load();
    while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {}
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

TEST(PresenceReplyLimit, AFourGibibyteReplyIsAFailedReadAndTheThreadReconnects) {
    TempFolder folder;
    // The first connection answers the handshake with the huge header.
    FakeDiscord discord(folder.path / "discord-ipc-0",
                        [](const ReceivedFrame& f) { return f.connection == 0 ? FakeReply::Huge : FakeReply::Normal; });
    ASSERT_TRUE(discord.listening());
    PresenceSettings settings;
    settings.client_id = "123456789012345678";
    settings.endpoints = {(folder.path / "discord-ipc-0").string()};
    settings.retry_seconds = 0.2;  // the reply time-out stays at its 5 s default
    largest_allocation = 0;
    auto handle = start_presence(1765000000, settings);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(discord.wait_for_frames(IPC_COMMAND, 1, 30.0));  // ends when the frame comes

    // The first connection was given up at the header, long before the
    // reply time-out would have ended a read of the claimed payload.
    auto hello = discord.frames_with(IPC_HANDSHAKE);
    ASSERT_EQ(hello.size(), 2u);
    ASSERT_FALSE(discord.ended().empty());
    EXPECT_LT(std::chrono::duration<double>(discord.ended()[0] - hello[0].at).count(), 2.5);  // not the 5 s
    EXPECT_EQ(discord.frames_with(IPC_COMMAND).at(0).connection, 1);
    EXPECT_TRUE(stop_presence(*handle, 2.5));
    EXPECT_LE(largest_allocation.load(), size_t(MAX_REPLY_BYTES) * 2) << "something sized by the claimed length";
}

TEST(PresenceReplyLimit, ReadingAFrameRefusesLengthsPastTheCap) {
    TempFolder folder;
    LocalIpcListener listener;
    ASSERT_TRUE(listen_local_ipc((folder.path / "peer").string(), listener));
    LocalIpcStream client, server;
    ASSERT_TRUE(open_local_ipc((folder.path / "peer").string(), client));
    ASSERT_TRUE(accept_local_ipc(listener, server, 1000));
    struct Case {
        uint32_t length;
        bool accepted;
    };
    const Case cases[] = {{MAX_REPLY_BYTES, true}, {MAX_REPLY_BYTES + 1, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        std::string frame = encode_ipc_frame(IPC_COMMAND, "");
        frame[4] = char(c.length & 0xFF);
        frame[5] = char((c.length >> 8) & 0xFF);
        frame[6] = char((c.length >> 16) & 0xFF);
        frame[7] = char(c.length >> 24);
        if (c.accepted) frame += std::string(c.length, 'x');
        ASSERT_TRUE(write_local_ipc(server, frame.data(), frame.size()));
        largest_allocation = 0;
        auto t0 = Clock::now();
        // Told at once either way, never by the (long) time-out.
        EXPECT_EQ(skip_ipc_frame(client, 10000), c.accepted) << c.length;
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 5.0) << c.length;
        EXPECT_LT(largest_allocation.load(), size_t(MAX_REPLY_BYTES)) << c.length;
    }
    close_local_ipc(client);
    close_local_ipc(server);
    close_local_ipc_listener(listener);
}
