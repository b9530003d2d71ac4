#include "platform/files.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include "platform/env.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <bcrypt.h>
#ifdef _MSC_VER
#pragma comment(lib, "bcrypt.lib")
#endif
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/random.h>
#else
#include <stdlib.h>  // arc4random_buf
#endif
#endif

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_fail_next_rename{false};
std::atomic<WriteStepHook> g_write_step_hook{nullptr};
std::atomic<RenameRefusal> g_rename_refusal{nullptr};
// Nonzero: temporary names come from this state (seed_temp_names_for_test).
std::atomic<uint64_t> g_test_name_state{0};

void reached(WriteStep step, const std::string& temp_path) {
    if (WriteStepHook hook = g_write_step_hook.load()) hook(step, temp_path);
}

// Fills `out` from the system's random source (the one its key material
// comes from); false when it gives nothing.
bool system_random(void* out, size_t size) {
#ifdef _WIN32
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), ULONG(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#elif defined(__linux__)
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        size -= size_t(n);
    }
    if (size == 0) return true;
    // A kernel without getrandom (before 3.17): its device.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        size -= size_t(n);
    }
    ::close(fd);
    return size == 0;
#else
    ::arc4random_buf(out, size);
    return true;
#endif
}

// A temporary name's suffix: ".tmp", a 64-bit number in 20 digits, "_",
// another.
constexpr size_t TEMP_NUMBER_DIGITS = 20;  // the digits of 2^64 - 1
constexpr size_t TEMP_SUFFIX_SIZE = 4 + TEMP_NUMBER_DIGITS + 1 + TEMP_NUMBER_DIGITS;

uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A fresh temporary name beside `path`, "<path>.tmp<20 digits>_<20 digits>":
// the two numbers are 128 bits from the system's random source, so nobody can
// tell a write's name beforehand and plant something there, each written at
// the full width of its 64 bits (leading zeros kept), so that the clean-up
// can tell the game's own names from anyone else's. None when the source
// gives nothing.
std::optional<std::string> draw_temp_name(const std::string& path) {
    uint64_t n[2];
    if (uint64_t state = g_test_name_state.load()) {
        n[0] = splitmix64(state);
        n[1] = splitmix64(state);
        g_test_name_state = state;
    } else if (!system_random(n, sizeof n)) {
        return std::nullopt;
    }
    char suffix[TEMP_SUFFIX_SIZE + 1];
    std::snprintf(suffix, sizeof suffix, ".tmp%020llu_%020llu", static_cast<unsigned long long>(n[0]),
                  static_cast<unsigned long long>(n[1]));
    return path + suffix;
}

// Names tried for one write's temporary file before it fails: each is taken
// only when something is already there.
constexpr int TEMP_NAME_TRIES = 32;

// A temporary file open for writing: its descriptor and its path.
struct TempFile {
    int fd = -1;
    std::string path;
    int error = 0;  // errno of the failure when fd < 0
};

// A failure a test asked for partway through a write
// (fail_write_partway_for_test), carried by the write that meets it.
struct PartwayFailure {
    int error = 0;  // errno value; 0: none
    WritePart part = WritePart::Writing;
    bool cut_short = false;  // Writing: the short write has been made
};

// The bytes of `size` that the next system write may take as a failure
// partway leaves it: all of them without one; half of them (a short write)
// the first time; none after, with errno set to the failure's error.
size_t bytes_before_failure(size_t size, PartwayFailure& fail) {
    if (fail.error == 0 || fail.part != WritePart::Writing) return size;
    const size_t allowed = fail.cut_short ? 0 : size / 2;
    fail.cut_short = true;
    if (allowed == 0) errno = fail.error;
    return allowed;
}

// False, with errno set, when the failure partway comes at the flush.
bool flush_allowed(const PartwayFailure& fail) {
    if (fail.error == 0 || fail.part != WritePart::Syncing) return true;
    errno = fail.error;
    return false;
}

