/*
 * Runs the image's ARM code in Unicorn, on a flat 4 GiB of memory that the tests reach directly. A
 * hook calls step() before each instruction; it runs the action registered for that address, then
 * offers the instruction to emulate(), which carries out coprocessor accesses and barriers itself
 * and notes them in a trace. Control registers are therefore plain entries in a map. An image must
 * be loaded before call() or run_to_kernel(), which look up symbols to register the actions that
 * stop the run. An end by other means is an error.
 */
#include "tests/boot/machines/simulated_core.h"

#include <sys/mman.h>

#include <algorithm>
#include <stdexcept>

#include "lib/byte_order.h"

// Unicorn does not free all that it allocates.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libunicorn";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

namespace {

constexpr uint64_t ADDRESS_SPACE = uint64_t{1} << 32;
// Counted across the runs of a core, as run() does not start the count again.
constexpr uint64_t INSTRUCTION_LIMIT = 50'000'000;
// No code is needed at the return address, because the action there stops the core before anything
// is executed.
constexpr uint32_t CALL_STACK = 0x7F010000, CALL_RETURN = 0x7F020000;
constexpr uint32_t DSB = 0xF57FF04F, ISB = 0xF57FF06F, HVC_0 = 0xE1400070;
constexpr uint32_t BRANCH_TO_ITSELF = 0xEAFFFFFE;
constexpr uint32_t SUPERVISOR_CALL_EXCEPTION = 2;

// By opc1, CRn, CRm and opc2, one hexadecimal digit each. Written from the architecture manuals,
// not from the start-up's own header.
const std::map<uint32_t, std::string> REGISTERS = {
    {0x0000, "MIDR"},        {0x0001, "CTR"},      {0x0005, "MPIDR"},    {0x0011, "ID_PFR1"},
    {0x0014, "ID_MMFR0"},    {0x0015, "ID_MMFR1"}, {0x0100, "SCTLR"},    {0x0200, "c2"},
    {0x0201, "c2.1"},        {0x0202, "TTBCR"},    {0x0300, "c3"},       {0x0500, "c5"},
    {0x0501, "c5.1"},        {0x0670, "region"},   {0x0671, "region.1"}, {0x07E1, "clean-address"},
    {0x07E2, "clean-index"}, {0x4000, "VPIDR"},    {0x4005, "VMPIDR"},   {0x4100, "HSCTLR"},
    {0x4110, "HCR"},         {0x4111, "HDCR"},     {0x4112, "HCPTR"},    {0x4113, "HSTR"},
    {0x4C00, "HVBAR"},       {0x4C95, "ICC_HSRE"}, {0x4CB0, "ICH_HCR"},
};
// These act rather than hold a value, so an access is noted by name and leaves the control map
// alone.
const std::map<uint32_t, std::string> OPERATIONS = {
    {0x0700, "invalidate-U"},  {0x0750, "invalidate-I"},   {0x0754, "cp15-isb"},
    {0x0756, "invalidate-BP"}, {0x0760, "invalidate-D"},   {0x0770, "invalidate-ID"},
    {0x07A4, "drain"},         {0x07E0, "clean-D"},        {0x07E3, "test-clean"},
    {0x07F0, "clean-U"},       {0x0870, "invalidate-TLB"},
};

// Unicorn numbers r0 to r12 in sequence, but SP, LR and PC have numbers of their own.
int register_id(int reg)
{
    return reg == SP   ? UC_ARM_REG_SP
           : reg == LR ? UC_ARM_REG_LR
           : reg == PC ? UC_ARM_REG_PC
                       : UC_ARM_REG_R0 + reg;
}

void check(uc_err error)
{
    if (error != UC_ERR_OK)
        throw std::runtime_error(uc_strerror(error));
}

simulated_core& core_of(void* context)
{
    return *static_cast<simulated_core*>(context);
}

} // namespace

