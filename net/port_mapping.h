// Reaching a hosting PC from outside: the port-mapping result shared between
// its thread and the party session, binding a UDP socket to any local port,
// and the PC's LAN address.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/udp_socket.h"
#include "platform/upnp_gateway.h"

enum PortMapOutcome : uint8_t {
    PORT_NOT_MAPPED = 0,
    PORT_MAPPED = 1,
    PORT_NOT_READY = 2,  // not written yet, or already taken by the session
};

constexpr uint32_t PORT_MAP_LEASE_SECONDS = 14400;
constexpr int PORT_MAP_TIMEOUT_MS = 4000;          // the gateway search, and each step of the address lookup
constexpr uint16_t ADDRESS_LOOKUP_PORT = 80;     // the what-is-my-IP service's port unless its setting names one
constexpr size_t ADDRESS_ANSWER_MAX = 4096;        // bytes of the address lookup's answer read at most
inline constexpr const char* PORT_MAP_DESCRIPTION = "Orvek Vorne";

// Written once by the port-mapping thread, taken once by the session.
struct PortMapResult {
    std::mutex lock;
    uint32_t address = 0;  // IPv4 a.b.c.d as a·2^24 + b·2^16 + c·2^8 + d
    uint8_t outcome = PORT_NOT_READY;
    std::optional<UpnpGateway> mapped_on;  // the gateway holding this hosting's mapping
    bool hosting_stopped = false;          // set once; a mapping made after it is taken away at once
};

// What the port-mapping thread may do beyond finding the LAN address. Both
// are off until the game turns them on: tests and harness runs never search
// the real network.
struct PortMapSettings {
    bool gateway_search = false;  // UPnP search and mapping
    // The what-is-my-IP service, "host" (HTTP on port 80) or "host:port"
    // (the game takes it from relay.txt, see address_lookup_setting); empty: never asked.
    std::string address_lookup;
};
void set_port_map_settings(const PortMapSettings& settings);
PortMapSettings port_map_settings();

// Hosting has stopped: the mapping made for it is removed (now, or by the
// thread as soon as it makes it).
void stop_port_mapping(PortMapResult& slot);

// The address in a what-is-my-IP answer: the UTF-8 text after the first
// blank line, trimmed, as a dotted IPv4 address.
std::optional<uint32_t> parse_address_answer(std::string_view answer);

struct UdpBindResult {
    std::optional<UdpSocket> socket;
    std::string error;  // the last failed bind's text
};
// A UDP socket on an ephemeral port of any local address.
UdpBindResult bind_any_udp();

// The address of the interface that would carry traffic to 192.168.1.1 (no
// packet is sent); 127.0.0.1 when there is none or it is not IPv4.
uint32_t local_lan_address();

// 10/8, 172.16/12 and 192.168/16.
bool is_private_ipv4(uint32_t address);

// The message the host sees for a port-mapping result; `lan` names this PC
// in the "blocked" text.
std::string port_map_message(uint8_t outcome, uint32_t address, uint32_t lan);

// Starts the thread that finds the address to publish and writes it into the
// slot: the gateway's external address when it mapped the port, else the
// lookup's answer, else the LAN address (both not mapped).
void start_port_mapping(std::shared_ptr<PortMapResult> slot);
