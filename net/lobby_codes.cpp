/*
 * Turns an IPv4 address into a short host code and back, and finds the relay server and
 * address-lookup setting. Both settings come from relay.txt beside the executable, which is read
 * again on each request. The reader separates lookup lines from the remaining text, and that text,
 * or the built-in default when it is empty, goes on to be parsed and resolved.
 */
#include "net/lobby_codes.h"

#include "platform/files.h"
#include "platform/text.h"

// Gives the character's index in the alphabet as its digit, or -1 if absent; the match is exact,
// with no case folding.
int code_value(char c) {
    const size_t at = CODE_ALPHABET.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

// Writes base-32 digits, highest first. The first holds only the top two bits, so it is 0 to 3:
// 0xC0000021 gives the digits 3, 0, 0, 0, 0, 1, 1.
std::string encode_host_code(uint32_t ipv4) {
    std::string code(HOST_CODE_LENGTH, 'A');
    for (size_t k = 0; k < HOST_CODE_LENGTH; ++k)
        code[k] = CODE_ALPHABET[(uint64_t(ipv4) >> (5 * (6 - k))) & 31];
    return code;
}

std::optional<uint32_t> decode_host_code(std::string_view code) {
    if (code.size() != HOST_CODE_LENGTH) return std::nullopt;
    uint64_t n = 0;
    for (char c : code) {
        const int v = code_value(c);
        if (v < 0) return std::nullopt;
        n = n * 32 + uint64_t(v);
    }
    // Seven digits hold 35 bits. A first digit of 4 would mean 2^32, which the cast below would
    // wrap to 0, so such codes are refused.
    if (code_value(code[0]) > 3) return std::nullopt;
    return uint32_t(n);
}

ServerAddress parse_server_address(std::string_view raw) {
    const ServerAddress bad{std::nullopt, std::string(RELAY_ADDRESS_ERROR)};
    const std::string_view text = trim_space(raw);
    if (text.empty()) return bad;
    std::string_view host = text;
    std::string_view port_text;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return bad;
        host = text.substr(1, close - 1);
        const std::string_view after = text.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return bad;
            port_text = after.substr(1);
            if (port_text.empty()) return bad;
        }
    } else {
        const size_t first = text.find(':');
        // Exactly one colon separates host from port.
        if (first != std::string_view::npos && text.find(':', first + 1) == std::string_view::npos) {
            host = text.substr(0, first);
            port_text = text.substr(first + 1);
            // Refused here because an empty port text later means the default port.
            if (port_text.empty()) return bad;
        }
        // Two or more colons without brackets: a bare IPv6 literal.
    }
    if (host.empty()) return bad;
    uint16_t port = RELAY_PORT;
    if (!port_text.empty()) {
        const auto p = parse_u32(port_text);
        // Checked before narrowing, since 65536 would become port 0.
        if (!p || *p == 0 || *p > 65535) return bad;
        port = uint16_t(*p);
    }
    auto address = resolve_udp_address(std::string(host), port);
    if (!address) return bad;
    return {address, {}};
}

RelayFile read_relay_file(const std::optional<std::string>& folder) {
    RelayFile file;
    file.address_lookup = std::string(DEFAULT_ADDRESS_LOOKUP);
    const std::optional<std::string> content = folder ? read_file(join_path(*folder, "relay.txt")) : std::nullopt;
    if (!content) return file;
    std::string rest;
    size_t start = 0;
    // With "<=", empty content still gets one pass; after the last line, start is size + 1 and the
    // loop ends.
    while (start <= content->size()) {
        size_t end = content->find('\n', start);
        if (end == std::string::npos) end = content->size();
        const std::string_view line = trim_space(std::string_view(*content).substr(start, end - start));
        if (line.substr(0, RELAY_TXT_LOOKUP_KEY.size()) == RELAY_TXT_LOOKUP_KEY) {
            const std::string_view value = trim_space(line.substr(RELAY_TXT_LOOKUP_KEY.size()));
            // Both "off" and a missing value leave the setting empty; a later lookup line replaces
            // an earlier one.
            file.address_lookup = value == "off" ? std::string() : std::string(value);
        } else {
            rest.append(content->data() + start, end - start);
            rest += '\n';
        }
        start = end + 1;
    }
    file.server = std::string(trim_space(rest));
    return file;
}

ServerAddress relay_server_address_in(const std::optional<std::string>& folder) {
    const RelayFile file = read_relay_file(folder);
    // The default applies only to empty server text; a malformed entry returns the error instead.
    return parse_server_address(file.server.empty() ? DEFAULT_RELAY_SERVER : std::string_view(file.server));
}

ServerAddress relay_server_address() {
    // With no executable path there is no folder, and the reader returns its defaults.
    const auto exe = executable_path();
    return relay_server_address_in(exe ? std::optional<std::string>(parent_folder(*exe)) : std::nullopt);
}

std::string address_lookup_setting() {
    const auto exe = executable_path();
    return read_relay_file(exe ? std::optional<std::string>(parent_folder(*exe)) : std::nullopt).address_lookup;
}
