// The game loop's voice-chat step: starts and stops voice chat with the party,
// hands the frame's keys and settings to the step in voice/, and the line the
// playing screen shows about it: the microphone warning or "Talking…".
#pragma once

struct LoopState;

// Called once per frame by the party session step while a session exists.
void run_voice_chat_step(LoopState& loop);

// The playing screen's voice line, drawn under its panels and before the
// crosshair; nothing while voice chat does not run. `s` is the UI scale.
void draw_voice_chat_notice(LoopState& loop, float s);
