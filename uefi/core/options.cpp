#include "uefi/core/options.h"

#include "lib/character_class.h"
#include "lib/string.h"
#include "uefi/core/command_line.h"
#include "uefi/core/pool.h"
#include "uefi/core/settings.h"
#include "uefi/features/graphics_option.h"

namespace {

constexpr char FRAMEBUFFER_PREFIX[] = "efifb:";

bool equals(const char* left, const char* right)
{
    return strcmp(left, right) == 0;
}

void apply_efi_list(const char* list)
{
    nochunk_flag = option_list_contains(list, "nochunk");
    if (option_list_contains(list, "novamap"))
        novamap_flag = true;
    efi_cleared_flag = false;
    if (option_list_contains(list, "disable_early_pci_dma"))
        disable_early_pci_dma_flag = true;
    if (option_list_contains(list, "no_disable_early_pci_dma"))
        disable_early_pci_dma_flag = false;
    if (option_list_contains(list, "debug"))
        message_level_threshold = MESSAGE_THRESHOLD_DEBUG;
}

void apply_argument(const char* name, const char* value)
{
    if (equals(name, "nokaslr"))
        nokaslr_flag = true;
    else if (equals(name, "quiet"))
        message_level_threshold = MESSAGE_THRESHOLD_QUIET;
    else if (equals(name, "noinitrd"))
        noinitrd_flag = true;
    else if (equals(name, "efi") && value != nullptr)
        apply_efi_list(value);
    else if (equals(name, "video") && value != nullptr && has_prefix(value, FRAMEBUFFER_PREFIX))
        parse_framebuffer_option(value + sizeof(FRAMEBUFFER_PREFIX) - 1);
}

} // namespace

char* skip_white_space(char* text)
{
    while (is_white_space(*text))
        ++text;
    return text;
}

bool option_list_contains(const char* list, const char* word)
{
    for (; *list != '\0'; list = next_list_item(list)) {
        if (has_prefix(list, word) && ends_list_item(list[strlen(word)]))
            return true;
    }
    return false;
}

char* split_next_argument(char* cursor, const char*& name, const char*& value)
{
    bool quote_before_name = *cursor == '"';
    char* start = quote_before_name ? cursor + 1 : cursor;
    char* equals_sign = nullptr;
    char* end = start;
    for (bool quoted = quote_before_name; *end != '\0' && (quoted || !is_white_space(*end));
         ++end) {
        if (*end == '=' && equals_sign == nullptr && end != start)
            equals_sign = end;
        else if (*end == '"')
            quoted = !quoted;
    }

    name = start;
    value = nullptr;
    bool quote_before_value = equals_sign != nullptr && equals_sign[1] == '"';
    if (equals_sign != nullptr) {
        *equals_sign = '\0';
        value = quote_before_value ? equals_sign + 2 : equals_sign + 1;
    }
    // A closing quote is dropped only where an opening one was.
    if ((quote_before_name || quote_before_value) && end != start && end[-1] == '"')
        end[-1] = '\0';

    if (*end != '\0')
        *end++ = '\0';
    return skip_white_space(end);
}

EFI_STATUS parse_command_line_options(const char* command_line)
{
    if (command_line == nullptr)
        return EFI_SUCCESS;

    // Splitting writes into the text, and the kernel is to get it as it was.
    auto length = static_cast<uint32_t>(strnlen(command_line, COMMAND_LINE_MAX_BYTES - 1));
    pool_block<char> copy;
    if (auto status = copy.allocate(EfiLoaderData, length + 1); failed(status))
        return status;
    memcpy(copy.get(), command_line, length);
    copy.get()[length] = '\0';

    for (char* cursor = skip_white_space(copy.get()); *cursor != '\0';) {
        const char* name;
        const char* value;
        cursor = split_next_argument(cursor, name, value);
        if (value == nullptr && equals(name, "--"))
            break;
        apply_argument(name, value);
    }
    return EFI_SUCCESS;
}
