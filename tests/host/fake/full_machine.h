// A machine with every device that the stub can use, for the fault sweep and the fuzzers.
#pragma once

#include "tests/host/fake/devices.h"

struct full_machine {
    full_machine();

    fake_firmware firmware;
    fake_volume own_volume; // has "a" and "b", "tree" and "empty"
    EFI_HANDLE other_device = firmware.new_handle();
    fake_volume other_volume{other_device}; // has the file that the text "Disk(1)/c" names
    fake_path_parser path_parser;
    fake_tpm tpm;
    fake_rng rng;
    fake_display display;
    fake_pci_device bridge{0, 0x0604, 0x0107};
    fake_pci_device card{1, 0x0200, 0x0006};

    // Boots, and returns all that is wrong with what the stub did and left, however the boot ended.
    std::vector<std::string> boot_and_audit();

private:
    void audit_pool(std::vector<std::string>& problems) const;
    void audit_pages(std::vector<std::string>& problems) const;
    void audit_handover(std::vector<std::string>& problems) const;
};
