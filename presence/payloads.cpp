/*
 * Builds the JSON texts through nlohmann::json and formats random bytes as nonces. Setting and
 * clearing share one command envelope, so they differ only in the activity value.
 * init_nonce_source has to succeed before new_nonce is called.
 */
#include "presence/payloads.h"
#include <sodium.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json command(int64_t pid, json activity, std::string_view nonce) {
    return json{
        {"cmd", "SET_ACTIVITY"},
        {"args", json{{"pid", pid}, {"activity", std::move(activity)}}},
        {"nonce", std::string(nonce)},
    };
}

}  // namespace

std::string handshake_payload(std::string_view client_id) {
    return json{{"v", 1}, {"client_id", std::string(client_id)}}.dump();
}

std::string set_activity_payload(int64_t pid, int64_t start_unix_seconds, std::string_view nonce) {
    json activity{
        {"name", std::string(ACTIVITY_NAME)},
        {"details", std::string(ACTIVITY_DETAILS)},
        {"state", std::string(ACTIVITY_STATE)},
        {"timestamps", json{{"start", start_unix_seconds}}},
        {"assets", json{{"large_image", std::string(ACTIVITY_LARGE_IMAGE)}}},
        {"type", 0},
        {"status_display_type", 0},
    };
    return command(pid, std::move(activity), nonce).dump();
}

std::string clear_activity_payload(int64_t pid, std::string_view nonce) {
    // The nullptr becomes a JSON null, so the activity key is still present in the message.
    return command(pid, nullptr, nonce).dump();
}

std::string format_uuid_v4(const std::array<uint8_t, 16>& random) {
    std::array<uint8_t, 16> b = random;
    // The high half is replaced and the low half stays random: 0xFF becomes 0x4F.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    // Only the top two bits are fixed, so 0xFF becomes 0xBF and this digit is 8, 9, a or b.
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // variant 10xx (RFC 4122)
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += HEX[b[i] >> 4];
        out += HEX[b[i] & 0x0F];
    }
    return out;
}

// sodium_init returns 1 when it has already run and −1 on failure, so repeated calls still give
// true.
bool init_nonce_source() { return sodium_init() >= 0; }

std::string new_nonce() {
    std::array<uint8_t, 16> random;
    randombytes_buf(random.data(), random.size());
    return format_uuid_v4(random);
}
