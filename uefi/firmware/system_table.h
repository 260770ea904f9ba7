// UEFI, "EFI System Table", "Services - Boot Services" and "Services - Runtime Services".
#pragma once

#include "uefi/firmware/console.h"
#include "uefi/firmware/device_path.h"
#include "uefi/firmware/memory.h"

// Lays out the tables through which the firmware offers its services. The system table leads to
// the console, the boot services, the runtime services and an array of configuration tables told
// apart by GUID. Boot services work until ExitBootServices succeeds; the runtime services outlast
// it. The entries are found by position alone, so a member added, dropped or moved would make
// later calls go through the wrong pointer.
constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249; // "IBI SYST"

struct EFI_TABLE_HEADER {
    uint64_t Signature;
    uint32_t Revision;
    uint32_t HeaderSize;
    uint32_t CRC32;
    uint32_t Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

constexpr uint32_t EVT_TIMER = 0x80000000;

enum EFI_TIMER_DELAY : uint32_t {
    TimerRelative = 2,
};

enum EFI_LOCATE_SEARCH_TYPE : uint32_t {
    ByProtocol = 2,
};

// clang-format off
struct EFI_BOOT_SERVICES {
    EFI_TABLE_HEADER Hdr;
    unused_member RaiseTPL, RestoreTPL;
    // The address is both input and output: it holds the limit or the wanted start, depending on
    // the allocation type, and receives the start of the block.
    EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, UINTN pages,
                                EFI_PHYSICAL_ADDRESS* address);
    EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS address, UINTN pages);
    // On input map_size is the buffer's size in bytes; with EFI_BUFFER_TOO_SMALL it returns the
    // size needed. Allocating that buffer can itself lengthen the map, so leave room for extra
    // descriptors. The key stands for the map's present state.
    EFI_STATUS (*GetMemoryMap)(UINTN* map_size, EFI_MEMORY_DESCRIPTOR* map, UINTN* map_key,
                               UINTN* descriptor_size, uint32_t* descriptor_version);
    EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE, UINTN size, void** block);
    EFI_STATUS (*FreePool)(void* block);
    EFI_STATUS (*CreateEvent)(uint32_t type, UINTN notify_level, void* notify_function,
                              void* notify_context, EFI_EVENT* event);
    // One second is 10,000,000 units here, but 1,000,000 for Stall.
    EFI_STATUS (*SetTimer)(EFI_EVENT, EFI_TIMER_DELAY, uint64_t units_of_100_ns);
    EFI_STATUS (*WaitForEvent)(UINTN count, EFI_EVENT* events, UINTN* index);
    unused_member SignalEvent;
    EFI_STATUS (*CloseEvent)(EFI_EVENT);
    unused_member CheckEvent;
    unused_member InstallProtocolInterface, ReinstallProtocolInterface, UninstallProtocolInterface;
    EFI_STATUS (*HandleProtocol)(EFI_HANDLE, const EFI_GUID* protocol, void** interface);
    unused_member Reserved, RegisterProtocolNotify;
    // The size is in bytes, not handles: on the 32-bit target 12 means three handles.
    EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* protocol, void* search_key,
                               UINTN* size, EFI_HANDLE* handles);
    // Moves path on to the part that the device found does not cover.
    EFI_STATUS (*LocateDevicePath)(const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                                   EFI_HANDLE* device);
    EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID* guid, void* table);
    unused_member LoadImage, StartImage, Exit, UnloadImage;
    // Fails with EFI_INVALID_PARAMETER if the memory map has changed since map_key was obtained;
    // the caller must then get the map again and retry with the new key.
    EFI_STATUS (*ExitBootServices)(EFI_HANDLE image, UINTN map_key);
    unused_member GetNextMonotonicCount;
    EFI_STATUS (*Stall)(UINTN microseconds);
    unused_member SetWatchdogTimer, ConnectController;
    // A null driver stands for every driver that manages the controller, and a null child for all
    // its children.
    EFI_STATUS (*DisconnectController)(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);
    unused_member OpenProtocol, CloseProtocol, OpenProtocolInformation;
    unused_member ProtocolsPerHandle, LocateHandleBuffer;
    EFI_STATUS (*LocateProtocol)(const EFI_GUID* protocol, void* registration, void** interface);
};

