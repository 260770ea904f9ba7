// A boot of the demo kernel through real UEFI firmware, and what the kernel was given.
#pragma once

#include "tests/boot/demo_boot.h"
#include "tests/support/handover_view.h"

using file_set = std::map<std::string, bytes>;

// A fresh variable store for EDK2.
std::string new_variable_store();

// QEMU options.
std::string edk2(const std::string& variable_store = "");
std::string u_boot();
std::string direct_kernel(const std::string& command_line,
                          const std::string& image = demo_image().path);
std::string fat_disk(const file_set& files);

struct uefi_boot : demo_boot {
    explicit uefi_boot(const std::string& options, const board& machine = virt())
        : demo_boot(machine, options)
    {
    }

    // Starts the file "image.efi" of the disk, with these load options.
    void start_from_u_boot(const std::string& command_line);
    void start_from_edk2_shell(const std::string& command_line);

    // Also checks all that must hold after any boot.
    void expect_handover(uint32_t mode = SUPERVISOR);

    handover_view view() const;
    uint32_t table(std::string_view guid) const; // 0 if there is none
    std::optional<bytes> initrd() const;
    std::string stub_messages() const; // without their prefix
};
