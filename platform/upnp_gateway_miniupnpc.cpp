// The UPnP gateway client on libminiupnpc.
#include "platform/upnp_gateway.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <cstdio>
#include <string>

namespace {

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

std::optional<uint32_t> parse_dotted(const char* text) {
    unsigned a, b, c, d;
    char rest;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4) return std::nullopt;
    if (a > 255 || b > 255 || c > 255 || d > 255) return std::nullopt;
    return a << 24 | b << 16 | c << 8 | d;
}

}  // namespace

UpnpMapping upnp_map_udp_port(uint16_t port, uint32_t lan_ipv4, uint32_t lease_seconds, const std::string& description,
                              int search_ms) {
    UpnpMapping out;
    int error = 0;
    UPNPDev* devices = upnpDiscover(search_ms, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices) return out;
    UPNPUrls urls{};
    IGDdatas data{};
    char lan_seen[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan_seen, sizeof lan_seen);
    // The list can go now: urls and data hold their own copies.
    freeUPNPDevlist(devices);
    if (found != 1 && found != 2) {  // 1: connected gateway, 2: gateway not (yet) connected
        // A nonzero result may have filled urls even though the device is not used.
        if (found) FreeUPNPUrls(&urls);
        return out;
    }
    // The strings are copied before FreeUPNPUrls releases them.
    out.gateway = UpnpGateway{urls.controlURL ? urls.controlURL : "", data.first.servicetype};
    FreeUPNPUrls(&urls);
    const std::string port_text = std::to_string(port), lease = std::to_string(lease_seconds), lan = dotted(lan_ipv4);
    const int added = UPNP_AddPortMapping(out.gateway->control_url.c_str(), out.gateway->service_type.c_str(),
                                          port_text.c_str(), port_text.c_str(), lan.c_str(), description.c_str(),
                                          "UDP", nullptr, lease.c_str());
    // The gateway stays set here, so a caller can tell a refusal from no gateway at all.
    if (added != UPNPCOMMAND_SUCCESS) return out;
    out.mapped = true;
    char external[40] = {};
    // A failed query or unreadable address leaves external_ipv4 empty, while mapped stays true.
    if (UPNP_GetExternalIPAddress(out.gateway->control_url.c_str(), out.gateway->service_type.c_str(), external) ==
        UPNPCOMMAND_SUCCESS)
        out.external_ipv4 = parse_dotted(external);
    return out;
}

// The port, "UDP" and null remote host repeat those given to UPNP_AddPortMapping, since together
// they identify the mapping to the router.
bool upnp_unmap_udp_port(const UpnpGateway& gateway, uint16_t port) {
    const std::string port_text = std::to_string(port);
    return UPNP_DeletePortMapping(gateway.control_url.c_str(), gateway.service_type.c_str(), port_text.c_str(), "UDP",
                                  nullptr) == UPNPCOMMAND_SUCCESS;
}
