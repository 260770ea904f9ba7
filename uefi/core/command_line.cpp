#include "uefi/core/command_line.h"

#include "lib/address.h"
#include "lib/character_class.h"
#include "uefi/core/console.h"
#include "uefi/core/formatter.h"
#include "uefi/core/pool.h"
#include "uefi/core/unicode.h"
#include "uefi/features/tpm_measurement.h"

namespace {

bool is_ascii_white_space(char32_t character)
{
    return character < 0x80 && is_white_space(static_cast<char>(character));
}

// In bytes of UTF-8, after cutting a line that is too long.
uint32_t command_line_length(const char16_t* cursor, const char16_t* end)
{
    uint32_t length = 0;
    uint32_t cut_point = 0;
    bool quoted = false;
    while (cursor != end && *cursor != 0 && *cursor != '\n') {
        if (is_high_surrogate(*cursor) && cursor + 1 == end)
            break;

        char32_t character = take_utf16_character(cursor);
        if (character == '"')
            quoted = !quoted;
        else if (!quoted && is_ascii_white_space(character))
            cut_point = length;

        length += utf8_length(character);
        if (length >= COMMAND_LINE_MAX_BYTES) {
            stub_print(MESSAGE_LEVEL_ERROR
                       "ERROR: Command line is too long: truncated to %d bytes\n",
                       cut_point);
            return cut_point;
        }
    }
    return length;
}

} // namespace

char* load_options_to_command_line(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size)
{
    const char16_t* options = image.LoadOptions;
    uint32_t length = 0;
    if (options != nullptr && image.LoadOptionsSize != 0) {
        measure_into_tpm(address_of(options), image.LoadOptionsSize, TAGGED_EVENT_LOAD_OPTIONS);
        length = command_line_length(options, options + image.LoadOptionsSize / sizeof(char16_t));
    }

    pool_block<char> line;
    if (failed(line.allocate(EfiLoaderData, length + 1)))
        return nullptr;
    format_to_buffer(line.get(), length + 1, "%.*ls", length, options);
    size = static_cast<int32_t>(length + 1);
    return line.pass_to_caller();
}

void adjust_load_options(const char16_t**, uint32_t*) {}
