#include "uefi/features/tpm_event_log.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "lib/address.h"
#include "lib/byte_order.h"
#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"

namespace {

using algorithm_list = std::span<const TCG_EfiSpecIdEventAlgorithmSize>;

struct event_log {
    EFI_TCG2_EVENT_LOG_FORMAT format;
    EFI_PHYSICAL_ADDRESS location;
    EFI_PHYSICAL_ADDRESS last_entry; // 0 in an empty log

    const TCG_PCR_EVENT& first_event() const
    {
        return *pointer_at<const TCG_PCR_EVENT>(static_cast<uint32_t>(location));
    }
};

// Empty unless the event is a Spec ID header.
algorithm_list algorithms_of(const TCG_PCR_EVENT& header)
{
    auto is_zero = [](uint8_t byte) { return byte == 0; };
    auto* data = reinterpret_cast<const TCG_EfiSpecIDEventStruct*>(&header + 1);
    if (header.PCRIndex != 0 || header.EventType != EV_NO_ACTION ||
        !std::ranges::all_of(header.Digest, is_zero) ||
        memcmp(data->signature, "Spec ID Event03", sizeof(data->signature)) != 0)
        return {};
    return {reinterpret_cast<const TCG_EfiSpecIdEventAlgorithmSize*>(data + 1),
            data->numberOfAlgorithms};
}

bool get_event_log(EFI_TCG2_PROTOCOL& tpm, EFI_TCG2_EVENT_LOG_FORMAT format, event_log& log)
{
    log = {format, 0, 0};
    uint8_t truncated;
    return !failed(tpm.GetEventLog(&tpm, format, &log.location, &log.last_entry, &truncated)) &&
           log.location != 0;
}

// The firmware tells only where the last entry begins. 64 bits, since its size may be anything.
uint64_t size_of_log(const event_log& log)
{
    if (log.last_entry == 0)
        return 0;
    auto last = static_cast<uint32_t>(log.last_entry);
    uint64_t before_last = last - static_cast<uint32_t>(log.location);
    if (log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2)
        return before_last + sizeof(TCG_PCR_EVENT) + pointer_at<TCG_PCR_EVENT>(last)->EventSize;
    return before_last +
           crypto_agile_event_size(*pointer_at<TCG_PCR_EVENT2>(last), log.first_event());
}

uint32_t size_of_final_events(const event_log& log)
{
    if (log.format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2)
        return 0;
    auto* table = static_cast<const EFI_TCG2_FINAL_EVENTS_TABLE*>(
        find_configuration_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
    if (table == nullptr)
        return 0;

    uint32_t total = 0;
    for (auto count = static_cast<int32_t>(table->NumberOfEvents); count > 0; --count) {
        auto* event = pointer_at<TCG_PCR_EVENT2>(address_of(table + 1) + total);
        uint32_t size = crypto_agile_event_size(*event, log.first_event());
        if (size == 0)
            break;
        total += size;
    }
    return total;
}

} // namespace

uint32_t crypto_agile_event_size(const TCG_PCR_EVENT2& event, const TCG_PCR_EVENT& header)
{
    algorithm_list algorithms = algorithms_of(header);
    if (algorithms.empty() || event.DigestCount != algorithms.size())
        return 0;

    auto* bytes = reinterpret_cast<const uint8_t*>(&event);
    uint32_t size = sizeof(event);
    for (size_t digest = 0; digest < algorithms.size(); ++digest) {
        uint16_t id = load_le16(bytes + size);
        auto algorithm = std::ranges::find_if(
            algorithms, [id](const auto& known) { return known.algorithmId == id; });
        if (algorithm == algorithms.end())
            return 0;
        size += uint32_t{sizeof(id)} + algorithm->digestSize;
    }

    uint32_t data_size = load_le32(bytes + size);
    size += uint32_t{sizeof(data_size)};
    bool is_blank = event.EventType == 0 && data_size == 0;
    return is_blank || data_size > UINT32_MAX - size ? 0 : size + data_size;
}

void publish_tpm_event_log()
{
    EFI_TCG2_PROTOCOL* tpm;
    if (failed(locate_protocol(tpm)))
        return;

    event_log log;
    bool found = get_event_log(*tpm, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log);
    if (!found)
        found = get_event_log(*tpm, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log);
    if (!found)
        return;

    uint64_t log_size = size_of_log(log);
    uint64_t record_size = sizeof(event_log_copy_record) + log_size;
    pool_block<event_log_copy_record> record;
    if (record_size > UINT32_MAX ||
        failed(record.allocate(EfiACPIReclaimMemory, static_cast<uint32_t>(record_size)))) {
        stub_print(MESSAGE_LEVEL_ERROR "ERROR: Unable to allocate memory for event log\n");
        return;
    }

    memset(record.get(), 0, static_cast<size_t>(record_size));
    record->log_size = static_cast<uint32_t>(log_size);
    record->final_events_bytes = size_of_final_events(log);
    record->log_format = static_cast<uint8_t>(log.format);
    memcpy(reinterpret_cast<uint8_t*>(record.get()) + EVENT_LOG_COPY_OFFSET, &log.first_event(),
           record->log_size);

    if (!failed(install_table(EVENT_LOG_COPY_TABLE_GUID, record.get())))
        record.leave_to_kernel();
}
