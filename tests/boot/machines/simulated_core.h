// An ARMv4 core under Unicorn whose system-control coprocessor is ours: every access is answered
// from "control" and written down in "trace". Any instruction of a later architecture stops it.
#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <map>

#include "tests/boot/machines/boot_image.h"

constexpr int SP = 13, LR = 14, PC = 15;

class simulated_core {
public:
    explicit simulated_core(uint32_t main_id, int model = UC_CPU_ARM_SA1100);
    simulated_core(const simulated_core&) = delete;
    ~simulated_core();

    // By the names in simulated_core.cpp. A register that is not here reads as 0.
    std::map<std::string, uint32_t> control;
    std::map<std::string, uint32_t> stuck_at_zero;

    // "name=0x..." for a write, "name" for an operation; reads only of SCTLR, as "read SCTLR".
    std::vector<std::string> trace;

    bool pretend_hyp_mode = false; // MRS reports it, and HVC is taken from it
    int dirty_lines = 3;           // for the test-and-clean loop
    std::function<void(uint32_t number)> on_supervisor_call;
    std::function<void(uint32_t address, int size, bool is_write)> on_access;
    std::map<uint32_t, std::function<void()>> on_reaching;
    uint64_t instructions = 0;

    // All 4 GiB are RAM.
    uint8_t* memory(uint32_t address) const { return ram + address; }
    void write(uint32_t address, const bytes& content);
    bytes read(uint32_t address, uint32_t size) const;
    uint32_t word(uint32_t address) const;

    uint32_t get(int reg) const;
    void set(int reg, uint32_t value);
    uint32_t cpsr() const;
    void set_cpsr(uint32_t value);

    void load(const boot_image& image, uint32_t address);
    uint32_t address_of(const std::string& symbol) const { return base + (*loaded)[symbol]; }

    // Until stop() is called. Throws if the processor faults or runs away.
    void run(uint32_t start);
    void stop();

    // Calls a routine of the loaded image by the procedure call standard, and returns r0.
    uint32_t call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

    // Runs until the kernel is entered at that address; returns the message if it halts instead.
    std::string run_to_kernel(uint32_t start, uint32_t payload_address);
    std::string text_written; // by the decompressor, during run_to_kernel

private:
    void step(uint32_t address);
    bool emulate(uint32_t instruction);
    void access_coprocessor(uint32_t instruction);
    void watch_accesses();

    uc_engine* engine;
    uc_hook access_hook = 0;
    uint8_t* ram;
    const boot_image* loaded = nullptr;
    uint32_t base = 0;
    bool stopped = false;
    std::string fault;
};
