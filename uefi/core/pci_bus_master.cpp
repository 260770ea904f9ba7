#include "uefi/core/pci_bus_master.h"

#include <span>

#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/firmware/pci_io.h"

namespace {

constexpr uint32_t PCI_COMMAND_OFFSET = 0x04;
constexpr uint32_t PCI_CLASS_OFFSET = 0x0A;
constexpr uint16_t PCI_COMMAND_BUS_MASTER = 0x0004;
constexpr uint16_t PCI_CLASS_DISPLAY_VGA = 0x0300;
constexpr uint16_t PCI_CLASS_BRIDGE_PCI = 0x0604;

EFI_PCI_IO_PROTOCOL* pci_device_of(EFI_HANDLE handle)
{
    EFI_PCI_IO_PROTOCOL* device;
    return failed(handle_protocol(handle, device)) ? nullptr : device;
}

bool read_config_word(EFI_PCI_IO_PROTOCOL& device, uint32_t offset, uint16_t& word)
{
    return !failed(device.Pci.Read(&device, EfiPciIoWidthUint16, offset, 1, &word));
}

// A driver should stop its device while DMA still works. Bus 0 is behind no bridge, and a display
// keeps its driver so that the framebuffer stays lit.
void disconnect_if_behind_bridge(EFI_HANDLE handle)
{
    EFI_PCI_IO_PROTOCOL* device = pci_device_of(handle);
    UINTN segment, bus, slot, function;
    if (device == nullptr ||
        failed(device->GetLocation(device, &segment, &bus, &slot, &function)) || bus == 0)
        return;

    uint16_t device_class;
    if (read_config_word(*device, PCI_CLASS_OFFSET, device_class) &&
        device_class != PCI_CLASS_DISPLAY_VGA)
        boot_services().DisconnectController(handle, nullptr, nullptr);
}

void clear_bus_master_if_bridge(EFI_HANDLE handle)
{
    EFI_PCI_IO_PROTOCOL* device = pci_device_of(handle);
    uint16_t device_class;
    if (device == nullptr || !read_config_word(*device, PCI_CLASS_OFFSET, device_class) ||
        device_class != PCI_CLASS_BRIDGE_PCI)
        return;

    uint16_t command;
    if (!read_config_word(*device, PCI_COMMAND_OFFSET, command) ||
        !(command & PCI_COMMAND_BUS_MASTER))
        return;
    command &= ~PCI_COMMAND_BUS_MASTER;
    if (failed(device->Pci.Write(device, EfiPciIoWidthUint16, PCI_COMMAND_OFFSET, 1, &command)))
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to disable PCI busmastering\n");
}

void report_missing_handles()
{
    stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
}

} // namespace

void stop_bridge_bus_mastering()
{
    UINTN size = 0;
    auto probe = locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, nullptr);
    if (probe == EFI_SUCCESS || probe == EFI_NOT_FOUND)
        return;
    if (probe != EFI_BUFFER_TOO_SMALL)
        return report_missing_handles();

    pool_block<EFI_HANDLE> buffer;
    if (failed(buffer.allocate(EfiLoaderData, size))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
        return;
    }
    if (failed(locate_handles(EFI_PCI_IO_PROTOCOL_GUID, size, buffer.get())))
        return report_missing_handles();

    std::span handles(buffer.get(), size / sizeof(EFI_HANDLE));
    for (EFI_HANDLE handle : handles)
        disconnect_if_behind_bridge(handle);
    for (EFI_HANDLE handle : handles)
        clear_bus_master_if_bridge(handle);
}
