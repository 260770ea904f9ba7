#include "lib/string.h"

#include <cstdint>

size_t strnlen(const char* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

size_t strlen(const char* text)
{
    return strnlen(text, PTRDIFF_MAX);
}

int strncmp(const char* left, const char* right, size_t limit)
{
    for (; limit--; ++left, ++right) {
        if (*left != *right || *left == '\0')
            return static_cast<uint8_t>(*left) - static_cast<uint8_t>(*right);
    }
    return 0;
}

int strcmp(const char* left, const char* right)
{
    return strncmp(left, right, PTRDIFF_MAX);
}

char* strrchr(const char* text, int character)
{
    const char* last = nullptr;
    do {
        if (*text == static_cast<char>(character))
            last = text;
    } while (*text++ != '\0');
    return const_cast<char*>(last);
}

char* strstr(const char* text, const char* word)
{
    for (; !has_prefix(text, word); ++text) {
        if (*text == '\0')
            return nullptr;
    }
    return const_cast<char*>(text);
}
