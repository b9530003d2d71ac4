/*
 * Converts keys and signatures between bytes and hexadecimal text, and signs and checks releases
 * with libsodium's Ed25519. Signing and verifying both build their input through signed_message,
 * so changing its layout makes earlier signatures fail. The functions that call libsodium go
 * through sodium_ready first; parsing and formatting do without it.
 */
#include "update/signature.h"
#include <sodium.h>
#include "platform/text.h"

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// sodium_init returns 0 on first success, 1 when already initialised and -1 on failure, hence the
// >= 0. The static keeps that result, so a failed start is not retried.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

std::optional<std::string> parse_hex_exact(std::string_view hex, size_t bytes) {
    if (hex.size() != bytes * 2) return std::nullopt;
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string format_hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::optional<Signature> parse_signature_file(std::string_view file) {
    if (!is_valid_utf8(file)) return std::nullopt;
    std::string_view text = trim_space(file);
    Signature sig{};
    size_t count = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = hex_value(text[i]), lo = hex_value(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Tested before the write, so a 65th pair is refused instead of landing past the array's
        // end.
        if (count == sig.size()) return std::nullopt;  // more than 64 bytes
        sig[count++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (count != sig.size()) return std::nullopt;
    return sig;
}

std::string signed_message(std::string_view executable, std::string_view version) {
    std::string message;
    message.reserve(executable.size() + 1 + version.size());
    message.append(executable);
    message.push_back('\n');
    message.append(version);
    return message;
}

bool is_valid_public_key(const PublicKey& key) {
    // 32 bytes may encode no point on the curve, or one of small order; libsodium refuses both.
    return sodium_ready() && crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

bool verify_release(const PublicKey& key, const Signature& signature, std::string_view executable,
                    std::string_view version) {
    // If libsodium can't start, the release counts as unverified.
    if (!sodium_ready()) return false;
    std::string message = signed_message(executable, version);
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

void make_key_pair(PublicKey& public_key, SecretKey& secret_key) {
    sodium_ready();
    crypto_sign_keypair(public_key.data(), secret_key.data());
}

Signature sign_release(const SecretKey& key, std::string_view executable, std::string_view version) {
    sodium_ready();
    std::string message = signed_message(executable, version);
    Signature sig{};
    // The length output may be null because an Ed25519 signature has a fixed 64 bytes, the size of
    // sig.
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.data());
    return sig;
}
