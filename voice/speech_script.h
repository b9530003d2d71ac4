// The speech child of voice casting on Windows: Windows PowerShell running a
// script that loads the System.Speech recogniser with a grammar of exactly the
// spell names and speaks the line protocol of voice_casting.h. Built on every
// system so that its text is tested; only Windows builds start it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The script with "__SPELL_NAMES__" where the spell list goes (once).
extern const std::string_view SPEECH_SCRIPT;

// Each name in single quotes with its apostrophes doubled, joined with ", ":
// {"Soul Bolt", "Ogre's Fist"} -> "'Soul Bolt', 'Ogre''s Fist'".
std::string powershell_name_list(const std::vector<std::string_view>& names);

// The script with the list of `names` in place of the placeholder.
std::string speech_script_for(const std::vector<std::string_view>& names);

// PowerShell under the system folder: `system_root` (SystemRoot), or
// "C:\Windows" when it is unset.
std::string powershell_path(const std::string& system_root);

// The arguments PowerShell takes the script with.
std::vector<std::string> powershell_arguments(const std::string& script);
