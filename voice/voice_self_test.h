// The "voice" self-test: starts voice casting, polls it with listening off
// until its status no longer begins with "Starting" (at most 8 s), and returns
// the status, or "Ready" when it is empty. Voice casting is stopped after.
#pragma once
#include <string>

std::string run_voice_self_test();
