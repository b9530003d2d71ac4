// Thread names on Windows 10 and later; older systems keep threads unnamed.
#include "platform/thread_name.h"
#include <windows.h>
#include <string>

void set_current_thread_name(const char* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (!set) return;
    std::wstring wide;
    for (const char* p = name; *p; ++p) wide += wchar_t(static_cast<unsigned char>(*p));  // ASCII names
    set(GetCurrentThread(), wide.c_str());
}
