// A scripted speech child speaking the line protocol of voice casting.
//   fake_speech_child START... -- SESSION...
// Writes each START line at once ("EXIT" ends the program there, without a
// terminal line). Then for each session number read on standard input: for a
// number above 0 writes, 0.2 s later and all in one write, each SESSION line with "{n}" replaced by the number;
// for "0" writes "STOPPED", as late. Ends at the end of its input.
#include <chrono>
#include <cstdio>
#include <thread>
#include <iostream>
#include <string>
#include <vector>

namespace {
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> session_lines;
    bool starting = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (starting && a == "--") {
            starting = false;
        } else if (starting) {
            if (a == "EXIT") return 0;
            say(a);
        } else {
            session_lines.push_back(a);
        }
    }
    for (std::string line; std::getline(std::cin, line);) {
        // The answer comes a little later and in one write, so the game's
        // poll that sent the number has long finished and then finds every
        // line of the answer waiting at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (line == "0") {
            say("STOPPED");
            continue;
        }
        std::string answer;
        for (std::string out : session_lines) {
            for (size_t at; (at = out.find("{n}")) != std::string::npos;) out.replace(at, 3, line);
            answer += out + "\n";
        }
        if (!answer.empty()) {
            std::fputs(answer.c_str(), stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