simulated_core::simulated_core(uint32_t main_id, int model) : control{{"MIDR", main_id}}
{
    // Pages take up host memory only once touched, which makes it possible to map the whole
    // address space. Untouched ones read as zero.
    ram = static_cast<uint8_t*>(mmap(nullptr, ADDRESS_SPACE, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine));
    // Unicorn accepts a model only before the engine is first used, so this comes ahead of the
    // mapping and the hooks.
    check(uc_ctl_set_cpu_model(engine, model));
    for (uint64_t half : {uint64_t{0}, ADDRESS_SPACE / 2})
        check(uc_mem_map_ptr(engine, half, ADDRESS_SPACE / 2, UC_PROT_ALL, ram + half));

    uc_cb_hookcode_t on_code = [](uc_engine*, uint64_t address, uint32_t, void* self) {
        core_of(self).step(address);
    };
    uc_cb_hookintr_t on_exception = [](uc_engine*, uint32_t number, void* self) {
        simulated_core& core = core_of(self);
        // The PC is already past the instruction, hence the 4. The low 24 bits are the call's
        // number: 0xEF123456 gives 0x123456. Without a handler, a supervisor call is a fault like
        // any other exception.
        if (number == SUPERVISOR_CALL_EXCEPTION && core.on_supervisor_call)
            return core.on_supervisor_call(core.word(core.get(PC) - 4) & 0xFFFFFF);
        core.fault = "exception " + std::to_string(number);
        core.stop();
    };
    uc_hook hook;
    // A range that begins at 1 and ends at 0 means every address to Unicorn.
    check(uc_hook_add(engine, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), this, 1, 0));
    check(uc_hook_add(engine, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_exception), this, 1,
                      0));
    // Supervisor mode (0x13), with asynchronous aborts, IRQ and FIQ masked (0x1C0).
    set_cpsr(0x1D3);
}

simulated_core::~simulated_core()
{
    uc_close(engine);
    munmap(ram, ADDRESS_SPACE);
}

void simulated_core::watch_accesses()
{
    uc_cb_hookmem_t on_memory = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                   int64_t, void* self) {
        // Looked up on each access, so a test may replace or clear the handler between runs.
        if (core_of(self).on_access)
            core_of(self).on_access(address, size, type == UC_MEM_WRITE);
    };
    check(uc_hook_add(engine, &access_hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                      reinterpret_cast<void*>(on_memory), this, 1, 0));
}

void simulated_core::write(uint32_t address, const bytes& content)
{
    std::ranges::copy(content, memory(address));
}

bytes simulated_core::read(uint32_t address, uint32_t size) const
{
    return bytes_at(memory(address), size);
}

uint32_t simulated_core::word(uint32_t address) const
{
    return load_le32(memory(address));
}

uint32_t simulated_core::get(int reg) const
{
    uint32_t value;
    uc_reg_read(engine, register_id(reg), &value);
    return value;
}

void simulated_core::set(int reg, uint32_t value)
{
    uc_reg_write(engine, register_id(reg), &value);
}

uint32_t simulated_core::cpsr() const
{
    uint32_t value;
    uc_reg_read(engine, UC_ARM_REG_CPSR, &value);
    return value;
}

void simulated_core::set_cpsr(uint32_t value)
{
    uc_reg_write(engine, UC_ARM_REG_CPSR, &value);
}

// What follows the file is dirty, as RAM is.
void simulated_core::load(const boot_image& image, uint32_t address)
{
    // Just the pointer is kept, so the image must outlive its use by this core.
    loaded = &image;
    base = address;
    // Fills everything up to the end of the decompression arena first; the file then covers the
    // beginning. Code that counts on zeroed memory shows up this way.
    std::fill_n(memory(address), image["decompression_arena_end"], 0xD7);
    write(address, image.content);
}

void simulated_core::step(uint32_t address)
{
    if (auto action = on_reaching.find(address); action != on_reaching.end())
        action->second();
    if (++instructions > INSTRUCTION_LIMIT) {
        fault = "ran away";
        stop();
    }
    // After a stop the instruction must have no effect, or the trace would show something that was
    // not reached. An emulated instruction is skipped by moving the PC past it.
    if (!stopped && address % 4 == 0 && emulate(word(address)))
        set(PC, address + 4);
}

// Returns true if the instruction has been dealt with, and false to leave it to Unicorn.
bool simulated_core::emulate(uint32_t instruction)
{
    // Matches unconditional MCR and MRC on coprocessor 15. Bit 20, which tells a read from a
    // write, is left out of the mask so that both match.
    if ((instruction & 0xFF000F10) == 0xEE000F10) {
        access_coprocessor(instruction);
    } else if (instruction == DSB || instruction == ISB) {
        trace.push_back(instruction == DSB ? "dsb" : "isb");
    } else if (pretend_hyp_mode && (instruction & 0xFFFF0FFF) == 0xE10F0000) { // MRS of the CPSR
        set(instruction >> 12 & 15, (cpsr() & ~0x1F) | 0x1A);
    } else {
        // An HVC made in Hyp mode itself enters the vector table at offset 8. The result is still
        // false, since step() would otherwise overwrite the new PC.
        if (pretend_hyp_mode && instruction == HVC_0)
            set(PC, control["HVBAR"] + 8);
        return false;
    }
    return true;
}

