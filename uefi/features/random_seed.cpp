#include "uefi/features/random_seed.h"

#include <algorithm>

#include "lib/memory.h"
#include "uefi/core/console.h"
#include "uefi/core/pool.h"
#include "uefi/core/services.h"
#include "uefi/firmware/rng.h"

namespace {

constexpr char16_t SEED_VARIABLE[] = u"RandomSeed";

struct seed_sources {
    EFI_RNG_PROTOCOL* protocol;
    uint32_t variable_size;
    rng_seed_record* previous;

    uint32_t inherited_size() const
    {
        return previous != nullptr && previous->size <= MAX_INHERITED_SEED_BYTES ? previous->size
                                                                                 : 0;
    }

    // Saturates at a size that no firmware will allocate.
    uint32_t record_size() const
    {
        uint32_t others = uint32_t{sizeof(rng_seed_record)} + inherited_size() +
                          (protocol != nullptr ? RNG_SEED_BYTES : 0);
        return others + std::min<uint32_t>(variable_size, UINT32_MAX - others);
    }
};

EFI_STATUS get_seed_variable(UINTN& size, uint8_t* bytes)
{
    return runtime_services().GetVariable(SEED_VARIABLE, &RNG_SEED_TABLE_GUID, nullptr, &size,
                                          bytes);
}

EFI_STATUS append_from_protocol(rng_seed_record& seed, EFI_RNG_PROTOCOL& rng)
{
    uint8_t* bytes = seed.bytes() + seed.size;
    auto status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, RNG_SEED_BYTES, bytes);
    if (status == EFI_UNSUPPORTED)
        status = rng.GetRNG(&rng, nullptr, RNG_SEED_BYTES, bytes);
    if (!failed(status))
        seed.size += RNG_SEED_BYTES;
    return status;
}

// A seed that cannot be deleted would be used again at the next boot, so it is not used at all.
EFI_STATUS append_from_variable(rng_seed_record& seed, uint32_t room)
{
    uint8_t* bytes = seed.bytes() + seed.size;
    UINTN size = room;
    auto status = get_seed_variable(size, bytes);
    if (!failed(status))
        status = runtime_services().SetVariable(SEED_VARIABLE, &RNG_SEED_TABLE_GUID, 0, 0, nullptr);
    if (failed(status))
        wipe_memory(bytes, room);
    else
        seed.size += size;
    return status;
}

// Without fresh bytes there is no point in replacing the previous table.
EFI_STATUS fill_and_install(rng_seed_record& seed, const seed_sources& sources)
{
    seed.size = 0;
    auto failure = EFI_NOT_FOUND;
    if (sources.protocol != nullptr) {
        if (auto status = append_from_protocol(seed, *sources.protocol); failed(status))
            failure = status;
    }
    if (sources.variable_size != 0) {
        if (auto status = append_from_variable(seed, sources.variable_size); failed(status))
            failure = status;
    }
    if (seed.size == 0)
        return failure;

    if (uint32_t inherited = sources.inherited_size()) {
        memcpy(seed.bytes() + seed.size, sources.previous->bytes(), inherited);
        seed.size += inherited;
    }
    return install_table(RNG_SEED_TABLE_GUID, &seed);
}

EFI_STATUS publish_seed(const seed_sources& sources)
{
    uint32_t record_size = sources.record_size();
    void* block;
    if (auto status = allocate_pool(EfiACPIReclaimMemory, record_size, block); failed(status)) {
        stub_print(MESSAGE_LEVEL_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");
        return status;
    }

    auto status = fill_and_install(*static_cast<rng_seed_record*>(block), sources);
    if (failed(status)) {
        wipe_memory(block, record_size);
        free_pool(block);
        stub_print(MESSAGE_LEVEL_WARNING
                   "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n");
    }
    return status;
}

} // namespace

EFI_STATUS install_rng_seed_table()
{
    seed_sources sources = {};
    auto located = locate_protocol(sources.protocol);
    if (failed(located))
        sources.protocol = nullptr;
    get_seed_variable(sources.variable_size, nullptr);
    if (failed(located) && sources.variable_size == 0)
        return located;
    sources.previous = static_cast<rng_seed_record*>(find_configuration_table(RNG_SEED_TABLE_GUID));

    if (auto status = publish_seed(sources); failed(status)) {
        if (sources.previous != nullptr)
            stub_print(MESSAGE_LEVEL_WARNING "WARNING: Retaining bootloader-supplied seed only");
        return status;
    }

    if (uint32_t inherited = sources.inherited_size()) {
        wipe_memory(sources.previous->bytes(), inherited);
        free_pool(sources.previous);
    }
    return EFI_SUCCESS;
}

EFI_STATUS read_rng_bytes(uint32_t count, uint8_t* buffer)
{
    EFI_RNG_PROTOCOL* rng;
    if (auto status = locate_protocol(rng); failed(status))
        return status;
    return rng->GetRNG(rng, nullptr, count, buffer);
}
