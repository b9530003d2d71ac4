// Hosting on this PC against a test router: run inside a network namespace
// of its own where miniupnpd serves as the gateway (port_mapping_igd_test.sh).
// Hosting must add the UDP mapping of port 47778 and publish the gateway's
// external address; ending the session must remove the mapping.
// Usage: port_mapping_igd_check EXTERNAL_IPV4
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "game/world.h"
#include "net/lobby_codes.h"
#include "net/net_session.h"

namespace {

int fail(const std::string& why) {
    // The text goes to stderr and the value 1 comes back, so main can write `return fail(...)` and
    // end with a failing exit code.
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    return 1;
}

// Asks the gateway whether UDP 47778 is forwarded, and to where.
std::string mapping_of_relay_port() {
    int error = 0;
    // Waits up to 2000 ms for devices to answer. A null list becomes "no gateway", a different
    // text from "none", so a router that stops answering is not taken for a mapping that was
    // removed.
    UPNPDev* devices = upnpDiscover(2000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices) return "no gateway";
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = {};
    // 1 means a connected gateway and 2 one that reports no connection. Either can be asked about
    // its mappings, so both are accepted.
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    // The URLs and service data were copied out by the call above, so the device list can go
    // before the result is looked at. The URLs are still needed for the query and are freed after
    // it.
    freeUPNPDevlist(devices);
    if (found != 1 && found != 2) return "no gateway";
    char client[40] = {}, port[8] = {}, desc[80] = {}, enabled[8] = {}, lease[16] = {};
    const int r = UPNP_GetSpecificPortMappingEntry(urls.controlURL, data.first.servicetype, "47778", "UDP", nullptr,
                                                   client, port, desc, enabled, lease);
    FreeUPNPUrls(&urls);
    if (r != UPNPCOMMAND_SUCCESS) return "none";
    return std::string(client) + ":" + port + " " + desc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: port_mapping_igd_check EXTERNAL_IPV4");
    const std::string external = argv[1];
    // Must come before hosting starts. The gateway search is on and no lookup service is named, so
    // the address checked below has to come from the gateway.
    set_port_map_settings(PortMapSettings{true, {}});
    // The address holds its first octet in the top byte. Port 0 only fills the format; the
    // comparison with the mapping cuts it off again.
    const std::string lan = format_udp_address(udp_ipv4(uint8_t(local_lan_address() >> 24),
                                                        uint8_t(local_lan_address() >> 16),
                                                        uint8_t(local_lan_address() >> 8), uint8_t(local_lan_address()), 0));
    std::printf("LAN address %s\n", lan.c_str());
    // A mapping left from before would pass for the one hosting adds, so the run stops unless the
    // answer is exactly "none".
    if (mapping_of_relay_port() != "none") return fail("the gateway already forwards 47778: " + mapping_of_relay_port());
    {
        // The block limits the session's life: `opened` is destroyed at the closing brace, which
        // ends the hosting before the last query.
        NetOpenResult opened = host_on_pc("Hosta", 5);
        if (!opened.session) return fail("hosting failed: " + opened.error);
        NetSession& session = *opened.session;
        auto world = std::make_unique<WorldState>();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Each pass sleeps 50 ms and polls with the matching step of 0.05 s. If no code comes
        // within 15 seconds the loop just ends, and the status check below reports the failure.
        while (session.code.empty() && std::chrono::steady_clock::now() < give_up) {
            poll_net_session(session, 0.05f, *world);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::printf("port status: %s\ncode: %s\n", session.port_status.c_str(), session.code.c_str());
        if (session.port_status != "Port opened automatically. Friends anywhere can join.")
            return fail("hosting did not report the mapping");
        const auto published = decode_host_code(session.code);
        const std::string shown = published ? format_udp_address(udp_ipv4(uint8_t(*published >> 24),
                                                                          uint8_t(*published >> 16),
                                                                          uint8_t(*published >> 8), uint8_t(*published), 0))
                                             : "nothing";
        if (shown.rfind(external + ":", 0) != 0) return fail("the code holds " + shown + ", not " + external);
        const std::string mapped = mapping_of_relay_port();
        std::printf("while hosting: %s\n", mapped.c_str());
        if (mapped.rfind(lan.substr(0, lan.find(':')) + ":47778 Orvek Vorne", 0) != 0)
            return fail("no mapping of 47778 to this PC while hosting: " + mapped);
    }
    // Asked once, with no retry, so the mapping has to be gone soon after the session's
    // destruction.
    const std::string after = mapping_of_relay_port();
    std::printf("after hosting: %s\n", after.c_str());
    if (after != "none") return fail("the mapping outlived the hosting: " + after);
    std::printf("hosting added the mapping and stopping removed it\n");
    return 0;
}
