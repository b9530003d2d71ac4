/*
 * Covers the release signature from both ends: signing and verifying, reading the signature file's
 * text, and checking public keys, plus the hex reader and the file names used beside the
 * executable. The signature tests make fresh key pairs on each run, so they hold no fixed
 * signature and compare against what sign_release just returned.
 */
#include <gtest/gtest.h>
#include "update/signature.h"
#include "update/update.h"

namespace {
// Two digits a byte, which gives the 128 digits the cases below cut and extend.
std::string sig_hex(const Signature& s) { return format_hex(s.data(), s.size()); }
}  // namespace

TEST(UpdateSignature, SignatureFileShapes) {
    PublicKey pub{};
    SecretKey sec{};
    make_key_pair(pub, sec);
    Signature sig = sign_release(sec, "game bytes", "1.2.10");
    std::string hex = sig_hex(sig);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string nonhex = hex;
    // Keeps the length at 128, so only the digit check can refuse this file.
    nonhex[10] = 'z';
    struct Case {
        const char* name;
        std::string file;
        // Blanks around the digits are dropped, but one inside is refused. Digits count in pairs:
        // 129 still make 64 whole bytes and pass, while 130 make 65 and fail.
        bool ok;
    } cases[] = {
        {"128 digits", hex, true},
        {"128 digits and a line feed", hex + "\n", true},
        {"upper case, blanks around", "  \t" + upper + "\r\n ", true},
        {"129 digits: the odd last one is ignored", hex + "0", true},
        {"127 digits", hex.substr(0, 127), false},
        {"126 digits", hex.substr(0, 126), false},
        {"130 digits", hex + "00", false},
        {"a non-hex pair", nonhex, false},
        {"blank inside", hex.substr(0, 64) + " " + hex.substr(64), false},
        {"not UTF-8", hex + "\xff", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        auto parsed = parse_signature_file(c.file);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.name;
        // Guards the dereference; a file wrongly accepted or refused has already been reported by
        // the check above.
        if (parsed && c.ok) {
            EXPECT_EQ(*parsed, sig) << c.name;
        }
    }
}

// Each refusal changes one thing against the accepted call: the version, the bytes, the boundary
// between them or the key.
TEST(UpdateSignature, VerifiesBytesAndVersionTogether) {
    PublicKey pub{}, other_pub{};
    SecretKey sec{}, other_sec{};
    make_key_pair(pub, sec);
    make_key_pair(other_pub, other_sec);
    Signature sig = sign_release(sec, "game bytes", "1.2.10");
    EXPECT_TRUE(verify_release(pub, sig, "game bytes", "1.2.10"));
    EXPECT_FALSE(verify_release(pub, sig, "game bytes", "1.2.9"));    // another version
    EXPECT_FALSE(verify_release(pub, sig, "game byteS", "1.2.10"));   // other bytes
    // Bytes moved between executable and version must not verify.
    EXPECT_FALSE(verify_release(pub, sig, "game bytes1", ".2.10"));
    // Simply joined, this pair and the one above both read "game bytes1.2.10", the same as the
    // signed pair, so the signature has to cover where the bytes end.
    EXPECT_FALSE(verify_release(pub, sig, "game byte", "s1.2.10"));
    EXPECT_FALSE(verify_release(other_pub, sig, "game bytes", "1.2.10"));
}

TEST(UpdateSignature, PublicKeysThatAreNoPointAreRefused) {
    PublicKey pub{};
    SecretKey sec{};
    make_key_pair(pub, sec);
    // Shows that the check accepts a real key, so the refusals below mean something.
    EXPECT_TRUE(is_valid_public_key(pub));
    EXPECT_FALSE(is_valid_public_key(PublicKey{}));  // all zeros: a small-order point
    PublicKey ff;
    ff.fill(0xff);
    EXPECT_FALSE(is_valid_public_key(ff));
    EXPECT_TRUE(is_valid_public_key(release_public_key()));  // the built-in key
}

TEST(UpdateSignature, HexKeysReadOnlyExactly) {
    // The length is given explicitly because the expected text begins with a zero byte, at which a
    // plain literal would end.
    EXPECT_EQ(parse_hex_exact("00ff10", 3), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(parse_hex_exact("00FF10", 3), std::string("\x00\xff\x10", 3));
    // The text must hold exactly two digits for each byte asked for: 5 and 8 digits are both
    // refused for 3 bytes.
    EXPECT_FALSE(parse_hex_exact("00ff1", 3));
    EXPECT_FALSE(parse_hex_exact("00ff1000", 3));
    EXPECT_FALSE(parse_hex_exact("00fg10", 3));
}

// An .exe ending in either case is replaced by the kind; any other name gets the kind appended. A
// dot in a directory or a version such as orvek-1.2 is therefore not taken for an extension, which
// would have given orvek-1.old.
TEST(UpdateFiles, SiblingPathsOfTheExecutable) {
    struct Case {
        const char* exe;
        const char* kind;
        const char* want;
    } cases[] = {
        {"C:\\Games\\OrvekVorne.exe", "old", "C:\\Games\\OrvekVorne.old"},
        {"C:\\Games\\OrvekVorne.EXE", "update", "C:\\Games\\OrvekVorne.update"},
        {"/opt/orvek/orvek", "old", "/opt/orvek/orvek.old"},
        {"/opt/orvek-1.2/orvek", "update", "/opt/orvek-1.2/orvek.update"},
        {"/opt/orvek/orvek-1.2", "old", "/opt/orvek/orvek-1.2.old"},
    };
    for (const auto& c : cases) EXPECT_EQ(update_sibling_path(c.exe, c.kind), c.want) << c.exe;
}
