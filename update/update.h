// Self-update as the game loop and the title screen see it: a shared,
// lock-protected state that the version-check and install threads write.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include "update/signature.h"

enum UpdatePhase : uint8_t {
    UPDATE_UNKNOWN = 0,     // no result yet
    UPDATE_CURRENT = 1,     // up to date, or the check failed
    UPDATE_AVAILABLE = 2,   // a newer version, with its version text
    UPDATE_DOWNLOADING = 3,
    UPDATE_INSTALLED = 4,   // text empty; or the relaunch failed, with its message
    UPDATE_FAILED = 5,      // install failed, with its message
};

struct UpdateState {
    uint8_t phase = UPDATE_UNKNOWN;
    std::string text;  // the version (phase 2) or the message (phases 4 and 5)
};

// A whole file must arrive within this base time plus its size limit at the
// least rate: a server that drips bytes ends as an interrupted download.
inline constexpr double UPDATE_DOWNLOAD_BASE_SECONDS = 60.0;
inline constexpr double UPDATE_LEAST_BYTES_PER_SECOND = 32768.0;  // 64 MiB: about 35 minutes
// Within that, a download that receives less than the floor in any window
// has stopped: a server that goes quiet, or drips, ends within a window
// instead of holding "Downloading update…" until the whole deadline.
inline constexpr double UPDATE_PROGRESS_WINDOW_SECONDS = 30.0;
inline constexpr uint64_t UPDATE_PROGRESS_FLOOR_BYTES = 16384;  // bytes a window

// Where updates come from and what they replace. Fixed when the handle is made.
struct UpdateSettings {
    // The update server's host ("host", "[v6]"); empty: the multiplayer
    // server's host, read from relay.txt beside the game as the party reads it.
    std::string host;
    uint16_t port = 80;               // TCP port of the update server
    double download_base_seconds = UPDATE_DOWNLOAD_BASE_SECONDS;
    double progress_window_seconds = UPDATE_PROGRESS_WINDOW_SECONDS;
    uint64_t progress_floor_bytes = UPDATE_PROGRESS_FLOOR_BYTES;
    std::string prefix = "/orvek/";   // server folder of the update files
    std::string executable;           // empty: the running executable
    PublicKey public_key = release_public_key();
};

struct UpdateShared {
    std::mutex lock;
    UpdateState state;
    UpdateSettings settings;     // read-only once made
    std::string installed_game;  // the file the last install replaced (under the lock)
};
using UpdateHandle = std::shared_ptr<UpdateShared>;

inline constexpr uint64_t UPDATE_VERSION_FILE_LIMIT = 4096;       // bytes
inline constexpr uint64_t UPDATE_EXECUTABLE_LIMIT = 67108864;     // bytes, 64 MiB
inline constexpr uint64_t UPDATE_SIGNATURE_LIMIT = 1024;          // bytes
inline constexpr int UPDATE_CONNECT_TIMEOUT_MS = 6000;
inline constexpr int UPDATE_RECEIVE_TIMEOUT_MS = 20000;
inline constexpr float UPDATE_RECHECK_SECONDS = 600.0f;

inline constexpr const char* update_save_error_text = "Can't save the update next to the game (is the folder read-only?).";
inline constexpr const char* update_replace_error_text = "Can't replace the game file.";
inline constexpr const char* UPDATE_BAD_SIGNATURE_FILE_TEXT = "Bad signature file.";
inline constexpr const char* UPDATE_BAD_KEY_TEXT = "Bad release key.";
inline constexpr const char* UPDATE_SAFETY_TEXT = "The download failed its safety check, so it was not installed.";
inline constexpr const char* UPDATE_NO_SERVER_TEXT = "No server address.";
inline constexpr const char* UPDATE_RESTART_TEXT = "Update installed. Please restart the game.";

UpdateHandle make_update_handle(UpdateSettings settings = {});

// Starts the version-check thread and returns at once.
void spawn_update_check(const UpdateHandle& handle);
UpdateState poll_update_check(const UpdateHandle& handle);
// Starts a new check when the state reads 1 or 5; otherwise nothing.
void refresh_update_check(const UpdateHandle& handle);
// Sets the state to 3 and starts the install thread.
void spawn_update_install(const UpdateHandle& handle);

// The thread bodies, run on the calling thread (the spawn functions run them
// on threads of their own).
void update_check_thread(UpdateHandle handle);
void update_install_thread(UpdateHandle handle);

// Fetches prefix-relative or absolute `path` from the update server with
// HTTP/1.0; the body, or the failure sentence in `message`.
struct FetchResult {
    bool ok = false;
    std::string body;
    std::string message;
};
FetchResult fetch_update_file(const std::string& path, uint64_t limit);
FetchResult fetch_update_file_from(const UpdateSettings& settings, const std::string& path, uint64_t limit);

// The server's name for the executable: "OrvekVorne.exe" on Windows,
// "OrvekVorne" elsewhere; its signature adds ".sig".
const char* update_executable_name();

// The files an install leaves beside the executable: on Windows the
// extension replaced ("OrvekVorne.old"), elsewhere the name with ".old" added.
std::string update_sibling_path(const std::string& executable, const std::string& kind);

// Starts the game file the install replaced; false when it could not be
// started. The path is the one the install found before it renamed the
// running program: asked afterwards, the system names the renamed old file.
bool relaunch_game(const UpdateHandle& handle);
bool relaunch_game_from(const std::string& executable);
// After a failed relaunch: the state keeps "installed" with the message
// asking the player to restart, and the title screen stops relaunching.
void note_relaunch_failed(const UpdateHandle& handle);