#ifdef _WIN32
bool write_all(int fd, std::string_view data, PartwayFailure& fail) {
    while (!data.empty()) {
        const size_t allowed = bytes_before_failure(data.size(), fail);
        if (allowed == 0) return false;
        const unsigned chunk = unsigned(std::min<size_t>(allowed, 1u << 30));
        const int n = _write(fd, data.data(), chunk);
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}
bool flush_to_disk(int fd, const PartwayFailure& fail) { return flush_allowed(fail) && _commit(fd) == 0; }
bool close_file(int fd) { return _close(fd) == 0; }
void remove_name(const std::string& path) { _wunlink(fs::path(path).wstring().c_str()); }

// Created exclusively (_O_EXCL: never over an entry that is there, a link
// included) under a fresh random name each try; a name taken gives the next.
// A running writer's file can't be removed by another process while it is
// open, which keeps start-up's clean-up off it.
TempFile create_temp_file(const std::string& path, std::optional<unsigned>) {
    for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
        std::optional<std::string> name = draw_temp_name(path);
        if (!name) return {};
        const int fd = _wopen(fs::path(*name).wstring().c_str(),
                              _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0) return {fd, std::move(*name)};
        if (errno != EEXIST) return {-1, {}, errno};
    }
    return {-1, {}, EEXIST};
}
#else
bool write_all(int fd, std::string_view data, PartwayFailure& fail) {
    while (!data.empty()) {
        const size_t allowed = bytes_before_failure(data.size(), fail);
        if (allowed == 0) return false;
        ssize_t n = ::write(fd, data.data(), allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}
bool flush_to_disk(int fd, const PartwayFailure& fail) { return flush_allowed(fail) && ::fsync(fd) == 0; }
bool close_file(int fd) { return ::close(fd) == 0; }
void remove_name(const std::string& path) { ::unlink(path.c_str()); }

// Creates the temporary file of a write of `path`: exclusively (O_EXCL: never
// over an entry that is already there) and never through a link
// (O_NOFOLLOW), under a fresh random name each try; a name taken (by a file,
// or by a link planted to steer the write elsewhere) gives the next name.
// `keep_mode`: the permission bits of the file being replaced, set before a
// byte is written (the file is made 0600 until then); none for a new file
// (0644 less the umask).
//
// The file is locked (flock) from here until it is closed after its rename
// or its removal: a temporary file that someone holds belongs to a running
// writer, and start-up's clean-up removes only those that nobody holds (the
// system drops a dead writer's lock). The lock follows the creation by an
// instant: a clean-up that took the file for a leftover just then has
// removed it, and the writer, finding its file without a name once it holds
// the lock, takes a new one.
TempFile create_temp_file(const std::string& path, std::optional<unsigned> keep_mode) {
    for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
        std::optional<std::string> name = draw_temp_name(path);
        if (!name) return {};
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              keep_mode ? 0600 : 0644);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return {-1, {}, errno};
        }
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat st;
        if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);  // removed before the lock: a new name
            continue;
        }
        if (keep_mode && ::fchmod(fd, mode_t(*keep_mode)) != 0) {
            const int error = errno;
            ::unlink(name->c_str());
            ::close(fd);
            return {-1, {}, error};
        }
        return {fd, std::move(*name), 0};
    }
    return {-1, {}, EEXIST};
}
#endif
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
// there or a regular file is. A link is followed once: the write lands on
// the entry it names when that entry is a regular file itself (a save kept in
// another folder stays where it was kept). Anything else is never replaced:
// none. A link to a link is refused whatever the chain ends in: the second
// link stands in a folder that others may write (a synced folder), and
// following it would let them point the save at any file of the player's.
std::optional<std::string> replacing_target(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec && st.type() != fs::file_type::not_found) return std::nullopt;
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return path;
    if (st.type() != fs::file_type::symlink) return std::nullopt;
    const fs::path named = fs::read_symlink(path, ec);
    if (ec || named.empty()) return std::nullopt;
    // Relative to the link's folder, left as it is: ".." is the system's to
    // resolve (the save folder may itself be reached through a link).
    const fs::path target = named.is_absolute() ? named : fs::path(path).parent_path() / named;
    if (!fs::is_regular_file(fs::symlink_status(target, ec)) || ec) return std::nullopt;
    return target.string();
}

}  // namespace