void simulated_core::access_coprocessor(uint32_t instruction)
{
    // Packs opc1, CRn, CRm and opc2 into one digit each, to match the tables. An access with opc1
    // 4, c12, c0 and opc2 0 gives 0x4C00, which is HVBAR.
    uint32_t key = (instruction >> 21 & 7) << 12 | (instruction >> 16 & 15) << 8 |
                   (instruction & 15) << 4 | (instruction >> 5 & 7);
    bool is_read = instruction >> 20 & 1;
    int reg = instruction >> 12 & 15;

    if (auto operation = OPERATIONS.find(key); operation != OPERATIONS.end()) {
        trace.push_back(operation->second);
        // A read into the PC sets the flags instead of a register. Z says that the cache is clean:
        // with dirty_lines at 3, two reads leave it clear and the third sets it, which ends a loop
        // that tests and cleans.
        if (is_read && reg == PC)
            set_cpsr((cpsr() & 0x0FFFFFFF) | (--dirty_lines <= 0 ? 1 << 30 : 0));
        return;
    }
    std::string name = REGISTERS.contains(key) ? REGISTERS.at(key) : "unknown " + hex(key);
    if (is_read) {
        set(reg, control[name]);
        // Reads of other known registers are left out of the trace.
        if (name == "SCTLR" || !REGISTERS.contains(key))
            trace.push_back("read " + name);
    } else {
        // Bits listed as stuck stay zero in the register, as on a core that lacks the feature,
        // while the trace shows the value as it was written.
        control[name] = get(reg) & ~stuck_at_zero[name];
        trace.push_back(name + "=" + hex(get(reg)));
    }
}

void simulated_core::run(uint32_t start)
{
    // The hook is added at most once, and only from the first run that has a handler.
    if (on_access && access_hook == 0)
        watch_accesses();
    stopped = false;
    // The end address 1 is not one that ARM code can reach, so a normal end comes from stop().
    uc_err error = uc_emu_start(engine, start, 1, 0, 0);
    if (error != UC_ERR_OK || !stopped || !fault.empty())
        throw std::runtime_error("at " + hex(get(PC)) + ": " + uc_strerror(error) + " " + fault);
}

void simulated_core::stop()
{
    stopped = true;
    uc_emu_stop(engine);
}

uint32_t simulated_core::call(const std::string& routine, const std::vector<uint32_t>& arguments)
{
    // By the ARM calling convention the first four arguments go into r0 to r3 and the others onto
    // the stack: the fifth at SP, the sixth at SP + 4.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i < 4)
            set(i, arguments[i]);
        else
            write(CALL_STACK + 4 * (i - 4), little_endian(arguments[i]));
    }
    set(SP, CALL_STACK);
    set(LR, CALL_RETURN);
    // A routine that halts also ends the call normally; the caller can tell by the PC.
    on_reaching[CALL_RETURN] = on_reaching[address_of("system_halted")] = [this] { stop(); };
    run(address_of(routine));
    return get(0);
}

std::string simulated_core::run_to_kernel(uint32_t start, uint32_t payload_address)
{
    std::string message;
    // Runs on entry to the routine, while r0 still holds the character.
    on_reaching[address_of("decompressor_put_char")] = [this] { text_written += char(get(0)); };
    on_reaching[address_of("system_halted")] = [&] {
        if (word(address_of("system_halted")) != BRANCH_TO_ITSELF)
            return; // the image has moved, and other code is here now
        // The halting code leaves the address of its message in r0.
        message = reinterpret_cast<char*>(memory(get(0)));
        stop();
    };
    // Until the kernel is unpacked, the start-up's own code may be at that address.
    on_reaching[payload_address] = [this] {
        // The ARM boot protocol enters a kernel with r0 zero, so another value is taken to mean
        // that the start-up is still running here.
        if (get(0) == 0)
            stop();
    };
    run(start);
    // Empty if the kernel was reached, otherwise the message with which the start-up halted.
    return message;
}
