// Whole-file reads and writes and the save folder. Writes never leave a
// half-written file behind: they go to a temporary file in the same folder,
// which is then renamed over the old one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a bounded read found. A FIFO, a device, a folder, a link that leads
// nowhere, a file without read permission and a file larger than the limit are
// all Unreadable: they exist but their bytes can't be had.
enum class ReadStatus : uint8_t { Ok, Missing, Unreadable };

struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    std::string data;  // the whole file when status is Ok, else empty
};

// Every save file is far below this (a full profile is under 1 MiB).
inline constexpr size_t SAVE_FILE_READ_LIMIT = 4u << 20;   // bytes
// Fonts, images and logs read whole.
inline constexpr size_t ANY_FILE_READ_LIMIT = 256u << 20;  // bytes

// Reads a whole regular file of at most `max_bytes`. Never throws and never
// blocks on a FIFO or a device: it reports what it found instead.
FileRead read_file_checked(const std::string& path, size_t max_bytes);

// The same, for callers that only need the bytes or nothing.
std::optional<std::string> read_file(const std::string& path, size_t max_bytes = ANY_FILE_READ_LIMIT);

// Writes `data` to a temporary file beside `path`, flushes it to disk, renames
// it over `path` and flushes the folder, so that a power cut cannot undo the
// rename. On any failure the old file is untouched, the temporary file is
// removed and false is returned. The temporary file is named
// "<file name>.tmp<digits>_<digits>", two numbers of 20 digits each, 128 bits
// from the system's random source; it is created exclusively and never
// through a link (a name already taken, by anything, gives a new name), and
// it is held locked until it has been renamed, so that no clean-up takes it
// for a leftover.
// Only nothing or a regular file is replaced. A link is followed once: when
// the entry it names is a regular file itself, the write goes through it (the
// temporary file goes beside that file and is renamed over it, so the link
// stays a link). A folder, a FIFO, a device, a socket, a link that leads
// nowhere, to anything but a regular file or to another link (whatever that
// one leads to) is refused (false) and left as it is.
bool write_file_replacing(const std::string& path, std::string_view data);

// Why a write failed: the causes a player can act on, and the rest in the
// system's own words.
enum class WriteFailure : uint8_t {
    None,              // written
    Refused,           // the entry there is not one a write replaces (see above)
    ReadOnly,          // a read-only file system
    DiscFull,          // no space left, or the user's quota spent
    PermissionDenied,  // the folder or the file may not be written
    Other,             // see system_message
};
struct WriteResult {
    WriteFailure failure = WriteFailure::None;
    std::string system_message;  // the system's description of an Other failure
};

// write_file_replacing, telling why it failed.
WriteResult write_file_replacing_checked(const std::string& path, std::string_view data);

// True when write_file_replacing would write `path` (see above).
bool is_replaceable_path(const std::string& path);

// Removes the temporary files that writes killed before their rename left
// behind: the regular files named exactly as above in `folder`, and, beside
// the file that each link in `folder` named in `own_files` leads to (the
// game's own files, kept elsewhere through a link; followed once, as a write
// follows it), those of that file's name. No other link is followed. A
// temporary file that a running writer holds (another game on the same
// folder) is never removed; where the file system can't tell (no locks), only
// one unchanged for an hour is. Returns how many were removed.
size_t remove_leftover_temp_files(const std::string& folder, const std::vector<std::string>& own_files);

// True when `name` has the exact form of write_file_replacing's temporary
// files: a name, ".tmp", 20 digits, "_", 20 digits (each at most 2^64 - 1).
bool is_replacing_temp_name(std::string_view name);

// Renames `from` to `to` only when nothing is at `to`; never replaces.
bool rename_without_replacing(const std::string& from, const std::string& to);

// True when the path names any entry at all, a link that leads nowhere included.
bool path_entry_exists(const std::string& path);
// True when the path names a symbolic link, whatever it leads to (or nowhere).
bool is_link(const std::string& path);

// The names in a folder (not "." or ".."); empty when it can't be listed.
std::vector<std::string> list_folder(const std::string& folder);

// Creates the folder and every missing parent. True when it exists afterwards.
bool create_folders(const std::string& path);

bool file_exists(const std::string& path);
bool is_regular_file(const std::string& path);
bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);

// The path of the running executable; none when the system won't say.
std::optional<std::string> executable_path();
// The folder that holds the running executable (helpers installed beside the
// game live there); none when the system won't say.
std::optional<std::string> executable_folder();

// The same path with its extension replaced (or added): "x/orvek.exe", "old" -> "x/orvek.old".
std::string replace_extension(const std::string& path, const std::string& extension);

// Joins with the platform's separator.
std::string join_path(const std::string& folder, const std::string& name);
std::string parent_folder(const std::string& path);
// The last part of a path: "a/b/c.txt" -> "c.txt".
std::string file_name_of(const std::string& path);

// The folder that holds settings and saves:
//   APPDATA set (Windows, or a test that sets it): $APPDATA/OrvekVorne
//   elsewhere: $XDG_CONFIG_HOME/OrvekVorne, else $HOME/.config/OrvekVorne
//   nothing usable: ./OrvekVorne
std::string save_folder();

// Test seam: when set, the next write_file_replacing fails just before the
// rename, as a crash or a full disk would. Cleared by that write.
void fail_next_rename_for_test();

// Test seam: the next write_file_replacing of a path it would replace fails
// as the system's error `error_number` (an errno value) would make it fail,
// before anything is written. Cleared by that write.
void fail_next_write_for_test(int error_number);

// Test seam: the next write_file_replacing of a file named `file_name` (the
// last part of the path it is given) fails partway, as a disc that fills
// under it would make it fail, with the system's error `error_number` (an
// errno value). At WritePart::Writing the system takes the first half of the
// bytes (one short write, as a filling disc gives) and refuses the next write
// of its temporary file (a text of two bytes or more); at WritePart::Syncing
// every byte goes out and the flush to disc is refused. Cleared by that
// write; other files' writes go on as ever.
enum class WritePart : uint8_t { Writing, Syncing };
void fail_write_partway_for_test(const std::string& file_name, int error_number, WritePart part);

// Test seam: while set, rename_file first asks it, and a rename it answers
// true for is refused (false, nothing renamed), as a folder that refuses a
// rename would; none (nullptr) by default. write_file_replacing's own rename
// is not asked.
using RenameRefusal = bool (*)(const std::string& from, const std::string& to);
void set_rename_refusal_for_test(RenameRefusal refuse);

// Test seam: the steps of a replacing write at which a test can stop the
// writer (and kill it there): its temporary file just created and empty,
// half written (two writes while a hook is set), and whole and flushed just
// before the rename.
enum class WriteStep : uint8_t { Created, HalfWritten, Synced };
using WriteStepHook = void (*)(WriteStep step, const std::string& temp_path);
// Called at each step, in the writing thread, with the temporary file's path;
// none (nullptr) by default.
void set_write_step_hook_for_test(WriteStepHook hook);

// Test seam: from now on temporary names come from this seed, so that a test
// can know the next one (0: the system's random source again).
void seed_temp_names_for_test(uint64_t seed);
