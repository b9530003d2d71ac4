// orvek-relay: the lobby relay as a program of its own, for a community that
// runs a multiplayer server. Stops cleanly on SIGINT and SIGTERM; an output
// that goes away (`orvek-relay --log-lobbies | head -n 1`) costs log lines,
// never the relay.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/lobby_codes.h"
#include "net/relay_console.h"
#include "net/relay_server.h"
#include "platform/files.h"
#include "platform/stop_signals.h"
#include "platform/text.h"

namespace {

std::atomic<bool> g_stop{false};

constexpr const char* USAGE =
    "usage: orvek-relay [options]\n"
    "  --bind ADDRESS        address to listen on (default 0.0.0.0; [::] for IPv6)\n"
    "  --port PORT           UDP port (default 47778; 0 picks a free one)\n"
    "  --data FOLDER         folder for blocked.txt, names.log and reports.log\n"
    "  --log-lobbies         print a line for each lobby opened\n"
    "  --announce TITLE BODY SECONDS\n"
    "                        a notice sent to players who open or join a lobby\n"
    "                        while at least 2 of SECONDS remain\n"
    "  --help                this text\n"
    "Prints \"listening on ADDRESS:PORT\" once the socket is bound.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "orvek-relay: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// The line on standard error at the stop for what the lobby log lost; empty
// when it lost nothing.
std::string describe_log_losses(const RelayConsoleLosses& lost) {
    const std::string dropped = format_count(lost.dropped, "log line");
    if (lost.dropped > 0 && lost.unwritten > 0)
        return "orvek-relay: " + dropped + " dropped (the output was full or closed), " + std::to_string(lost.unwritten) +
               " more left unwritten\n";
    if (lost.dropped > 0) return "orvek-relay: " + dropped + " dropped (the output was full or closed)\n";
    if (lost.unwritten > 0)
        return "orvek-relay: " + format_count(lost.unwritten, "log line") +
               " left unwritten (the output took no more at the stop)\n";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string bind_host = "0.0.0.0";
    uint16_t port = RELAY_PORT;
    RelayConfig config;
    std::optional<std::pair<std::string, std::string>> notice;
    double notice_seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](int count) { return i + count < argc; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--bind" && value(1)) {
            bind_host = argv[++i];
        } else if (arg == "--port" && value(1)) {
            const auto p = parse_u32(argv[++i]);
            if (!p || *p > 65535) return fail("the port must be 0..65535");
            port = uint16_t(*p);
        } else if (arg == "--data" && value(1)) {
            config.data_folder = argv[++i];
            if (!create_folders(*config.data_folder)) return fail("cannot create the data folder");
        } else if (arg == "--log-lobbies") {
            config.log_lobbies = true;
        } else if (arg == "--announce" && value(3)) {
            notice = std::pair<std::string, std::string>(argv[i + 1], argv[i + 2]);
            const auto s = parse_f32(argv[i + 3]);
            if (!s || !(*s > 0) || *s > 1e7f) return fail("the announcement needs a positive number of seconds");
            notice_seconds = *s;
            i += 3;
        } else {
            return fail("unknown or incomplete option " + std::string(arg));
        }
    }
    std::string host = bind_host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const auto local = resolve_udp_address(host, port);
    if (!local) return fail("cannot read the bind address " + bind_host);
    std::string error;
    auto socket = udp_open(*local, error);
    if (!socket) {
        std::fprintf(stderr, "orvek-relay: cannot bind %s: %s\n", format_udp_address(*local).c_str(), error.c_str());
        return 1;
    }
    watch_stop_signals(g_stop);
    ignore_broken_pipes();

    const double now = relay_monotonic_seconds();
    if (notice) {
        // The title may not hold the "|" that separates it from the body.
        std::string title = notice->first;
        for (char& c : title)
            if (c == '|') c = '/';
        config.announcement = RelayAnnouncement{title, notice->second, now + notice_seconds};
    }
    RelayState state = new_relay_state(now, config);
    std::shared_ptr<RelayConsole> console;
    if (config.log_lobbies) {
        console = start_relay_console();
        state.console = [console](std::string_view line) { write_relay_console(*console, line); };
    }
    const auto bound = udp_local_address(*socket);
    std::printf("listening on %s\n", format_udp_address(bound ? *bound : *local).c_str());
    std::fflush(stdout);
    RelayLoopOptions options;
    options.receive_timeout_ms = 250;  // a stop signal is seen within this time
    run_relay_loop(*socket, state, g_stop, options);
    udp_close(*socket);
    if (console) {
        // The lines still waiting get their time to go out (a slow reader
        // catches up), then what is left is counted.
        drain_relay_console(*console, RELAY_CONSOLE_STOP_SECONDS);
        const std::string note = describe_log_losses(close_relay_console(*console));
        std::fputs(note.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(0);  // the writer may hold standard output forever
    }
    return 0;
}
