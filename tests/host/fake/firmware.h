// A strict UEFI firmware, and the processor below it, for the stub's own sources to run on.
//
// Any call can be made to fail. Whatever a real firmware might let pass but should not is listed in
// "violations". Only one exists at a time, and it resets the stub's variables as loading would.
#pragma once

#include <functional>
#include <optional>

#include "tests/host/fake/memory.h"
#include "tests/support/handover_view.h"
#include "uefi/firmware/loaded_image.h"
#include "uefi/firmware/system_table.h"

constexpr uint32_t FAKE_DESCRIPTOR_SIZE = 48; // more than the record, as in real firmware

struct variable {
    EFI_GUID vendor;
    bytes value;
    uint32_t attributes = 0;
};

struct kernel_entry {
    uint32_t payload_address;
    uint32_t devicetree;
    uint32_t devicetree_size;
};

class fake_firmware {
public:
    fake_firmware();
    ~fake_firmware();

    std::vector<std::string> violations;
    fake_memory memory{violations};
    EFI_SYSTEM_TABLE* system_table;
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    EFI_HANDLE image_handle;

    // ---- The machine
    uint32_t cpsr = 0x600001D3, sctlr = 0x00C5187D, hsctlr = 0x30C51835, id_mmfr0 = 0x10201105;
    std::map<std::u16string, variable> variables;
    int stale_map_keys = 0;   // how many exits find that the map has just changed
    bool key_pressed = false; // or else the timer ends a wait
    std::function<void()> on_exit = [] {};

    void set_load_options(std::u16string_view options);
    void set_kernel_size(uint32_t size);
    void set_table(const EFI_GUID& guid, void* table);

    EFI_HANDLE new_handle();
    void install_protocol(EFI_HANDLE handle, const EFI_GUID& guid, void* interface);

    // LocateDevicePath finds the handle at the end of this path.
    void set_device_path(EFI_HANDLE handle, const bytes& path);

    // ---- Failures
    // The call of that name fails the given time that it is made from now on. With an empty name,
    // every call counts.
    void fail(const std::string& call, int occurrence = 1, EFI_STATUS status = EFI_DEVICE_ERROR);

    // Every service begins with this: it logs the call and says whether it is to fail.
    EFI_STATUS enter(const std::string& call);

    // ---- What has happened
    std::vector<std::string> calls;
    std::vector<std::u16string> console_writes;
    std::vector<uint64_t> page_limits; // of each AllocateMaxAddress
    std::vector<EFI_HANDLE> disconnected;
    std::optional<std::vector<EFI_MEMORY_DESCRIPTOR>> virtual_map;
    uint64_t timer_units = 0, stalled_microseconds = 0;
    int open_objects = 0; // files, volumes and events
    bool exited = false;
    std::optional<kernel_entry> kernel;

    int count(const std::string& call) const;

    // The low bytes of the console's units, without carriage returns.
    std::string console() const;

    // 0 if there is none with that GUID.
    uint32_t table(std::string_view guid) const;
    bytes table_content(std::string_view guid) const;
    const std::vector<EFI_CONFIGURATION_TABLE>& tables() const { return table_list; }

    // ---- Booting
    // Runs a piece of the stub that may enter the kernel; that shows in "kernel" and as success.
    EFI_STATUS run(const std::function<EFI_STATUS()>& stub);
    EFI_STATUS boot();
    handover_view handover() const;

private:
    friend struct fake_services;

    struct protocol {
        EFI_HANDLE handle;
        EFI_GUID guid;
        void* interface;
    };
    struct planned_failure {
        std::string call;
        int calls_to_go;
        EFI_STATUS status;
    };

    EFI_BOOT_SERVICES boot_table = {};
    EFI_RUNTIME_SERVICES runtime_table = {};
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL input = {};
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output = {};
    std::vector<EFI_CONFIGURATION_TABLE> table_list;
    std::vector<protocol> protocols;
    std::map<EFI_HANDLE, bytes> device_paths;
    std::vector<planned_failure> failures;
    uintptr_t handles_made = 0;
};

// The one that exists.
fake_firmware& the_firmware();

// For a service that has nothing to do when it is made to fail.
#define ENTER_SERVICE(name)                                                                        \
    if (EFI_STATUS injected = the_firmware().enter(name); failed(injected))                        \
    return injected
