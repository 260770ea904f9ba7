#include "lib/character_class.h"

#include <string_view>

constinit const std::array<uint8_t, 256> character_class_table = [] {
    std::array<uint8_t, 256> table{};
    auto mark = [&table](character_class added, std::string_view members) {
        for (char member : members)
            table[static_cast<uint8_t>(member)] |= added;
    };
    mark(CLASS_WHITE_SPACE, "\t\n\v\f\r \xA0");
    mark(CLASS_DIGIT, "0123456789");
    mark(CLASS_HEX_DIGIT, "0123456789abcdefABCDEF");
    return table;
}();
