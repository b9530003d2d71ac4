// The JSON payloads the presence thread sends, and their nonces.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The activity shown in the player's Discord profile, the same in every update.
constexpr std::string_view ACTIVITY_NAME = "OrvekVorne";
constexpr std::string_view ACTIVITY_DETAILS = "Exploring the Dark Fantasy World";
constexpr std::string_view ACTIVITY_STATE = "Surviving the Kingdom";
constexpr std::string_view ACTIVITY_LARGE_IMAGE = "icon_512x512";  // image key registered with Discord

// Handshake (opcode 0): {"v": 1, "client_id": "<id>"}.
std::string handshake_payload(std::string_view client_id);

// SET_ACTIVITY command (opcode 1) with the activity, `start_unix_seconds` as
// its start time.
std::string set_activity_payload(int64_t pid, int64_t start_unix_seconds, std::string_view nonce);

// The same command with "activity": null, which clears it.
std::string clear_activity_payload(int64_t pid, std::string_view nonce);

// Close (opcode 2).
constexpr std::string_view CLOSE_PAYLOAD = "{}";

// A version-4 UUID from 16 random bytes: the version and variant bits set,
// 32 lower-case hex digits in groups 8-4-4-4-12.
std::string format_uuid_v4(const std::array<uint8_t, 16>& random);

// A fresh nonce from the system's secure random source. The caller has made
// sure libsodium is initialised (init_nonce_source).
std::string new_nonce();

// Initialises the random source; false when it cannot be used.
bool init_nonce_source();
