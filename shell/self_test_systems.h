// The "systems" self-test: reliquaries and spells on fresh worlds.
#pragma once
#include <string>

// Writes "reliquary_and_spells_ok=true|false\n" to the result path; 0 when
// written (whatever the result), 1 when the file can't be written.
int run_systems_self_test(const std::string& shot_path);