struct EFI_RUNTIME_SERVICES {
    EFI_TABLE_HEADER Hdr;
    unused_member GetTime, SetTime, GetWakeupTime, SetWakeupTime;
    // Can be called only once, after ExitBootServices, with the descriptor size and version that
    // GetMemoryMap gave.
    EFI_STATUS (*SetVirtualAddressMap)(UINTN map_size, UINTN descriptor_size,
                                       uint32_t descriptor_version, EFI_MEMORY_DESCRIPTOR* map);
    unused_member ConvertPointer;
    EFI_STATUS (*GetVariable)(const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes,
                              UINTN* size, void* data);
    unused_member GetNextVariableName;
    // A size of 0 deletes the variable.
    EFI_STATUS (*SetVariable)(const char16_t* name, const EFI_GUID* vendor, uint32_t attributes,
                              UINTN size, const void* data);
};
// clang-format on

ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, AllocatePages, 0x20);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, CloseEvent, 0x44);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, HandleProtocol, 0x58);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, LocateHandle, 0x64);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, ExitBootServices, 0x80);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, Stall, 0x88);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, DisconnectController, 0x94);
ASSERT_FIRMWARE_OFFSET(EFI_BOOT_SERVICES, LocateProtocol, 0xAC);
// The 24-byte header and four pointers of 4 bytes give 40, which is 0x28.
ASSERT_FIRMWARE_OFFSET(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 0x28);
ASSERT_FIRMWARE_OFFSET(EFI_RUNTIME_SERVICES, GetVariable, 0x30);
ASSERT_FIRMWARE_OFFSET(EFI_RUNTIME_SERVICES, SetVariable, 0x38);

constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1;

NAMED_GUID(EFI_GLOBAL_VARIABLE, 0x8BE4DF61, 0x93CA, 0x11D2, 0xAA0D, 0x00E098032B8C);

struct EFI_CONFIGURATION_TABLE {
    EFI_GUID VendorGuid;
    void* VendorTable;
};
ASSERT_FIRMWARE_SIZE(EFI_CONFIGURATION_TABLE, 20);

struct EFI_SYSTEM_TABLE {
    EFI_TABLE_HEADER Hdr;
    unused_member FirmwareVendor;
    uint32_t FirmwareRevision;
    EFI_HANDLE ConsoleInHandle;
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
    EFI_HANDLE ConsoleOutHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
    unused_member StandardErrorHandle, StdErr;
    EFI_RUNTIME_SERVICES* RuntimeServices;
    EFI_BOOT_SERVICES* BootServices;
    // Counts the entries of ConfigurationTable, which has no terminator.
    UINTN NumberOfTableEntries;
    EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_FIRMWARE_OFFSET(EFI_SYSTEM_TABLE, ConIn, 0x24);
ASSERT_FIRMWARE_OFFSET(EFI_SYSTEM_TABLE, RuntimeServices, 0x38);
ASSERT_FIRMWARE_SIZE(EFI_SYSTEM_TABLE, 0x48);

NAMED_GUID(EFI_DTB_TABLE_GUID, 0xB1B621D5, 0xF19C, 0x41A5, 0x830B, 0xD9152C69AAE0);

NAMED_GUID(EFI_RT_PROPERTIES_TABLE_GUID, 0xEB66918A, 0x7EEF, 0x402A, 0x842E, 0x931D21C38AE9);

// A bit of RuntimeServicesSupported; if it is clear, SetVirtualAddressMap is not usable after
// ExitBootServices. Firmware without this table is taken to support every runtime service.
constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

struct EFI_RT_PROPERTIES_TABLE {
    uint16_t Version;
    uint16_t Length;
    uint32_t RuntimeServicesSupported;
};
static_assert(sizeof(EFI_RT_PROPERTIES_TABLE) == 8);
