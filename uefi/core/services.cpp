#include "uefi/core/services.h"

#include <cstring>
#include <span>

EFI_SYSTEM_TABLE* firmware_system_table;

EFI_STATUS locate_handles(const EFI_GUID& protocol, UINTN& size, EFI_HANDLE* handles)
{
    return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &size, handles);
}

EFI_STATUS install_table(const EFI_GUID& guid, void* table)
{
    return boot_services().InstallConfigurationTable(&guid, table);
}

void remove_table(const EFI_GUID& guid)
{
    boot_services().InstallConfigurationTable(&guid, nullptr);
}

void* find_configuration_table(const EFI_GUID& guid)
{
    for (const auto& entry : std::span(firmware_system_table->ConfigurationTable,
                                       firmware_system_table->NumberOfTableEntries)) {
        if (memcmp(&entry.VendorGuid, &guid, sizeof(guid)) == 0)
            return entry.VendorTable;
    }
    return nullptr;
}
