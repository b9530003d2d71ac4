/*
 * Opens the relay's UDP port on the router for a player hosting on this PC, and works out the
 * address and sentence to show for it. The work runs on a worker thread that shares one
 * PortMapResult with its starter: it finds the LAN address, tries the gateway, then falls back to
 * a what-is-my-IP service, and writes address and outcome under the slot's lock. Stopping may come
 * before, during or after that run, so a flag in the slot decides which side removes the mapping.
 */
#include "net/port_mapping.h"

#include <algorithm>

#include "net/lobby_codes.h"
#include "platform/clock.h"
#include "platform/tcp_socket.h"
#include "platform/text.h"
#include "platform/worker_thread.h"

namespace {
uint32_t ipv4_of(const UdpAddress& a) {
    return uint32_t(a.bytes[0]) << 24 | uint32_t(a.bytes[1]) << 16 | uint32_t(a.bytes[2]) << 8 | a.bytes[3];
}
constexpr uint32_t LOOPBACK = 0x7F000001;

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}
}  // namespace

UdpBindResult bind_any_udp() {
    UdpBindResult r;
    const auto any = resolve_udp_address("0.0.0.0", 0);
    if (!any) {
        r.error = "No local address to bind.";
        return r;
    }
    r.socket = udp_open(*any, r.error);
    return r;
}

uint32_t local_lan_address() {
    UdpBindResult bound = bind_any_udp();
    if (!bound.socket) return LOOPBACK;
    UdpSocket s = *bound.socket;
    uint32_t lan = LOOPBACK;
    // Connecting a UDP socket sends nothing: it only makes the system pick a route, and with it
    // the local address read next. The peer need not exist. Without a route the result stays
    // LOOPBACK.
    if (udp_connect(s, udp_ipv4(192, 168, 1, 1, 80)))
        if (auto local = udp_local_address(s); local && local->family == 4) lan = ipv4_of(*local);
    udp_close(s);
    return lan;
}

bool is_private_ipv4(uint32_t a) {
    const uint32_t b0 = a >> 24, b1 = (a >> 16) & 255;
    return b0 == 10 || (b0 == 172 && b1 >= 16 && b1 <= 31) || (b0 == 192 && b1 == 168);
}

std::string port_map_message(uint8_t outcome, uint32_t address, uint32_t lan) {
    const std::string port = std::to_string(RELAY_PORT);
    if (outcome == PORT_MAPPED) return "Port opened automatically. Friends anywhere can join.";
    // Without a mapping or a looked-up address, `address` is still the LAN one, so a usual home
    // network gets this sentence.
    if (is_private_ipv4(address))
        return "Offline from the internet: only friends on your Wi-Fi can join (forward UDP " + port + " for others).";
    return "Your router blocked auto-open. Forward UDP " + port + " to this PC (" + dotted(lan) +
           ") in your router, then friends can join.";
}

