// Release signatures: Ed25519 (libsodium) over the executable's bytes
// followed by a line feed and the version text of latest.txt, so that an
// older signed build can't be served as a newer one. The version is one line,
// so the last line feed marks where the executable ends: no bytes can move
// between the two and still verify.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using PublicKey = std::array<uint8_t, 32>;
using SecretKey = std::array<uint8_t, 64>;
using Signature = std::array<uint8_t, 64>;

// The release signer's public key built into this program.
PublicKey release_public_key();

// 2·N hexadecimal digits (either case) to N bytes; none on a bad digit or a
// wrong length. Used for keys, where nothing but the digits is allowed.
std::optional<std::string> parse_hex_exact(std::string_view hex, size_t bytes);
std::string format_hex(const uint8_t* bytes, size_t count);

// A signature file: UTF-8, trimmed, read as pairs of hexadecimal digits from
// the start (an odd last digit is ignored); exactly 64 bytes. None otherwise.
std::optional<Signature> parse_signature_file(std::string_view file);

// What a release signs: the executable's bytes, a line feed, the version text.
std::string signed_message(std::string_view executable, std::string_view version);

// False when the 32 bytes are not a usable Ed25519 public key.
bool is_valid_public_key(const PublicKey& key);

bool verify_release(const PublicKey& key, const Signature& signature, std::string_view executable,
                    std::string_view version);

// For the signing tool and the tests.
void make_key_pair(PublicKey& public_key, SecretKey& secret_key);
Signature sign_release(const SecretKey& key, std::string_view executable, std::string_view version);