bool is_replaceable_path(const std::string& path) { return replacing_target(path).has_value(); }

namespace {

// The reason of a failed write from the system's error number.
WriteResult failed_write(int error) {
    WriteResult result;
    switch (error) {
        case EROFS: result.failure = WriteFailure::ReadOnly; break;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            result.failure = WriteFailure::DiscFull;
            break;
        case EACCES:
        case EPERM: result.failure = WriteFailure::PermissionDenied; break;
        default:
            result.failure = WriteFailure::Other;
            result.system_message = error ? std::strerror(error) : "the write did not complete";
    }
    return result;
}

// A failure a test asked for, as the next write's (0: none).
std::atomic<int> g_fail_next_write{0};

// A failure partway a test asked for, and the name of the file whose next
// write meets it (fail_write_partway_for_test).
struct PartwayRequest {
    std::mutex lock;
    std::string file_name;
    PartwayFailure failure;
};
PartwayRequest& partway_request() {
    static PartwayRequest request;
    return request;
}

// The failure partway that a write of `path` is to meet, taken from the
// request (none when there is none for that file).
PartwayFailure take_partway_failure(const std::string& path) {
    PartwayRequest& request = partway_request();
    std::lock_guard<std::mutex> guard(request.lock);
    if (request.failure.error == 0 || file_name_of(path) != request.file_name) return {};
    return std::exchange(request.failure, PartwayFailure{});
}

}  // namespace

WriteResult write_file_replacing_checked(const std::string& path_given, std::string_view data) {
    const std::optional<std::string> target = replacing_target(path_given);
    if (!target) return WriteResult{WriteFailure::Refused, {}};
    if (const int injected = g_fail_next_write.exchange(0)) return failed_write(injected);
    PartwayFailure partway = take_partway_failure(path_given);
    const std::string& path = *target;
    std::optional<unsigned> keep_mode;
#ifndef _WIN32
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) keep_mode = unsigned(st.st_mode & 0777);
#endif
    TempFile temp = create_temp_file(path, keep_mode);
    if (temp.fd < 0) return failed_write(temp.error);
    reached(WriteStep::Created, temp.path);
    // In two halves while a test watches the steps, so that it can stop the
    // writer between them.
    const size_t first = g_write_step_hook.load() ? data.size() / 2 : data.size();
    int error = 0;
    bool ok = write_all(temp.fd, data.substr(0, first), partway);
    if (ok && first < data.size()) reached(WriteStep::HalfWritten, temp.path);
    ok = ok && write_all(temp.fd, data.substr(first), partway) && flush_to_disk(temp.fd, partway);
    if (!ok) error = errno;
    if (ok) reached(WriteStep::Synced, temp.path);
#ifdef _WIN32
    if (!close_file(temp.fd) && ok) {  // Windows renames no open file
        ok = false;
        error = errno;
    }
    temp.fd = -1;
#endif
    if (ok && g_fail_next_rename.exchange(false)) ok = false;
    if (ok) {
        std::error_code ec;
        fs::rename(temp.path, path, ec);  // replaces atomically on POSIX and on NTFS
        ok = !ec;
        if (!ok) error = ec.default_error_condition().value();  // an errno value where one fits
    }
    if (!ok) remove_name(temp.path);
    // Closed (and its lock let go) only once it has its final name or none.
    if (temp.fd >= 0) close_file(temp.fd);
    if (!ok) return failed_write(error);
    sync_folder(parent_folder(path));
    return WriteResult{};
}

bool write_file_replacing(const std::string& path, std::string_view data) {
    return write_file_replacing_checked(path, data).failure == WriteFailure::None;
}

