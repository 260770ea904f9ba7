// Firmware pool memory.
#pragma once

#include <utility>

#include "uefi/firmware/memory.h"

extern "C" {

// The block is written only on success.
[[nodiscard]] EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, void*& block);

// Does nothing for null.
void free_pool(void* block);
}

// Owns a block, and frees it unless it has been passed on.
template <typename T>
class pool_block {
public:
    pool_block() = default;
    explicit pool_block(T* adopted) : block(adopted) {}
    pool_block(const pool_block&) = delete;
    pool_block& operator=(const pool_block&) = delete;
    ~pool_block() { free_pool(block); }

    [[nodiscard]] EFI_STATUS allocate(EFI_MEMORY_TYPE type, uint32_t size = sizeof(T))
    {
        return allocate_pool(type, size, block);
    }

    T* get() const { return static_cast<T*>(block); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    [[nodiscard]] T* pass_to_caller() { return static_cast<T*>(std::exchange(block, nullptr)); }
    void leave_to_kernel() { block = nullptr; }

private:
    void* block = nullptr;
};
