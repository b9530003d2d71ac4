/*
 * Holds the PowerShell program that acts as the Windows speech child and builds the command that
 * runs it. The names are quoted into the script's one placeholder, and the finished text then
 * travels as a single argument to the interpreter. Inside the script, Run reads session numbers in
 * a loop while recognition runs asynchronously. The event `done` marks the earlier recognition as
 * ended, and the loop waits for it before it changes the audio input or starts again.
 */
#include "voice/speech_script.h"

// Every statement runs inside one try block; any failure writes "ERROR".
// Output goes through Console.Out with AutoFlush, so no line waits in a buffer.
const std::string_view SPEECH_SCRIPT = R"PS($ErrorActionPreference = 'Stop'
try {
  $asm = [System.Reflection.Assembly]::LoadWithPartialName('System.Speech')
  if ($asm -eq $null) { throw 'Windows speech recognition is unavailable.' }
  $code = @'
using System;
using System.Globalization;
using System.Speech.Recognition;
using System.Threading;
public static class OrvekVoice {
  static volatile int session = 0;
  static void Say(string line) { Console.Out.WriteLine(line); Console.Out.Flush(); }
  public static void Run(string[] names) {
    RecognizerInfo chosen = null;
    foreach (RecognizerInfo r in SpeechRecognitionEngine.InstalledRecognizers()) {
      if (r.Culture.Name == "en-US") { chosen = r; break; }
      if (chosen == null && r.Culture.TwoLetterISOLanguageName == "en") chosen = r;
    }
    if (chosen == null) { Say("LANGUAGE"); return; }
    using (SpeechRecognitionEngine engine = new SpeechRecognitionEngine(chosen))
    using (ManualResetEvent done = new ManualResetEvent(true)) {
      GrammarBuilder builder = new GrammarBuilder(new Choices(names));
      builder.Culture = chosen.Culture;
      engine.LoadGrammar(new Grammar(builder));
      engine.SpeechRecognized += (s, e) => {
        if (e.Result.Confidence < 0.65f) return;
        for (int i = 0; i < names.Length; i++)
          if (string.Equals(names[i], e.Result.Text, StringComparison.OrdinalIgnoreCase)) {
            Say("SPELL " + session + " " + i);
            return;
          }
      };
      engine.RecognizeCompleted += (s, e) => done.Set();
      Say("READY");
      string line;
      while ((line = Console.In.ReadLine()) != null) {
        if (!done.WaitOne(0)) {
          try { engine.RecognizeAsyncCancel(); } catch (InvalidOperationException) { }
          if (!done.WaitOne(1000)) throw new TimeoutException("cancel");
        }
        engine.SetInputToNull();
        int n;
        if (!int.TryParse(line, NumberStyles.None, CultureInfo.InvariantCulture, out n) || n == 0) continue;
        try {
          engine.SetInputToDefaultAudioDevice();
          session = n;
          done.Reset();
          engine.RecognizeAsync(RecognizeMode.Multiple);
          Say("LISTENING " + n);
        } catch (Exception) {
          done.Set();
          Say("MIC " + n);
        }
      }
    }
  }
}
'@
  Add-Type -TypeDefinition $code -ReferencedAssemblies @($asm.Location, 'System.dll')
  [OrvekVoice]::Run(@(__SPELL_NAMES__))
} catch {
  [Console]::Out.WriteLine('ERROR')
  [Console]::Out.Flush()
  exit 1
}
)PS";

std::string powershell_name_list(const std::vector<std::string_view>& names) {
    std::string list;
    for (std::string_view name : names) {
        // This test finds the first name without a counter: each name adds at least its two
        // quotes, so the list is non-empty from the second name on, even after an empty name. No
        // names at all give an empty text, which leaves @() in the script, an empty array.
        if (!list.empty()) list += ", ";
        list += '\'';
        for (char c : name) {
            list += c;
            // A lone apostrophe would end the PowerShell string early and turn the rest of the
            // name into script text.
            if (c == '\'') list += '\'';
        }
        list += '\'';
    }
    return list;
}

// The order of `names` matters: the script prints a name's position in this array after SPELL, so
// it has to match the order the reader of those lines uses.
std::string speech_script_for(const std::vector<std::string_view>& names) {
    std::string script(SPEECH_SCRIPT);
    const std::string_view placeholder = "__SPELL_NAMES__";
    size_t at = script.find(placeholder);
    // Only the first placeholder is replaced, and the inserted names are not searched again. A
    // script without the placeholder comes back unchanged.
    if (at != std::string::npos) script.replace(at, placeholder.size(), powershell_name_list(names));
    return script;
}

std::string powershell_path(const std::string& system_root) {
    std::string root = system_root.empty() ? std::string("C:\\Windows") : system_root;
    // Windows accepts both kinds of slash in one path, so "D:\Win" gives
    // "D:\Win\System32/WindowsPowerShell/v1.0/powershell.exe".
    return root + "\\System32/WindowsPowerShell/v1.0/powershell.exe";
}

std::vector<std::string> powershell_arguments(const std::string& script) {
    // -Command has to come last because PowerShell takes everything after it as the command.
    // -NoProfile keeps a user's profile from running first and printing lines of its own into the
    // protocol.
    return {"-NoProfile", "-NonInteractive", "-Command", script};
}
