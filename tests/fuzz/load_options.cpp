// The input is the raw load options of a whole boot.
#include "tests/fuzz/fuzzer.h"

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    full_machine machine;
    fake_firmware& firmware = machine.firmware;
    firmware.image.LoadOptions =
        static_cast<char16_t*>(firmware.memory.place(bytes_at(data, size)));
    firmware.image.LoadOptionsSize = size;
    boot_or_abort(machine);
    return 0;
}
