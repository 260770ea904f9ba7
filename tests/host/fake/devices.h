// Devices for the fake firmware. Each installs its protocol when it is made.
#pragma once

#include <list>

#include "tests/host/fake/firmware.h"
#include "uefi/firmware/file.h"
#include "uefi/firmware/graphics_output.h"
#include "uefi/firmware/pci_io.h"
#include "uefi/firmware/rng.h"
#include "uefi/firmware/tcg2.h"

bytes device_path_node(uint8_t type, uint8_t subtype, const bytes& data = {});
bytes file_path_node(std::u16string_view name);

struct fake_file {
    bytes content;
    std::optional<uint64_t> claimed_size = {};
    bool is_directory = false;
};

// Reads come in small pieces, as they may from real firmware.
struct fake_volume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    explicit fake_volume(EFI_HANDLE handle = the_firmware().image.DeviceHandle);

    std::map<std::u16string, fake_file> files;
    std::vector<std::u16string> names_asked_for;

private:
    struct open_file : EFI_FILE_PROTOCOL {
        fake_volume* volume;
        const fake_file* file; // null for the root
        size_t position = 0;
        bool closed = false;
    };
    EFI_FILE_PROTOCOL* open(const fake_file* file);
    static open_file& checked(EFI_FILE_PROTOCOL* handle);

    std::list<open_file> opened;
};

// A text that it does not know becomes a lone file-path node.
struct fake_path_parser : EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
    fake_path_parser();
    std::map<std::u16string, bytes> paths; // without the end node
};

struct fake_initrd_provider : EFI_LOAD_FILE2_PROTOCOL {
    explicit fake_initrd_provider(bytes initrd);
    bytes content;
    size_t overestimate = 0; // what the size probe adds
};

struct fake_tpm : EFI_TCG2_PROTOCOL {
    struct measurement {
        bytes data, event;
    };
    struct log_place {
        uint64_t location = 0, last_entry = 0;
    };

    fake_tpm();
    void set_log(EFI_TCG2_EVENT_LOG_FORMAT format, const std::vector<bytes>& events);

    std::map<EFI_TCG2_EVENT_LOG_FORMAT, log_place> logs;
    std::vector<measurement> measurements;
};

bytes tcg_1_2_event(const bytes& data, uint32_t pcr = 0, uint32_t type = 3, uint8_t digest = 0);
bytes spec_id_event(); // for SHA-1 (4) and SHA-256 (11)
bytes agile_event(const bytes& data, uint32_t type = 5, const std::vector<uint16_t>& ids = {4, 11});

// Gives bytes 0xA1 with the raw algorithm, and 0xA2 with the default one.
struct fake_rng : EFI_RNG_PROTOCOL {
    fake_rng();
};

using graphics_mode = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

graphics_mode make_mode(uint32_t width, uint32_t height, int format = 1, EFI_PIXEL_BITMASK = {});

struct fake_display : EFI_GRAPHICS_OUTPUT_PROTOCOL {
    explicit fake_display(std::vector<graphics_mode> modes, bool has_console = false);
    void enter_mode(uint32_t number);

    std::vector<graphics_mode> modes;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state;
};

struct fake_pci_device : EFI_PCI_IO_PROTOCOL {
    fake_pci_device(uint32_t bus, uint16_t device_class, uint16_t command);
    EFI_HANDLE handle;
    uint32_t bus;
    uint16_t device_class, command;
};
