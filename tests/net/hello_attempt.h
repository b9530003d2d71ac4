// A session's hello as the tests speak it: the attempt's value and number,
// the hello written as the game's session writes it, and the relay's
// answers to it read back without the attempt.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "net/protocol_lines.h"

struct HelloAttempt {
    std::string value = new_attempt_value();
    uint64_t number = 1;

    // "PF <proof> HI <value> <number> <request>", the stand-in for a proof
    // not given yet.
    std::string hello(std::string_view request, std::string_view proof = PROOF_STAND_IN) const {
        return write_hello_line(proof, value, number, request);
    }
    // Takes this attempt's value and number out of `line` when it answers
    // this hello ("PF", "CODE", "OK" or "NO" echoing them); whether it did.
    bool strip(std::string& line) const {
        for (std::string_view tag : {"PF", "CODE", "OK", "NO"}) {
            const std::string echo = std::string(tag) + " " + value + " " + std::to_string(number);
            if (line.rfind(echo, 0) == 0 && (line.size() == echo.size() || line[echo.size()] == ' ')) {
                line.erase(tag.size(), echo.size() - tag.size());
                return true;
            }
        }
        return false;
    }
};
