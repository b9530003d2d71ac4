#include "platform/files.h"
#include <atomic>
#include <cerrno>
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
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_fail_next_rename{false};
std::atomic<WriteStepHook> g_write_step_hook{nullptr};

void reached(WriteStep step, const std::string& temp_path) {
    if (WriteStepHook hook = g_write_step_hook.load()) hook(step, temp_path);
}

std::string temp_name_for(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return path + ".tmp" + std::to_string(rd() % 100000) + "_" + std::to_string(counter++);
}

#ifndef _WIN32
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}
#endif

// `keep_mode`: the permission bits of the file being replaced (POSIX), given
// to the new file before it takes the old one's place; none for a new file.
bool write_and_sync(const std::string& path, std::string_view data, std::optional<unsigned> keep_mode) {
#ifdef _WIN32
    (void)keep_mode;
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
    reached(WriteStep::Created, path);
    bool ok = !keep_mode || ::fchmod(fd, mode_t(*keep_mode)) == 0;
    // In two halves while a test watches the steps, so that it can stop the
    // writer between them.
    const size_t first = g_write_step_hook.load() ? data.size() / 2 : data.size();
    ok = ok && write_all(fd, data.substr(0, first));
    if (ok && first < data.size()) reached(WriteStep::HalfWritten, path);
    ok = ok && write_all(fd, data.substr(first));
    ok = ok && ::fsync(fd) == 0;
    if (ok) reached(WriteStep::Synced, path);
    ok = (::close(fd) == 0) && ok;
    return ok;
#endif
}
}  // namespace

FileRead read_file_checked(const std::string& path, size_t max_bytes) {
    FileRead result;
    if (!path_entry_exists(path)) return result;  // Missing
    result.status = ReadStatus::Unreadable;
    std::string data;
#ifdef _WIN32
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return result;
    std::FILE* f = _wfopen(fs::path(path).wstring().c_str(), L"rb");
    if (!f) return result;
    char buf[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        if (data.size() + n > max_bytes) { ok = false; break; }
        data.append(buf, n);
        if (n < sizeof buf) { ok = !std::ferror(f); break; }
    }
    std::fclose(f);
    if (!ok) return result;
#else
    // Looked at before opening, so that no device or FIFO is ever opened; the
    // open itself never waits (O_NONBLOCK) and is checked again after.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > max_bytes) return result;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return result;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= max_bytes;
    if (ok) data.reserve(size_t(st.st_size));
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else if (data.size() + size_t(n) > max_bytes) {
            ok = false;  // grew past the limit while being read
        } else {
            data.append(buf, size_t(n));
        }
    }
    ::close(fd);
    if (!ok) return result;
#endif
    result.status = ReadStatus::Ok;
    result.data = std::move(data);
    return result;
}

std::optional<std::string> read_file(const std::string& path, size_t max_bytes) {
    FileRead read = read_file_checked(path, max_bytes);
    if (read.status != ReadStatus::Ok) return std::nullopt;
    return std::move(read.data);
}

namespace {

// Flushes a folder's entries to disk, so that a rename inside it survives a
// power cut. Not every file system can; a failure changes nothing else.
void sync_folder(const std::string& folder) {
#ifndef _WIN32
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;  // NTFS commits the rename's metadata itself
#endif
}

}  // namespace

namespace {

// Where a replacing write of `path` lands: the path itself when nothing is
// there or a regular file is; the file a link leads to, when it leads to a
// regular file (a save kept in another folder stays where it was kept).
// Anything else is never replaced: none.
std::optional<std::string> replacing_target(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec && st.type() != fs::file_type::not_found) return std::nullopt;
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return path;
    if (st.type() != fs::file_type::symlink) return std::nullopt;
    const fs::path target = fs::canonical(path, ec);  // fails for a link that leads nowhere or in a loop
    if (ec || !fs::is_regular_file(target, ec) || ec) return std::nullopt;
    return target.string();
}

}  // namespace

bool is_replaceable_path(const std::string& path) { return replacing_target(path).has_value(); }

bool write_file_replacing(const std::string& path_given, std::string_view data) {
    const std::optional<std::string> target = replacing_target(path_given);
    if (!target) return false;
    const std::string& path = *target;
    std::string temp = temp_name_for(path);
    std::optional<unsigned> keep_mode;
#ifndef _WIN32
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) keep_mode = unsigned(st.st_mode & 0777);
#endif
    if (!write_and_sync(temp, data, keep_mode)) {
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
    sync_folder(parent_folder(path));
    return true;
}

bool is_replacing_temp_name(std::string_view name) {
    size_t at = name.rfind(".tmp");
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view rest = name.substr(at + 4);
    size_t bar = rest.find('_');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != bar && (rest[i] < '0' || rest[i] > '9')) return false;
    return true;
}

namespace {

// Removes the regular files in `folder` that are temporary files of a
// replacing write; with `of_file`, only those of that file's name.
size_t remove_temp_files_in(const std::string& folder, std::string_view of_file) {
    size_t removed = 0;
    for (const std::string& name : list_folder(folder)) {
        if (!is_replacing_temp_name(name)) continue;
        if (!of_file.empty() && std::string_view(name).substr(0, name.rfind(".tmp")) != of_file) continue;
        std::error_code ec;
        fs::path p = fs::path(folder) / name;
        if (!fs::is_regular_file(fs::symlink_status(p, ec)) || ec) continue;
        if (fs::remove(p, ec)) ++removed;
    }
    return removed;
}

}  // namespace

size_t remove_leftover_temp_files(const std::string& folder) {
    size_t removed = remove_temp_files_in(folder, {});
    // A write through a link left its temporary file beside the link's
    // target: there only the temporary files of that target's own name are
    // the game's.
    for (const std::string& name : list_folder(folder)) {
        const std::string link = join_path(folder, name);
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(link, ec)) || ec) continue;
        const std::optional<std::string> target = replacing_target(link);
        if (!target) continue;
        const std::string target_folder = parent_folder(*target);
        if (fs::equivalent(target_folder, folder, ec)) continue;  // cleaned above
        removed += remove_temp_files_in(target_folder, file_name_of(*target));
    }
    return removed;
}

bool rename_without_replacing(const std::string& from, const std::string& to) {
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;  // EEXIST among them
    // A file system without the flag: check, then rename.
#endif
    if (path_entry_exists(to)) return false;
    return rename_file(from, to);
}

bool path_entry_exists(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    while (!ec && it != end) {
        names.push_back(it->path().filename().string());
        it.increment(ec);
    }
    return names;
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

std::optional<std::string> executable_folder() {
    auto exe = executable_path();
    if (!exe) return std::nullopt;
    return fs::path(*exe).parent_path().string();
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

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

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

void set_write_step_hook_for_test(WriteStepHook hook) { g_write_step_hook = hook; }
