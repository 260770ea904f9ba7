#include "uefi/features/tpm_measurement.h"

#include <cstring>

#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/firmware/tcg2.h"

struct tagged_event_entry {
    uint32_t pcr;
    uint32_t tagged_event_id;
    uint32_t tagged_data_size;
    char tagged_data[52];
};
static_assert(sizeof(tagged_event_entry) == 64);

// Whoever verifies the log knows the events by these ids and texts. The terminators count.
extern constexpr tagged_event_entry tagged_event_table[] = {
    {9, 0x8F3B22EC, sizeof("Orvex initrd"), "Orvex initrd"},
    {9, 0x8F3B22ED, sizeof("LOADED_IMAGE::LoadOptions"), "LOADED_IMAGE::LoadOptions"},
};

namespace {

// The tagged data follows.
struct [[gnu::packed]] tagged_tcg2_event {
    EFI_TCG2_EVENT event;
    TCG_PCClientTaggedEvent tag;
};
static_assert(sizeof(tagged_tcg2_event) == 26);

EFI_STATUS hash_and_log(EFI_TCG2_PROTOCOL& tpm, uint32_t address, uint32_t size,
                        const tagged_event_entry& entry)
{
    uint32_t event_size = uint32_t{sizeof(tagged_tcg2_event)} + entry.tagged_data_size;
    pool_block<tagged_tcg2_event> block;
    if (auto status = block.allocate(EfiLoaderData, event_size); failed(status))
        return status;

    *block = {
        .event = {event_size,
                  {sizeof(EFI_TCG2_EVENT_HEADER), EFI_TCG2_EVENT_HEADER_VERSION, entry.pcr,
                   EV_EVENT_TAG}},
        .tag = {entry.tagged_event_id, entry.tagged_data_size},
    };
    memcpy(block.get() + 1, entry.tagged_data, entry.tagged_data_size);
    return tpm.HashLogExtendEvent(&tpm, 0, address, size, &block->event);
}

} // namespace

EFI_STATUS measure_into_tpm(uint32_t address, uint32_t size, tagged_event row)
{
    EFI_TCG2_PROTOCOL* tpm = nullptr;
    locate_protocol(tpm);
    if (tpm == nullptr)
        return EFI_UNSUPPORTED;

    auto status = hash_and_log(*tpm, address, size, tagged_event_table[row]);
    if (failed(status)) {
        stub_print(MESSAGE_LEVEL_WARNING "WARNING: Failed to measure data for event %d: 0x%lx\n",
                   row, status);
    }
    return status;
}
