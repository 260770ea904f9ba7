// The fake firmware's boot and runtime services, and its console.
#pragma once

#include "tests/host/fake/firmware.h"

struct fake_services {
    static void connect(fake_firmware& firmware);

private:
    static void connect_memory(EFI_BOOT_SERVICES& boot);
    static void connect_protocols(EFI_BOOT_SERVICES& boot);
    static void connect_events(EFI_BOOT_SERVICES& boot);
    static void connect_exit(EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime);
    static void connect_variables(EFI_RUNTIME_SERVICES& runtime);
    static void connect_console(fake_firmware& firmware);
    static EFI_STATUS find_protocol(EFI_HANDLE handle, const EFI_GUID& guid, void** interface);
};
