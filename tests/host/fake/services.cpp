#include "tests/host/fake/services.h"

#include <algorithm>
#include <cstring>

namespace {

const auto KEY_EVENT = reinterpret_cast<EFI_EVENT>(0x100);
const auto TIMER_EVENT = reinterpret_cast<EFI_EVENT>(0x200);

void require(bool condition, const char* violation)
{
    if (!condition)
        the_firmware().violations.push_back(violation);
}

// The answer to a call that fills a caller's buffer.
EFI_STATUS deliver(const bytes& content, UINTN* size, void* buffer)
{
    bool fits = *size >= content.size();
    *size = content.size();
    if (fits)
        std::copy(content.begin(), content.end(), static_cast<uint8_t*>(buffer));
    return fits ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
}

} // namespace

void fake_services::connect(fake_firmware& firmware)
{
    *firmware.system_table = {};
    firmware.system_table->Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
    firmware.system_table->BootServices = &firmware.boot_table;
    firmware.system_table->RuntimeServices = &firmware.runtime_table;
    connect_memory(firmware.boot_table);
    connect_protocols(firmware.boot_table);
    connect_events(firmware.boot_table);
    connect_exit(firmware.boot_table, firmware.runtime_table);
    connect_variables(firmware.runtime_table);
    connect_console(firmware);
}

// A release that is made to fail still releases, so that what is left can be held against the stub.
void fake_services::connect_memory(EFI_BOOT_SERVICES& boot)
{
    boot.AllocatePool = [](EFI_MEMORY_TYPE type, UINTN size, void** block) {
        *block = reinterpret_cast<void*>(0xBAD);
        ENTER_SERVICE("AllocatePool");
        *block = the_firmware().memory.allocate_pool(type, size);
        return *block != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
    };
    boot.FreePool = [](void* block) {
        for (const EFI_CONFIGURATION_TABLE& entry : the_firmware().tables())
            require(entry.VendorTable != block, "an installed table was freed");
        the_firmware().memory.free_pool(block);
        return the_firmware().enter("FreePool");
    };
    boot.AllocatePages = [](EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN count,
                            EFI_PHYSICAL_ADDRESS* address) {
        require(type == EfiLoaderData, "pages of the wrong type");
        if (how == AllocateMaxAddress)
            the_firmware().page_limits.push_back(*address);
        ENTER_SERVICE("AllocatePages");
        return the_firmware().memory.allocate_pages(how, count, *address);
    };
    boot.FreePages = [](EFI_PHYSICAL_ADDRESS address, UINTN count) {
        the_firmware().memory.free_pages(address, count);
        return the_firmware().enter("FreePages");
    };
    boot.GetMemoryMap = [](UINTN* size, EFI_MEMORY_DESCRIPTOR* buffer, UINTN* key, UINTN* stride,
                           uint32_t* version) {
        ENTER_SERVICE("GetMemoryMap");
        bytes map;
        for (const EFI_MEMORY_DESCRIPTOR& range : the_firmware().memory.memory_map()) {
            map = std::move(map) + bytes_at(&range, sizeof(range));
            map.resize(map.size() + FAKE_DESCRIPTOR_SIZE - sizeof(range), 0xEE);
        }
        *key = the_firmware().memory.map_key;
        *stride = FAKE_DESCRIPTOR_SIZE;
        *version = 1;
        return deliver(map, size, buffer);
    };
    boot.InstallConfigurationTable = [](const EFI_GUID* guid, void* table) {
        ENTER_SERVICE("InstallConfigurationTable");
        require(table != nullptr || the_firmware().table(guid_text(guid)) != 0,
                "a table was removed that is not there");
        the_firmware().set_table(*guid, table);
        return EFI_SUCCESS;
    };
}

// On any handle, if the handle is null.
EFI_STATUS fake_services::find_protocol(EFI_HANDLE handle, const EFI_GUID& guid, void** interface)
{
    for (const auto& protocol : the_firmware().protocols) {
        if ((handle == nullptr || protocol.handle == handle) && protocol.guid == guid) {
            *interface = protocol.interface;
            return EFI_SUCCESS;
        }
    }
    *interface = nullptr;
    return handle == nullptr ? EFI_NOT_FOUND : EFI_UNSUPPORTED;
}

void fake_services::connect_protocols(EFI_BOOT_SERVICES& boot)
{
    boot.HandleProtocol = [](EFI_HANDLE handle, const EFI_GUID* guid, void** interface) {
        ENTER_SERVICE("HandleProtocol");
        require(handle != nullptr, "HandleProtocol without a handle");
        return find_protocol(handle, *guid, interface);
    };
    boot.LocateProtocol = [](const EFI_GUID* guid, void*, void** interface) {
        ENTER_SERVICE("LocateProtocol");
        return find_protocol(nullptr, *guid, interface);
    };
    boot.LocateHandle = [](EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* guid, void*, UINTN* size,
                           EFI_HANDLE* buffer) {
        ENTER_SERVICE("LocateHandle");
        bytes handles;
        for (const auto& protocol : the_firmware().protocols) {
            if (protocol.guid == *guid)
                handles = handles + bytes_at(&protocol.handle, sizeof(EFI_HANDLE));
        }
        return handles.empty() ? EFI_NOT_FOUND : deliver(handles, size, buffer);
    };
    boot.LocateDevicePath = [](const EFI_GUID* guid, const EFI_DEVICE_PATH_PROTOCOL** path,
                               EFI_HANDLE* device) {
        ENTER_SERVICE("LocateDevicePath");
        if (*path == nullptr)
            return EFI_INVALID_PARAMETER;
        auto* nodes = reinterpret_cast<const uint8_t*>(*path);
        for (const auto& [handle, own_path] : the_firmware().device_paths) {
            void* interface;
            if (!failed(find_protocol(handle, *guid, &interface)) &&
                std::mismatch(own_path.begin(), own_path.end(), nodes).first == own_path.end()) {
                *device = handle;
                *path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(nodes + own_path.size());
                return EFI_SUCCESS;
            }
        }
        return EFI_NOT_FOUND;
    };
    boot.DisconnectController = [](EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
        ENTER_SERVICE("DisconnectController");
        require(driver == nullptr && child == nullptr, "not every driver was disconnected");
        the_firmware().disconnected.push_back(controller);
        return EFI_SUCCESS;
    };
}

