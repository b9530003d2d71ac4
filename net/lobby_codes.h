// Lobby codes and the multiplayer server address. Online codes are 6
// characters that a relay makes; a self-hosted party is found by a
// 7-character code that carries the host's IPv4 address in base 32.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/udp_socket.h"

// 32 characters; a character's value is its index. No I, O, 0 or 1.
inline constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t ONLINE_CODE_LENGTH = 6;
constexpr size_t HOST_CODE_LENGTH = 7;
constexpr uint16_t RELAY_PORT = 47778;  // UDP, every relay and hosting game

// The server used when relay.txt is missing or empty.
inline constexpr std::string_view DEFAULT_RELAY_SERVER = "127.0.0.1:47778";
inline constexpr std::string_view RELAY_ADDRESS_ERROR = "The multiplayer server address in relay.txt is not valid.";

// Value of a code character, or -1 outside the alphabet.
int code_value(char c);

// The IPv4 address as seven characters: bits 34..30, 29..25, ... of N.
std::string encode_host_code(uint32_t ipv4);
// The address of a 7-character code whose first character is A..D.
std::optional<uint32_t> decode_host_code(std::string_view code);

struct ServerAddress {
    std::optional<UdpAddress> address;
    std::string error;  // set when there is no address
};

// Reads "host", "host:port", "[v6]" or "[v6]:port" (surrounding white space
// ignored); the port defaults to 47778. Names are looked up.
ServerAddress parse_server_address(std::string_view text);
// The what-is-my-IP service asked when hosting on this PC and no router maps
// the port: a plain HTTP GET of "/" on port 80 that answers the caller's
// IPv4 address as text. relay.txt may name another ("lookup=HOST" or
// "lookup=HOST:PORT") or none ("lookup=off", or "lookup=" alone).
inline constexpr std::string_view DEFAULT_ADDRESS_LOOKUP = "api.ipify.org";
inline constexpr std::string_view RELAY_TXT_LOOKUP_KEY = "lookup=";

// relay.txt: the server address (every line but the lookup line, trimmed;
// empty when the file or the address is missing) and the lookup service.
struct RelayFile {
    std::string server;
    std::string address_lookup;  // "host" or "host:port"; empty: never asked
};
RelayFile read_relay_file(const std::optional<std::string>& folder);

// relay.txt in `folder`, else the built-in default.
ServerAddress relay_server_address_in(const std::optional<std::string>& folder);
// The lookup service of relay.txt beside the running executable, else the default.
std::string address_lookup_setting();
// relay.txt beside the running executable, else the built-in default.
ServerAddress relay_server_address();
