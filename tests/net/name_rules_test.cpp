#include <gtest/gtest.h>

#include "net/name_rules.h"

namespace {

const std::string LENGTH = "Names need 3 to 16 characters.";
const std::string CHARS = "Use letters, numbers and _ only, starting with a letter.";
const std::string REFUSED = "That name isn't allowed. Please pick a different one.";

}  // namespace

TEST(NameRules, LengthCharactersAndFilter) {
    const struct {
        const char* name;
        std::string expect;  // empty: accepted
    } cases[] = {
        {"Al", LENGTH},
        {"A-", LENGTH},                   // the length rule comes first
        {"Abcdefghijklmnopq", LENGTH},    // 17
        {"Abcdefghijklmnop", ""},         // 16
        {"\xC3\x89ric", CHARS},           // 5 bytes, 4 characters: bytes count, and É is not ASCII
        {"\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89", LENGTH},  // 9 letters, 18 bytes
        {"9Lives", CHARS},
        {"_Rowan", CHARS},
        {"Row an", CHARS},
        {"Row-an", CHARS},
        {"Rowan!", CHARS},
        {"Rowan_2", ""},
        {"Ash", ""},
        {"Glassblower", ""},
        {"Bassist", ""},
        {"Classic_Knight", ""},
        {"Scunthorpe_FC", ""},
        {"Therapist", ""},
        {"Grapevine", ""},
        {"Snigger", ""},
        {"Nightfall", ""},
        {"Cocktail", ""},                 // a whole-word term inside a longer word
        {"Dickens", ""},
        {"Assume", ""},
        {"Hitler", REFUSED},
        {"sh1thead", REFUSED},            // look-alike digit
        {"F_u_c_k", REFUSED},             // split by underscores
        {"Fuuuuck", REFUSED},             // doubled letters, a term of four letters
        {"Paaaedo", REFUSED},
        {"Fggt", ""},                     // a three-letter substring term is not found through doubled letters
        {"Fgt_x", REFUSED},
        {"Fag", REFUSED},                 // a whole word...
        {"Faaag", REFUSED},               // ...also with doubled letters
        {"Fagan", ""},                    // ...but not inside a name
        {"Nazir", ""},
        {"The_Nazis", REFUSED},
        {"B1tch", REFUSED},
        {"Pen1s", REFUSED},
        {"Cunt", REFUSED},
        {"Scunthorpe_cunt", REFUSED},     // the allow-list hides only its own word
        {"Ass", REFUSED},                 // whole word
        {"Asses", ""},                    // "asse" is no term
        {"Cocks", REFUSED},               // whole word with a plural s
        {"big_Dick", REFUSED},
        {"bigDick", REFUSED},             // camel case splits words
        {"BIGDICK", ""},                  // capitals run together stay one word
        {"D1ck", REFUSED},                // digit mapping in the word stage
        {"Diiick", REFUSED},              // collapsed word
        {"Ss", LENGTH},
        {"The_SS", REFUSED},
        {"Agent1488", REFUSED},
        {"Room311", REFUSED},
        {"Room31", ""},
    };
    for (const auto& c : cases) {
        const auto got = validate_player_name(c.name, {});
        EXPECT_EQ(got ? std::string(*got) : std::string(), c.expect) << c.name;
    }
}

TEST(NameRules, ExtraTermsFromTheBlockList) {
    const std::vector<std::string> extra = {"Grim-bold", "zz", "gnarl"};
    EXPECT_EQ(validate_player_name("Grimbold", extra), std::optional<std::string_view>(REFUSED));
    EXPECT_EQ(validate_player_name("Gr1mb0ld_X", extra), std::optional<std::string_view>(REFUSED));
    EXPECT_EQ(validate_player_name("Gnaaarl", extra), std::optional<std::string_view>(REFUSED));
    EXPECT_FALSE(validate_player_name("Grimbold", {}));
    EXPECT_FALSE(validate_player_name("Fizzy", extra));  // a term under 3 characters is skipped
}

TEST(NameRules, Transforms) {
    EXPECT_EQ(fold_name_lookalikes("A!1|$5034@789"), "aiiissoeaatbg");
    EXPECT_EQ(fold_name_lookalikes("X26"), "x26");
    EXPECT_EQ(map_name_digits("Ab0123456789"), "Aboi2eas6tbg");
    EXPECT_EQ(collapse_repeated_letters("aabbba__11"), "aba_1");
    EXPECT_EQ(split_name_words("bigDick_HTMLParser2x6y"), (std::vector<std::string>{"big", "dick", "htmlparser", "x", "y"}));
    EXPECT_EQ(split_name_words("__"), std::vector<std::string>{});
}
