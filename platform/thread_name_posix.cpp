/*
 * pthread_setname_np on Linux refuses an overlong name instead of shortening it, so the name is
 * cut first.
 */
#include "platform/thread_name.h"
#include <pthread.h>
#include <cstring>

void set_current_thread_name(const char* name) {
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}
