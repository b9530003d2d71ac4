#include "net/port_mapping.h"

#include "net/lobby_codes.h"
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
    if (is_private_ipv4(address))
        return "Offline from the internet: only friends on your Wi-Fi can join (forward UDP " + port + " for others).";
    return "Your router blocked auto-open. Forward UDP " + port + " to this PC (" + dotted(lan) +
           ") in your router, then friends can join.";
}

void start_port_mapping(std::shared_ptr<PortMapResult> slot) {
    auto map = [slot] {
        const uint32_t lan = local_lan_address();
        std::lock_guard<std::mutex> hold(slot->lock);
        slot->address = lan;
        slot->outcome = PORT_NOT_MAPPED;
    };
    WorkerThread worker = start_worker_thread("port-mapping", map);
    if (!worker_thread_started(worker)) map();  // no thread to be had: the LAN address is quick to find here
    release_worker_thread(worker);
}
