// The input is a devicetree: from a boot loader to find_ram_base, and from a file to the hand-over.
#include "lib/devicetree.h"
#include "lib/byte_order.h"
#include "startup/ram_base.h"
#include "tests/fuzz/fuzzer.h"

namespace {

// libfdt adds a property's length to its offset unchecked. With a length that is negative as an int
// it walks backwards, and may do so for ever. That is the library's to mend; such inputs would only
// hide whatever else there is to find.
bool has_negative_property_length(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 8 <= size; ++at) {
        if (load_be32(data + at) == FDT_PROP && load_be32(data + at + 4) > INT32_MAX - size)
            return true;
    }
    return false;
}

} // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (has_negative_property_length(data, size))
        return 0;
    bytes tree = bytes_at(data, size);

    // A boot loader passes no size, so the memory that the header claims is taken to be there.
    if (size >= sizeof(fdt_header) && fdt_totalsize(data) <= size) {
        constexpr uint32_t GUESS = 0x88000000;
        if (find_ram_base(GUESS, tree.data()) % RAM_BASE_ALIGN != 0)
            abort();
    }

    full_machine machine;
    machine.own_volume.files[u"tree"] = {tree};
    machine.firmware.set_load_options(u"dtb=tree");
    boot_or_abort(machine);
    return 0;
}
