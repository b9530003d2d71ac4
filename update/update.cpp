#include "update/update.h"
#include <algorithm>
#include <cstring>
#include "platform/file_modes.h"
#include "platform/files.h"
#include "net/lobby_codes.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/tcp_socket.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "update/http_answer.h"
#include "update/version.h"

namespace {
std::string running_executable(const UpdateSettings& settings) {
    if (!settings.executable.empty()) return settings.executable;
    return executable_path().value_or("");
}

// The update server: the host of the settings, else the multiplayer server
// that relay.txt beside the game names (the same reading as the party's,
// IPv6 included), on the update port.
std::optional<UdpAddress> update_server(const UpdateSettings& settings) {
    ServerAddress found;
    if (!settings.host.empty()) {
        found = parse_server_address(settings.host);
    } else {
        const std::string exe = running_executable(settings);
        found = relay_server_address_in(exe.empty() ? std::nullopt : std::optional<std::string>(parent_folder(exe)));
    }
    if (!found.address) return std::nullopt;
    UdpAddress address = *found.address;
    address.port = settings.port;
    return address;
}

// The "Host" header's text: the address without its port.
std::string host_header(const UdpAddress& address) {
    std::string text = format_udp_address(address);
    return text.substr(0, text.rfind(':'));
}

// A check's result; a check that ends while an install runs or is done leaves it.
void store_check_result(const UpdateHandle& handle, UpdateState result) {
    std::lock_guard<std::mutex> guard(handle->lock);
    uint8_t now = handle->state.phase;
    if (now == UPDATE_DOWNLOADING || now == UPDATE_INSTALLED) return;
    handle->state = std::move(result);
}

UpdateState failed(std::string message) { return UpdateState{UPDATE_FAILED, std::move(message)}; }

std::string server_path(const UpdateSettings& settings, const std::string& name) { return settings.prefix + name; }

UpdateState install(const UpdateSettings& settings, std::string& installed_game) {
    // The version this download claims to be; it is part of what the release signs.
    FetchResult latest = fetch_update_file_from(settings, server_path(settings, "latest.txt"), UPDATE_VERSION_FILE_LIMIT);
    if (!latest.ok) return failed(latest.message);
    std::string version = version_file_line(latest.body);
    if (!is_newer_version(version, GAME_VERSION)) return failed(UPDATE_SAFETY_TEXT);

    std::string exe_name = update_executable_name();
    FetchResult exe = fetch_update_file_from(settings, server_path(settings, exe_name), UPDATE_EXECUTABLE_LIMIT);
    if (!exe.ok) return failed(exe.message);
    FetchResult sig_file = fetch_update_file_from(settings, server_path(settings, exe_name + ".sig"), UPDATE_SIGNATURE_LIMIT);
    if (!sig_file.ok) return failed(sig_file.message);
    auto sig = parse_signature_file(sig_file.body);
    if (!sig) return failed(UPDATE_BAD_SIGNATURE_FILE_TEXT);
    if (!is_valid_public_key(settings.public_key)) return failed(UPDATE_BAD_KEY_TEXT);
    if (!verify_release(settings.public_key, *sig, exe.body, version)) return failed(UPDATE_SAFETY_TEXT);

    std::string game = running_executable(settings);
    if (game.empty()) return failed(std::strerror(ENOENT));
    std::string update_path = update_sibling_path(game, "update");
    std::string old_path = update_sibling_path(game, "old");

    // The new file is a program with the running game's permission bits,
    // set before it takes the game's name. It is made afresh: whatever
    // stands at its name (a download an install cut short left, or a link
    // planted to steer the write elsewhere) goes first, a link itself and
    // never what it leads to, and the new file is created exclusively, so
    // never through a link planted since.
    const std::optional<unsigned> mode = permission_bits_of(game);
    remove_file(update_path);
    if (!mode || !write_new_file(update_path, exe.body, *mode)) return failed(update_save_error_text);
    // From here every failure removes the download.
    auto give_up = [&update_path](std::string message) {
        remove_file(update_path);
        return failed(std::move(message));
    };
    remove_file(old_path);
    if (!rename_file(game, old_path)) return give_up(update_replace_error_text);
    if (!rename_file(update_path, game)) {
        if (rename_file(old_path, game)) return give_up(update_replace_error_text);
        // The folder took one rename but refuses the way back: copy the
        // previous game to its own name, with its own permission bits, and
        // say where it is if even that fails.
        auto previous = read_file(old_path);
        if (previous && write_new_file(game, *previous, *mode)) return give_up(update_replace_error_text);
        return give_up(std::string(update_replace_error_text) + " The previous game is at " + old_path + ".");
    }
    installed_game = game;
    return UpdateState{UPDATE_INSTALLED, {}};
}
}  // namespace

UpdateHandle make_update_handle(UpdateSettings settings) {
    auto handle = std::make_shared<UpdateShared>();
    handle->settings = std::move(settings);
    return handle;
}

void update_check_thread(UpdateHandle handle) {
    UpdateState result{UPDATE_CURRENT, {}};
    FetchResult latest =
        fetch_update_file_from(handle->settings, server_path(handle->settings, "latest.txt"), UPDATE_VERSION_FILE_LIMIT);
    if (latest.ok) {
        std::string version = version_file_line(latest.body);
        if (is_newer_version(version, GAME_VERSION))
            result = UpdateState{UPDATE_AVAILABLE, clean_server_text(version, VERSION_TEXT_MAX)};
    }
    store_check_result(handle, std::move(result));
}

