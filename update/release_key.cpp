// The release signer's public key. Built with ORVEK_RELEASE_PUBLIC_KEY set to
// 64 hexadecimal digits (the ORVEK_RELEASE_PUBLIC_KEY cache setting); digits
// that don't read give a key of zeros, which the install refuses as
// "Bad release key.".
#include <cstring>
#include "update/signature.h"

PublicKey release_public_key() {
    static constexpr char hex[] = ORVEK_RELEASE_PUBLIC_KEY;
    PublicKey key{};
    if (std::strlen(hex) != key.size() * 2) return PublicKey{};
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = value(hex[2 * i]), lo = value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return PublicKey{};
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}
