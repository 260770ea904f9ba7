// The standard string routines, and what the option parsers build on them.
#pragma once

#include <cstring>

extern "C" {

inline bool has_prefix(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The item after the next comma, or the end of the list.
inline const char* next_list_item(const char* list)
{
    while (*list != '\0' && *list++ != ',') {
    }
    return list;
}

inline bool ends_list_item(char character)
{
    return character == ',' || character == '\0';
}
}
