#include "platform/files.h"
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include "platform/env.h"
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_fail_next_rename{false};

std::string temp_name_for(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return path + ".tmp" + std::to_string(rd() % 100000) + "_" + std::to_string(counter++);
}

bool write_and_sync(const std::string& path, std::string_view data) {
#ifdef _WIN32
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
    ok = _commit(_fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
#endif
}
}  // namespace

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

bool write_file_replacing(const std::string& path, std::string_view data) {
    std::string temp = temp_name_for(path);
    if (!write_and_sync(temp, data)) {
        std::error_code ec;
        fs::remove(temp, ec);
        return false;
    }
    if (g_fail_next_rename.exchange(false)) {
        std::error_code ec;
        fs::remove(temp, ec);
        return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);  // replaces atomically on POSIX and on NTFS
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool create_folders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool remove_file(const std::string& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

bool rename_file(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

std::optional<std::string> executable_path() {
#ifdef _WIN32
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
    if (n == 0 || n >= std::size(buf)) return std::nullopt;
    return fs::path(std::wstring(buf, n)).string();
#else
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p.string();
#endif
}

std::string replace_extension(const std::string& path, const std::string& extension) {
    return fs::path(path).replace_extension(extension).string();
}

std::string join_path(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / fs::path(name)).string();
}

std::string parent_folder(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string save_folder() {
    if (auto appdata = env_text("APPDATA"); appdata && !appdata->empty())
        return join_path(*appdata, "OrvekVorne");
#ifndef _WIN32
    if (auto xdg = env_text("XDG_CONFIG_HOME"); xdg && !xdg->empty())
        return join_path(*xdg, "OrvekVorne");
    if (auto home = env_text("HOME"); home && !home->empty())
        return join_path(join_path(*home, ".config"), "OrvekVorne");
#endif
    return join_path(".", "OrvekVorne");
}

void fail_next_rename_for_test() { g_fail_next_rename = true; }