void update_install_thread(UpdateHandle handle) {
    std::string game;
    UpdateState result = install(handle->settings, game);
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->state = std::move(result);
    if (!game.empty()) handle->installed_game = game;
}

void spawn_update_check(const UpdateHandle& handle) {
    WorkerThread worker = start_worker_thread("update-check", [handle] { update_check_thread(handle); });
    if (!worker_thread_started(worker)) store_check_result(handle, UpdateState{UPDATE_CURRENT, {}});  // as a failed check
    release_worker_thread(worker);
}

UpdateState poll_update_check(const UpdateHandle& handle) {
    std::lock_guard<std::mutex> guard(handle->lock);
    return handle->state;
}

void refresh_update_check(const UpdateHandle& handle) {
    UpdateState s = poll_update_check(handle);
    if (s.phase == UPDATE_CURRENT || s.phase == UPDATE_FAILED) spawn_update_check(handle);
}

void spawn_update_install(const UpdateHandle& handle) {
    {
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->state = UpdateState{UPDATE_DOWNLOADING, {}};
    }
    WorkerThread worker = start_worker_thread("update-install", [handle] { update_install_thread(handle); });
    if (!worker_thread_started(worker)) {
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->state = failed(std::strerror(EAGAIN));  // no thread to be had
    }
    release_worker_thread(worker);
}

FetchResult fetch_update_file(const std::string& path, uint64_t limit) {
    return fetch_update_file_from(UpdateSettings{}, path, limit);
}

FetchResult fetch_update_file_from(const UpdateSettings& settings, const std::string& path, uint64_t limit) {
    const auto address = update_server(settings);
    if (!address) return {false, {}, UPDATE_NO_SERVER_TEXT};
    TcpSocket socket;
    if (!tcp_connect_to(socket, *address, UPDATE_CONNECT_TIMEOUT_MS)) return {false, {}, UPDATE_UNREACHABLE_TEXT};
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host_header(*address) +
                          "\r\nUser-Agent: OrvekVorne\r\n\r\n";
    std::string error;
    if (!tcp_send_all(socket, request, &error)) {
        tcp_close(socket);
        return {false, {}, error};
    }
    size_t cap = http_read_cap(static_cast<size_t>(limit));
    // Each read waits at most the receive time-out since the last data, and
    // never past the file's deadline or the end of the current window; at a
    // window's end the download goes on only if the window brought its floor.
    const double started = monotonic_seconds();
    const double deadline = started + settings.download_base_seconds + double(limit) / UPDATE_LEAST_BYTES_PER_SECOND;
    const double window = std::max(settings.progress_window_seconds, 0.001);
    double window_end = started + window;
    size_t window_start_bytes = 0;
    double last_data = started;
    std::string received;
    std::string chunk(65536, '\0');
    bool closed = false;
    auto interrupted = [&socket]() -> FetchResult {
        tcp_close(socket);
        return {false, {}, UPDATE_INTERRUPTED_TEXT};
    };
    while (received.size() < cap) {
        double now = monotonic_seconds();
        if (now >= window_end) {
            if (received.size() - window_start_bytes < settings.progress_floor_bytes) return interrupted();
            window_start_bytes = received.size();
            window_end = now + window;
        }
        const double until = std::min({deadline, window_end, last_data + UPDATE_RECEIVE_TIMEOUT_MS / 1000.0});
        if (until <= now || !tcp_set_receive_timeout(socket, int((until - now) * 1000.0) + 1)) return interrupted();
        size_t got = 0;
        TcpReceive r = tcp_receive(socket, chunk.data(), std::min(chunk.size(), cap - received.size()), got);
        if (r == TcpReceive::Closed) {
            closed = true;
            break;
        }
        if (r == TcpReceive::Failed) {
            // Waiting ran into the window's end: judged at the top. Anything
            // else (an error, the deadline, the receive time-out) ends it.
            if (until == window_end && monotonic_seconds() >= window_end - 0.01) continue;
            return interrupted();
        }
        received.append(chunk.data(), got);
        last_data = monotonic_seconds();
    }
    tcp_close(socket);
    HttpBody answer = read_http_answer(received, closed, static_cast<size_t>(limit));
    if (!answer.body) return {false, {}, answer.message};
    return {true, std::move(*answer.body), {}};
}

const char* update_executable_name() {
#ifdef _WIN32
    return "OrvekVorne.exe";
#else
    return "OrvekVorne";
#endif
}

std::string update_sibling_path(const std::string& executable, const std::string& kind) {
    std::string_view name(executable);
    if (name.size() >= 4) {
        std::string ext(name.substr(name.size() - 4));
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".exe") return executable.substr(0, executable.size() - 4) + "." + kind;
    }
    return executable + "." + kind;
}

bool relaunch_game(const UpdateHandle& handle) {
    std::string game;
    {
        std::lock_guard<std::mutex> guard(handle->lock);
        game = handle->installed_game;
    }
    if (game.empty()) game = running_executable(handle->settings);
    return !game.empty() && relaunch_game_from(game);
}

bool relaunch_game_from(const std::string& executable) { return start_detached_process(executable); }

void note_relaunch_failed(const UpdateHandle& handle) {
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->state = UpdateState{UPDATE_INSTALLED, UPDATE_RESTART_TEXT};
}
