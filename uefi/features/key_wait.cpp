#include "uefi/features/key_wait.h"

#include <iterator>

#include "uefi/core/services.h"

namespace {

constexpr uint64_t TIMER_UNITS_PER_MICROSECOND = 10;

EFI_STATUS await_key_or_timer(EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input, EFI_EVENT timer,
                              uint32_t microseconds, EFI_INPUT_KEY& key)
{
    if (auto status = boot_services().SetTimer(timer, TimerRelative,
                                               microseconds * TIMER_UNITS_PER_MICROSECOND);
        failed(status))
        return status;

    EFI_EVENT events[] = {input.WaitForKey, timer};
    UINTN signalled;
    if (auto status = boot_services().WaitForEvent(std::size(events), events, &signalled);
        failed(status))
        return status;
    return signalled == 0 ? input.ReadKeyStroke(&input, &key) : EFI_TIMEOUT;
}

} // namespace

EFI_STATUS await_key_with_timeout(uint32_t microseconds, EFI_INPUT_KEY& key)
{
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* input = firmware_system_table->ConIn;
    if (input == nullptr)
        return EFI_UNSUPPORTED;

    EFI_EVENT timer;
    if (auto status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
        failed(status))
        return status;
    auto status = await_key_or_timer(*input, timer, microseconds, key);
    boot_services().CloseEvent(timer);
    return status;
}
