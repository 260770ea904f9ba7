// The way to the firmware: its service tables, protocols and configuration tables.
#pragma once

#include "uefi/firmware/system_table.h"

// Stored by the PE entry before anything else happens.
extern EFI_SYSTEM_TABLE* firmware_system_table;

inline const EFI_BOOT_SERVICES& boot_services()
{
    return *firmware_system_table->BootServices;
}

inline const EFI_RUNTIME_SERVICES& runtime_services()
{
    return *firmware_system_table->RuntimeServices;
}

template <typename Protocol>
[[nodiscard]] EFI_STATUS handle_protocol(EFI_HANDLE handle, Protocol*& interface,
                                         const EFI_GUID* guid = Protocol::guid)
{
    return boot_services().HandleProtocol(handle, guid, reinterpret_cast<void**>(&interface));
}

template <typename Protocol>
EFI_STATUS locate_protocol(Protocol*& interface)
{
    return boot_services().LocateProtocol(Protocol::guid, nullptr,
                                          reinterpret_cast<void**>(&interface));
}

// The protocol on the device that the path leads to. The path is left at its remaining nodes.
template <typename Protocol>
[[nodiscard]] EFI_STATUS locate_protocol_on_path(const EFI_DEVICE_PATH_PROTOCOL*& path,
                                                 Protocol*& interface)
{
    EFI_HANDLE device;
    if (auto status = boot_services().LocateDevicePath(Protocol::guid, &path, &device);
        failed(status))
        return status;
    return handle_protocol(device, interface);
}

extern "C" {

// With size 0 and no buffer, EFI_BUFFER_TOO_SMALL says that there are handles, and how many bytes.
[[nodiscard]] EFI_STATUS locate_handles(const EFI_GUID& protocol, UINTN& size, EFI_HANDLE* handles);

[[nodiscard]] EFI_STATUS install_table(const EFI_GUID& guid, void* table);
void remove_table(const EFI_GUID& guid);

// The first table with that GUID, or null.
void* find_configuration_table(const EFI_GUID& guid);
}
