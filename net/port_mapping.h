// Reaching a hosting PC from outside: the port-mapping result shared between
// its thread and the party session, binding a UDP socket to any local port,
// and the PC's LAN address.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/udp_socket.h"

enum PortMapOutcome : uint8_t {
    PORT_NOT_MAPPED = 0,
    PORT_MAPPED = 1,
    PORT_NOT_READY = 2,  // not written yet, or already taken by the session
};

// Written once by the port-mapping thread, taken once by the session.
struct PortMapResult {
    std::mutex lock;
    uint32_t address = 0;  // IPv4 a.b.c.d as a·2^24 + b·2^16 + c·2^8 + d
    uint8_t outcome = PORT_NOT_READY;
};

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
// slot. Without a gateway client it publishes the LAN address, not mapped.
void start_port_mapping(std::shared_ptr<PortMapResult> slot);