void fake_services::connect_events(EFI_BOOT_SERVICES& boot)
{
    boot.CreateEvent = [](uint32_t type, UINTN, void* function, void*, EFI_EVENT* event) {
        ENTER_SERVICE("CreateEvent");
        require(type == 0x80000000 && function == nullptr, "not a plain timer event");
        ++the_firmware().open_objects;
        *event = TIMER_EVENT;
        return EFI_SUCCESS;
    };
    boot.SetTimer = [](EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t units) {
        ENTER_SERVICE("SetTimer");
        require(event == TIMER_EVENT && type == 2, "not a relative timer");
        the_firmware().timer_units = units;
        return EFI_SUCCESS;
    };
    boot.WaitForEvent = [](UINTN count, EFI_EVENT* events, UINTN* index) {
        ENTER_SERVICE("WaitForEvent");
        EFI_EVENT first = the_firmware().key_pressed ? KEY_EVENT : TIMER_EVENT;
        *index = std::find(events, events + count, first) - events;
        require(*index < count, "a wait that would never end");
        return EFI_SUCCESS;
    };
    boot.CloseEvent = [](EFI_EVENT event) {
        require(event == TIMER_EVENT && the_firmware().open_objects-- > 0, "a bad CloseEvent");
        return the_firmware().enter("CloseEvent");
    };
    boot.Stall = [](UINTN microseconds) {
        the_firmware().stalled_microseconds += microseconds;
        return the_firmware().enter("Stall");
    };
}

void fake_services::connect_exit(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime)
{
    boot.ExitBootServices = [](EFI_HANDLE image, UINTN key) {
        fake_firmware& firmware = the_firmware();
        ENTER_SERVICE("ExitBootServices");
        require(image == firmware.image_handle, "the exit names another image");
        require(key == firmware.memory.map_key, "the stub itself has made the map key stale");
        if (firmware.stale_map_keys-- > 0) {
            uint64_t start = 0x60000000 + 0x100000 * firmware.memory.ranges.size();
            firmware.memory.ranges.push_back({EfiACPIReclaimMemory, start, 0, 1, 0});
            ++firmware.memory.map_key;
            return EFI_INVALID_PARAMETER;
        }
        firmware.exited = true;
        firmware.on_exit();
        return EFI_SUCCESS;
    };
    runtime.SetVirtualAddressMap = [](UINTN size, UINTN stride, uint32_t version,
                                      EFI_MEMORY_DESCRIPTOR* map) {
        ENTER_SERVICE("SetVirtualAddressMap");
        require(stride == FAKE_DESCRIPTOR_SIZE && version == 1 && size % stride == 0,
                "a virtual map of the wrong shape");
        auto& taken = the_firmware().virtual_map.emplace(size / FAKE_DESCRIPTOR_SIZE);
        for (size_t i = 0; i < taken.size(); ++i)
            memcpy(&taken[i], reinterpret_cast<uint8_t*>(map) + i * stride, sizeof(taken[i]));
        return EFI_SUCCESS;
    };
}

void fake_services::connect_variables(EFI_RUNTIME_SERVICES& runtime)
{
    runtime.GetVariable = [](const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes,
                             UINTN* size, void* data) {
        auto found = the_firmware().variables.find(name);
        bool exists = found != the_firmware().variables.end() && found->second.vendor == *vendor;
        if (EFI_STATUS status = the_firmware().enter("GetVariable"); failed(status)) {
            // A read that fails half way has written some bytes, and may have changed the size.
            if (exists && *size > 1) {
                deliver(found->second.value, size, data);
                *size += 0x1000;
            }
            return status;
        }
        if (!exists)
            return EFI_NOT_FOUND;
        if (attributes != nullptr)
            *attributes = found->second.attributes;
        return deliver(found->second.value, size, data);
    };
    runtime.SetVariable = [](const char16_t* name, const EFI_GUID* vendor, uint32_t attributes,
                             UINTN size, const void*) {
        ENTER_SERVICE("SetVariable");
        require(attributes == 0 && size == 0 && the_firmware().variables.at(name).vendor == *vendor,
                "SetVariable other than to delete");
        the_firmware().variables.erase(name);
        return EFI_SUCCESS;
    };
}

void fake_services::connect_console(fake_firmware& firmware)
{
    firmware.system_table->ConOut = &firmware.output;
    firmware.output.OutputString = [](EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) {
        ENTER_SERVICE("OutputString");
        the_firmware().console_writes.push_back(text);
        ++the_firmware().memory.map_key; // a real console may allocate
        return EFI_SUCCESS;
    };
    firmware.system_table->ConIn = &firmware.input;
    firmware.input.WaitForKey = KEY_EVENT;
    firmware.input.ReadKeyStroke = [](EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) {
        ENTER_SERVICE("ReadKeyStroke");
        *key = {0, u'k'};
        return the_firmware().key_pressed ? EFI_SUCCESS : EFI_NOT_READY;
    };
}
