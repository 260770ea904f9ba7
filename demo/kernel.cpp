// A kernel that only reports how it was entered. The tests read the report too.
#include <span>

#include "demo/boot_data.h"
#include "demo/semihosting.h"
#include "lib/address.h"
#include "startup/processor.h"
#include "uefi/core/processor_registers.h"

extern "C" {
uint32_t read_id_pfr1(), read_hvbar(), read_hcr(), read_hcptr(), read_hstr(), read_hdcr(),
    read_vpidr(), read_vmpidr(), read_icc_hsre(), read_ich_hcr();
}

// The body follows.
struct kernel_header {
    uint32_t branch;
    uint32_t body_checksum;
    uint32_t body_length;
};

struct entry_state {
    uint32_t r0, r1, r2;
    const kernel_header* header;
    uint32_t cpsr;
};

namespace {

void show(const char* name, uint32_t value)
{
    print("  %-10s 0x%08x\n", name, value);
}

const char* on_or_off(uint32_t bit)
{
    return bit != 0 ? "on" : "off";
}

// Not the decompressor's routine, so that a fault in that one cannot hide itself.
uint32_t crc32(std::span<const uint8_t> bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

bool report_image(const kernel_header& header)
{
    uint32_t checksum = crc32({reinterpret_cast<const uint8_t*>(&header + 1), header.body_length});
    bool intact = checksum == header.body_checksum;
    show("address", address_of(&header));
    print("  checksum   0x%08x  %u bytes, %s\n", checksum, sizeof(header) + header.body_length,
          intact ? "intact" : "DAMAGED");
    return intact;
}

void report_hyp_registers()
{
    show("sctlr", read_sctlr());
    show("hvbar", read_hvbar());
    show("hcr", read_hcr());
    show("hcptr", read_hcptr());
    show("hstr", read_hstr());
    show("hdcr", read_hdcr());
    show("vpidr", read_vpidr());
    show("vmpidr", read_vmpidr());
    if (!(read_id_pfr1() & ID_PFR1_GIC_MASK))
        return;
    show("icc_hsre", read_icc_hsre());
    if (read_icc_hsre() & ICC_HSRE_SRE)
        show("ich_hcr", read_ich_hcr());
}

bool report_processor(const entry_state& entry)
{
    show("r0", entry.r0);
    show("r1", entry.r1);
    show("r2", entry.r2);

    bool in_hyp = (entry.cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
    bool in_supervisor = (entry.cpsr & PSR_MODE_MASK) == PSR_MODE_SUPERVISOR;
    const char* mode = in_hyp ? "HYP" : in_supervisor ? "SVC" : "WRONG";
    print("  cpsr       0x%08x  %s mode, IRQ %s, FIQ %s\n", entry.cpsr, mode,
          on_or_off(~entry.cpsr & PSR_I), on_or_off(~entry.cpsr & PSR_F));

    uint32_t control = in_hyp ? read_hsctlr() : read_sctlr();
    print("  control    0x%08x  MMU %s, data cache %s, instruction cache %s\n", control,
          on_or_off(control & SCTLR_M), on_or_off(control & SCTLR_C), on_or_off(control & SCTLR_I));
    if (in_hyp)
        report_hyp_registers();
    return entry.r0 == 0 && (in_hyp || in_supervisor) && !(control & (SCTLR_M | SCTLR_C));
}

} // namespace

extern "C" [[noreturn]] void kernel_main(const entry_state& entry)
{
    print("\nOrvex demo kernel\n");
    bool right = report_image(*entry.header);
    right &= report_processor(entry);
    report_boot_data(pointer_at(entry.r2));
    print("The hand-over is %s.\n", right ? "right" : "WRONG");
    exit_emulator(right);
}