bool is_replacing_temp_name(std::string_view name) {
    if (name.size() <= TEMP_SUFFIX_SIZE) return false;  // a file's name comes first
    std::string_view suffix = name.substr(name.size() - TEMP_SUFFIX_SIZE);
    if (suffix.substr(0, 4) != ".tmp" || suffix[4 + TEMP_NUMBER_DIGITS] != '_') return false;
    for (const std::string_view digits : {suffix.substr(4, TEMP_NUMBER_DIGITS), suffix.substr(5 + TEMP_NUMBER_DIGITS)}) {
        uint64_t value = 0;  // 20 digits over 2^64 - 1 are no name the game makes
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc{} || end != digits.data() + digits.size()) return false;
    }
    return true;
}

namespace {

#ifndef _WIN32
// How long a temporary file must have gone unchanged before a clean-up that
// can't tell whether a writer holds it (a file system without locks) takes it
// for a leftover: far longer than any write lasts.
constexpr long UNLOCKABLE_LEFTOVER_SECONDS = 3600;
#endif

// Removes `path`, which has a temporary file's name, when it is a leftover: a
// regular file (a link is never one) that no running writer holds. True when
// it was removed.
bool remove_if_leftover(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec) return false;
    return fs::remove(path, ec);  // a file its writer has open is not removed
#else
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    int fd = -1;
    for (const int access : {O_RDWR, O_RDONLY, O_WRONLY}) {  // read and write for the lock on NFS
        fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) break;
    }
    if (fd < 0) return false;  // nothing tells whose it is: left alone
    struct stat st;
    bool leftover = ::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino;
    if (leftover && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held (EWOULDBLOCK): a running writer's. Any other answer: this file
        // system has no locks to ask, and only an old file goes.
        leftover = errno != EWOULDBLOCK && errno != EINTR &&
                   long(std::time(nullptr) - st.st_mtime) >= UNLOCKABLE_LEFTOVER_SECONDS;
    }
    // Removed while locked: a writer that created it an instant ago and
    // locks it after this finds it nameless and takes a new name.
    leftover = leftover && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return leftover;
#endif
}

// Removes the leftover temporary files of replacing writes in `folder`; with
// `of_file`, only those of that file's name.
size_t remove_temp_files_in(const std::string& folder, std::string_view of_file) {
    size_t removed = 0;
    for (const std::string& name : list_folder(folder)) {
        if (!is_replacing_temp_name(name)) continue;
        if (!of_file.empty() && std::string_view(name).substr(0, name.size() - TEMP_SUFFIX_SIZE) != of_file) continue;
        removed += remove_if_leftover(join_path(folder, name));
    }
    return removed;
}

}  // namespace

size_t remove_leftover_temp_files(const std::string& folder, const std::vector<std::string>& own_files) {
    size_t removed = remove_temp_files_in(folder, {});
    // A write through a link left its temporary file beside the link's
    // target: there only the temporary files of that target's own name are
    // the game's. Only the links that stand for the game's own files are
    // followed: another link in the folder (a shortcut) leads to files the
    // game never writes.
    for (const std::string& name : own_files) {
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

bool is_link(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && !ec;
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
    if (RenameRefusal refuse = g_rename_refusal.load(); refuse && refuse(from, to)) return false;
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

void fail_next_write_for_test(int error_number) { g_fail_next_write = error_number; }

void fail_write_partway_for_test(const std::string& file_name, int error_number, WritePart part) {
    PartwayRequest& request = partway_request();
    std::lock_guard<std::mutex> guard(request.lock);
    request.file_name = file_name;
    request.failure = PartwayFailure{error_number, part, false};
}

void set_write_step_hook_for_test(WriteStepHook hook) { g_write_step_hook = hook; }

void set_rename_refusal_for_test(RenameRefusal refuse) { g_rename_refusal = refuse; }

void seed_temp_names_for_test(uint64_t seed) { g_test_name_state = seed; }
