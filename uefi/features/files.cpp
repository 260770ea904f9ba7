#include "uefi/features/files.h"

#include <algorithm>
#include <cstring>

#include "lib/byte_order.h"
#include "uefi/core/command_line.h"
#include "uefi/core/console.h"
#include "uefi/core/pages.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/firmware/file.h"

EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* path_parser_protocol_cache;

namespace {

constexpr uint32_t FILE_NAME_UNITS = 256; // terminator included

using file_name = char16_t[FILE_NAME_UNITS];

// GetInfo needs room for the file's name, and by then we are done with ours.
struct file_info_buffer {
    EFI_FILE_INFO info;
    file_name name;
};
static_assert(sizeof(file_info_buffer) == 0x250);

// Closes a file or a volume.
struct open_file {
    EFI_FILE_PROTOCOL* handle = nullptr;

    open_file() = default;
    open_file(const open_file&) = delete;
    ~open_file()
    {
        if (handle != nullptr)
            handle->Close(handle);
    }
};

struct gathered_files {
    uint32_t soft_limit;
    uint32_t hard_limit;
    page_block pages = {};
    uint32_t total = 0;
};

std::u16string_view search_window(const EFI_LOADED_IMAGE_PROTOCOL& image)
{
    const char16_t* options = image.LoadOptions;
    uint32_t size = image.LoadOptionsSize;
    adjust_load_options(&options, &size);
    return {options, options != nullptr ? size / sizeof(char16_t) : 0};
}

// Moves the window past the next option word that has anything after it.
bool skip_past_option(std::u16string_view& window, std::u16string_view option)
{
    for (; window.size() > option.size(); window.remove_prefix(1)) {
        if (memcmp(window.data(), option.data(), option.size() * sizeof(char16_t)) == 0) {
            window.remove_prefix(option.size());
            return true;
        }
    }
    return false;
}

void take_name(std::u16string_view& window, file_name& name)
{
    while (!window.empty() && (window.front() == '\\' || window.front() == '/'))
        window.remove_prefix(1);

    uint32_t length = 0;
    while (!window.empty() && length < FILE_NAME_UNITS - 1) {
        char16_t unit = window.front();
        window.remove_prefix(1);
        if (unit == 0 || unit == ' ' || unit == '\n')
            break;
        name[length++] = unit;
    }
    name[length] = 0;
}

void copy_path_name(const EFI_DEVICE_PATH_PROTOCOL& node, file_name& name)
{
    size_t node_size = std::max<size_t>(load_le16(node.Length), sizeof(node));
    size_t length =
        std::min<size_t>((node_size - sizeof(node)) / sizeof(char16_t), FILE_NAME_UNITS - 1);
    memcpy(name, &node + 1, length * sizeof(char16_t));
    name[length] = 0;
}

EFI_STATUS open_volume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL& file_system, open_file& volume)
{
    EFI_FILE_PROTOCOL* root;
    if (auto status = file_system.OpenVolume(&file_system, &root); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to open volume\n");
        return status;
    }
    volume.handle = root;
    return EFI_SUCCESS;
}

// Takes the name as a device path, and replaces it with the path on that device.
EFI_STATUS open_volume_of_device_path(file_name& name, open_file& volume)
{
    auto*& parser = path_parser_protocol_cache;
    if (parser == nullptr && failed(locate_protocol(parser)))
        return EFI_UNSUPPORTED;

    pool_block path(parser->ConvertTextToDevicePath(name));
    const EFI_DEVICE_PATH_PROTOCOL* node = path.get();
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* file_system;
    if (failed(locate_protocol_on_path(node, file_system)))
        return EFI_NOT_FOUND;

    if (node->Type != MEDIA_DEVICE_PATH || node->SubType != MEDIA_FILEPATH_DP) {
        stub_print(MESSAGE_LEVEL_WARNING "WARNING: Unexpected device path node type: (%x, %x)\n",
                   node->Type, node->SubType);
        return EFI_LOAD_ERROR;
    }
    copy_path_name(*node, name);
    return open_volume(*file_system, volume);
}