namespace {

std::mutex settings_lock;
PortMapSettings settings;

// The answer of the what-is-my-IP service, at most ADDRESS_ANSWER_MAX bytes
// within the time-outs.
std::optional<uint32_t> ask_address_service(const std::string& service) {
    // "host" or "host:port".
    std::string host = service;
    uint16_t port = ADDRESS_LOOKUP_PORT;
    if (const size_t colon = service.find(':'); colon != std::string::npos) {
        const auto p = parse_u32(std::string_view(service).substr(colon + 1));
        if (!p || *p == 0 || *p > 65535) return std::nullopt;
        host = service.substr(0, colon);
        port = uint16_t(*p);
    }
    const auto address = resolve_ipv4(host);
    if (!address) return std::nullopt;
    TcpSocket socket;
    if (!tcp_connect(socket, *address, port, PORT_MAP_TIMEOUT_MS)) return std::nullopt;
    std::string answer;
    bool closed = false;
    if (tcp_set_receive_timeout(socket, PORT_MAP_TIMEOUT_MS) &&
        tcp_send_all(socket, "GET / HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: game\r\n\r\n")) {
        // The receive time-out bounds one wait only; this deadline stops a service that trickles
        // bytes from holding the loop.
        const double give_up = monotonic_seconds() + PORT_MAP_TIMEOUT_MS / 1000.0;
        char buffer[1024];
        while (answer.size() < ADDRESS_ANSWER_MAX && monotonic_seconds() < give_up) {
            size_t got = 0;
            const TcpReceive r = tcp_receive(socket, buffer, std::min(sizeof buffer, ADDRESS_ANSWER_MAX - answer.size()), got);
            if (r == TcpReceive::Closed) {
                closed = true;
                break;
            }
            if (r == TcpReceive::Failed) break;
            answer.append(buffer, got);
        }
    }
    tcp_close(socket);
    return closed ? parse_address_answer(answer) : std::nullopt;
}

// Keeps a mapping the thread made, or removes it at once when hosting has stopped.
void keep_mapping(PortMapResult& slot, const UpnpGateway& gateway) {
    {
        // Checking the flag and storing the gateway under one lock leaves no gap in which
        // stop_port_mapping could miss the mapping.
        std::lock_guard<std::mutex> hold(slot.lock);
        if (!slot.hosting_stopped) {
            slot.mapped_on = gateway;
            return;
        }
    }
    upnp_unmap_udp_port(gateway, RELAY_PORT);
}

void run_port_mapping(PortMapResult& slot) {
    const uint32_t lan = local_lan_address();
    const PortMapSettings wanted = port_map_settings();
    uint32_t address = lan;
    uint8_t outcome = PORT_NOT_MAPPED;
    bool found = false;
    if (wanted.gateway_search) {
        const UpnpMapping m =
            upnp_map_udp_port(RELAY_PORT, lan, PORT_MAP_LEASE_SECONDS, PORT_MAP_DESCRIPTION, PORT_MAP_TIMEOUT_MS);
        // Kept even when the gateway gives no external address, since the mapping exists and must
        // still be removed later.
        if (m.mapped && m.gateway) keep_mapping(slot, *m.gateway);
        if (m.mapped && m.external_ipv4) {
            address = *m.external_ipv4;
            outcome = PORT_MAPPED;
            found = true;
        }
    }
    if (!found && !wanted.address_lookup.empty())
        if (const auto seen = ask_address_service(wanted.address_lookup)) address = *seen;
    std::lock_guard<std::mutex> hold(slot.lock);
    slot.address = address;
    slot.outcome = outcome;
}

}  // namespace

void set_port_map_settings(const PortMapSettings& s) {
    std::lock_guard<std::mutex> hold(settings_lock);
    settings = s;
}

PortMapSettings port_map_settings() {
    std::lock_guard<std::mutex> hold(settings_lock);
    return settings;
}

// Whichever side takes the lock second sees what the other left. The gateway is moved out, so a
// second call removes nothing, and the router is contacted with the lock free.
void stop_port_mapping(PortMapResult& slot) {
    std::optional<UpnpGateway> gateway;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        slot.hosting_stopped = true;
        gateway = std::move(slot.mapped_on);
        slot.mapped_on.reset();
    }
    if (gateway) upnp_unmap_udp_port(*gateway, RELAY_PORT);
}

// Takes the body after the blank line, which must be one dotted address and nothing else but
// surrounding space; the status line is not looked at.
std::optional<uint32_t> parse_address_answer(std::string_view answer) {
    if (!is_valid_utf8(answer)) return std::nullopt;
    const size_t split = answer.find("\r\n\r\n");
    if (split == std::string_view::npos) return std::nullopt;
    const std::string_view body = trim_space(answer.substr(split + 4));
    uint32_t value = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= body.size() || body[at] != '.') return std::nullopt;
            ++at;
        }
        size_t digits = 0;
        uint32_t n = 0;
        // Reading up to four digits lets "1234" be refused below as too long, while `n` stays at
        // most 9999 and cannot overflow.
        while (at < body.size() && body[at] >= '0' && body[at] <= '9' && digits < 4) {
            n = n * 10 + uint32_t(body[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || n > 255) return std::nullopt;
        value = value << 8 | n;
    }
    if (at != body.size()) return std::nullopt;
    return value;
}

void start_port_mapping(std::shared_ptr<PortMapResult> slot) {
    // The lambda holds its own shared_ptr, so the slot outlives a session that ends while the
    // thread is still at work.
    auto map = [slot] { run_port_mapping(*slot); };
    WorkerThread worker = start_worker_thread("port-mapping", map);
    if (!worker_thread_started(worker)) {
        // No thread to be had: the LAN address alone is quick to find here.
        std::lock_guard<std::mutex> hold(slot->lock);
        slot->address = local_lan_address();
        slot->outcome = PORT_NOT_MAPPED;
    }
    release_worker_thread(worker);
}
