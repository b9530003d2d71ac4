// A UPnP Internet Gateway Device client: find the home router on the LAN,
// ask it to forward a UDP port to this PC, read its external address, and
// take the forwarding away again. Blocking calls, meant for a worker thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The router's control point, kept to remove a mapping later.
struct UpnpGateway {
    std::string control_url;
    std::string service_type;
};

struct UpnpMapping {
    std::optional<UpnpGateway> gateway;     // a gateway answered the search
    bool mapped = false;                    // it accepted the port mapping
    std::optional<uint32_t> external_ipv4;  // a.b.c.d as a·2^24 + ..., when it reported one
};

// Searches for a gateway for at most `search_ms` (SSDP to 239.255.255.250:1900
// from an ephemeral port), then asks it to forward UDP `port` (outside and
// inside) to `lan_ipv4` for `lease_seconds` with `description`; when that
// succeeds, asks for the external address.
UpnpMapping upnp_map_udp_port(uint16_t port, uint32_t lan_ipv4, uint32_t lease_seconds, const std::string& description,
                              int search_ms);

// Removes the forwarding of UDP `port` from the gateway. True when it said yes.
bool upnp_unmap_udp_port(const UpnpGateway& gateway, uint16_t port);