EFI_STATUS open_volume_for(file_name& name, EFI_HANDLE image_device, open_file& volume)
{
    if (auto status = open_volume_of_device_path(name, volume);
        status != EFI_NOT_FOUND && status != EFI_UNSUPPORTED)
        return status;

    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* file_system;
    if (auto status = handle_protocol(image_device, file_system); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to handle fs_proto\n");
        return status;
    }
    return open_volume(*file_system, volume);
}

EFI_STATUS open_on_volume(EFI_FILE_PROTOCOL& volume, file_name& name, open_file& file)
{
    for (char16_t* unit = name; *unit != 0; ++unit) {
        if (*unit == '/')
            *unit = '\\';
    }
    EFI_FILE_PROTOCOL* opened;
    if (auto status = volume.Open(&volume, &opened, name, EFI_FILE_MODE_READ, 0); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to open file: %ls\n", name);
        return status;
    }
    file.handle = opened;
    return EFI_SUCCESS;
}

EFI_STATUS make_room(gathered_files& files, uint64_t file_size)
{
    if (file_size > UINT32_MAX - files.total)
        return EFI_OUT_OF_RESOURCES;
    uint32_t new_total = files.total + static_cast<uint32_t>(file_size);
    if (pages_for(new_total) == pages_for(files.total))
        return EFI_SUCCESS;

    page_block larger;
    auto status = larger.allocate_below(new_total, std::min(files.soft_limit, files.hard_limit));
    if (status == EFI_OUT_OF_RESOURCES && files.soft_limit < files.hard_limit)
        status = larger.allocate_below(new_total, files.hard_limit);
    if (failed(status))
        return status;

    if (files.total != 0)
        memcpy(larger.data(), files.pages.data(), files.total);
    files.pages.swap(larger);
    return EFI_SUCCESS;
}

EFI_STATUS read_whole(EFI_FILE_PROTOCOL& file, uint32_t address, uint32_t size)
{
    for (uint32_t done = 0; done < size;) {
        UINTN count = size - done;
        if (auto status = file.Read(&file, &count, pointer_at(address + done)); failed(status))
            return status;
        if (count == 0)
            return EFI_LOAD_ERROR; // the file is shorter than it claims
        done += count;
    }
    return EFI_SUCCESS;
}

void report_unreadable_file()
{
    stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to read file\n");
}

EFI_STATUS append_file(gathered_files& files, file_info_buffer& buffer, EFI_HANDLE image_device)
{
    open_file volume;
    if (auto status = open_volume_for(buffer.name, image_device, volume); failed(status))
        return status;
    open_file file;
    if (auto status = open_on_volume(*volume.handle, buffer.name, file); failed(status))
        return status;

    UINTN buffer_size = sizeof(buffer);
    if (auto status = file.handle->GetInfo(file.handle, &EFI_FILE_INFO_ID, &buffer_size, &buffer);
        failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to get file info\n");
        return status;
    }
    // A directory reads as one record a call, and firmware may crash storing those unaligned.
    if (buffer.info.Attribute & EFI_FILE_DIRECTORY) {
        report_unreadable_file();
        return EFI_LOAD_ERROR;
    }
    if (auto status = make_room(files, buffer.info.FileSize); failed(status)) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to allocate memory for files\n");
        return status;
    }

    auto size = static_cast<uint32_t>(buffer.info.FileSize);
    if (auto status = read_whole(*file.handle, files.pages.address() + files.total, size);
        failed(status)) {
        report_unreadable_file();
        return status;
    }
    files.total += size;
    return EFI_SUCCESS;
}

} // namespace

EFI_STATUS load_files_from_option(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                  std::u16string_view option, uint32_t soft_limit,
                                  uint32_t hard_limit, uint32_t* address, uint32_t* size)
{
    if (address == nullptr || size == nullptr)
        return EFI_INVALID_PARAMETER;

    gathered_files files = {soft_limit, hard_limit};
    for (std::u16string_view window = search_window(image); skip_past_option(window, option);) {
        file_info_buffer buffer;
        take_name(window, buffer.name);
        if (auto status = append_file(files, buffer, image.DeviceHandle); failed(status))
            return status;
    }

    *address = files.pages.pass_to_caller();
    *size = files.total;
    return files.total != 0 ? EFI_SUCCESS : EFI_NOT_READY;
}
