// The game loop's voice-chat step: starts and stops voice chat with the party,
// hands the frame's keys and settings to the step in voice/, and shows the
// microphone warning or "Talking…" on the playing screen.
#pragma once

struct LoopState;

// Called once per frame by the party session step while a session exists.
void run_voice_chat_step(LoopState& loop);
