#include <cstring>
#include "update/signature.h"

// ORVEK_RELEASE_PUBLIC_KEY: 64 hexadecimal digits, set by the build (the
// ORVEK_RELEASE_PUBLIC_KEY cache setting). Digits that don't read give a key
// of zeros, which is refused as "Bad release key.".
PublicKey release_public_key() {
    PublicKey key{};
    if (auto bytes = parse_hex_exact(ORVEK_RELEASE_PUBLIC_KEY, key.size()))
        std::memcpy(key.data(), bytes->data(), key.size());
    return key;
}
