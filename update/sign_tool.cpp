// orvek-sign: the release tool.
//
//   orvek-sign keygen SECRET_FILE PUBLIC_FILE
//       Makes an Ed25519 key pair. The secret key (128 hex digits) goes to a
//       new file only its owner can read; the public key (64 hex digits) is
//       what the game's ORVEK_RELEASE_PUBLIC_KEY build setting takes.
//   orvek-sign release SECRET_FILE VERSION EXECUTABLE FOLDER
//       Signs EXECUTABLE for VERSION (digits and dots, e.g. 1.2.5) and writes
//       the folder the update server serves as /orvek/: latest.txt, the
//       executable as OrvekVorne (or OrvekVorne.exe when EXECUTABLE ends in
//       .exe) and its .sig.
#include <cstdio>
#include <cstring>
#include <string>
#include "platform/file_modes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "update/signature.h"

namespace {
constexpr const char* USAGE =
    "usage: orvek-sign keygen SECRET_FILE PUBLIC_FILE\n"
    "       orvek-sign release SECRET_FILE VERSION EXECUTABLE FOLDER\n"
    "       orvek-sign --help\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "orvek-sign: %s\n", text.c_str());
    return 1;
}

// Three decimal numbers joined by dots, nothing else.
bool is_release_version(const std::string& v) {
    int dots = 0;
    bool digit_before = false;
    for (char c : v) {
        if (c == '.') {
            if (!digit_before) return false;
            ++dots;
            digit_before = false;
        } else if (c >= '0' && c <= '9') {
            digit_before = true;
        } else {
            return false;
        }
    }
    if (dots != 2 || !digit_before) return false;
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = v.find('.', start);
        if (!parse_u32(v.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

int keygen(const std::string& secret_path, const std::string& public_path) {
    PublicKey pub{};
    SecretKey sec{};
    make_key_pair(pub, sec);
    if (!write_new_file(secret_path, format_hex(sec.data(), sec.size()) + "\n", 0600))
        return fail("can't create " + secret_path + " (it must not exist yet)");
    if (!write_file_replacing(public_path, format_hex(pub.data(), pub.size()) + "\n"))
        return fail("can't write " + public_path);
    std::printf("%s\n", format_hex(pub.data(), pub.size()).c_str());
    return 0;
}

int release(const std::string& secret_path, const std::string& version, const std::string& exe_path,
            const std::string& folder) {
    if (!is_release_version(version)) return fail("the version must be three numbers joined by dots");
    auto secret_text = read_file(secret_path);
    if (!secret_text) return fail("can't read " + secret_path);
    auto secret_bytes = parse_hex_exact(trim_space(*secret_text), 64);
    if (!secret_bytes) return fail(secret_path + " holds no secret key");
    SecretKey sec{};
    std::memcpy(sec.data(), secret_bytes->data(), sec.size());
    auto exe = read_file(exe_path);
    if (!exe) return fail("can't read " + exe_path);

    bool windows = exe_path.size() >= 4 && exe_path.compare(exe_path.size() - 4, 4, ".exe") == 0;
    std::string name = windows ? "OrvekVorne.exe" : "OrvekVorne";
    Signature sig = sign_release(sec, *exe, version);
    std::memset(sec.data(), 0, sec.size());
    if (!create_folders(folder)) return fail("can't create " + folder);
    if (!write_file_replacing(join_path(folder, name), *exe) ||
        !write_file_replacing(join_path(folder, name + ".sig"), format_hex(sig.data(), sig.size()) + "\n") ||
        !write_file_replacing(join_path(folder, "latest.txt"), version + "\n"))
        return fail("can't write into " + folder);
    std::printf("%s signed for %s in %s\n", name.c_str(), version.c_str(), folder.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "keygen") == 0) return keygen(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "release") == 0) return release(argv[2], argv[3], argv[4], argv[5]);
    return usage();
}
