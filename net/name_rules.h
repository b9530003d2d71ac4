// The rules for party names: a length rule, a character rule and a word
// filter that sees through look-alike digits and symbols, doubled letters,
// underscores and mixed case, with an allow-list for innocent words that hold
// an offensive one. The game and the relay run the same test; the relay adds
// the terms of its block list.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view NAME_LENGTH_MESSAGE = "Names need 3 to 16 characters.";
inline constexpr std::string_view NAME_CHARACTERS_MESSAGE = "Use letters, numbers and _ only, starting with a letter.";
inline constexpr std::string_view NAME_REFUSED_MESSAGE = "That name isn't allowed. Please pick a different one.";
constexpr size_t NAME_MIN_BYTES = 3;
constexpr size_t NAME_MAX_BYTES = 16;

// None when the name is accepted, else the refusal message.
std::optional<std::string_view> validate_player_name(std::string_view name,
                                                     const std::vector<std::string>& extra_terms);

// The matching term when the word filter refuses the name.
std::optional<std::string> is_offensive_name(std::string_view name, const std::vector<std::string>& extra_terms);

// ASCII letters lower-cased; every other byte kept.
std::string lower_ascii(std::string_view s);
// Lower-cases ASCII letters, then "!1|"->i, "$5"->s, "0"->o, "3"->e, "4@"->a, "7"->t, "8"->b, "9"->g.
std::string fold_name_lookalikes(std::string_view name);
// "0"->o "1"->i "3"->e "4"->a "5"->s "7"->t "8"->b "9"->g; letters keep their case.
std::string map_name_digits(std::string_view name);
// Every run of equal consecutive characters becomes one.
std::string collapse_repeated_letters(std::string_view text);
// Lower-cased words: letters only; a new word at each lower-to-upper change.
std::vector<std::string> split_name_words(std::string_view name);
