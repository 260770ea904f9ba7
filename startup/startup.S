@ The boot-loader path, from the first instruction to the hand-over.
@
@ The kernel may be unpacked over everything below startup_run_in_place, and the section table over
@ everything below choose_cache_timing, so the literals all lie at the end of this file.

#include "startup/startup.inc"

#define MEMORY_BASE_MASK        0xF8000000
#define PLACEMENT_HEADROOM      0x103FF8
#define COPY_BLOCK_SIZE         32

#define SEMIHOSTING_CALL        0x123456
#define SEMIHOSTING_ENTER_SVC   0x17

@ The decompressed size. It follows the stream directly, at any alignment. Changes: r2, r3.
        .macro  load_payload_size reg
        far_address r2, distance_to_size_word, r3
        ldrb    \reg, [r2]
        .irp    byte, 1, 2, 3
        ldrb    r3, [r2, #\byte]
        orr     \reg, \reg, r3, lsl #8 * \byte
        .endr
        .endm

        .section .startup.sequence, "ax"

@ In: image_entry_registers, which are r1 = machine number and r2 = boot-parameter pointer;
@ any mode. Never returns.
routine startup_entry
        @ FIQ mode has an r8-r12 of its own: until the mode switch, state stays in r0-r7.
        mrs     r5, cpsr
        bl      prepare_hyp_mode
        mov     machine_number, r1
        mov     r6, r2

        @ Only a debug agent can get us out of User mode.
        tst     r5, #PSR_MODE_PRIVILEGE_BITS
        bne     1f
        mov     r0, #SEMIHOSTING_ENTER_SVC
        svc     SEMIHOSTING_CALL
1:      enter_supervisor_mode
        msr     spsr_cxsf, r5
        mov     boot_parameter_pointer, r6

routine choose_payload_address
        far_address sp, distance_to_stack_top, r0
        mov     r0, pc
        and     r0, r0, #MEMORY_BASE_MASK
        mov     r1, boot_parameter_pointer
        bl      find_ram_base
        add     payload_address, r0, #PAYLOAD_BASE_OFFSET

@ Turning the caches on writes the section table below the payload. If that could hit the image,
@ it has to wait until the image has moved. No stack from here to startup_run_in_place: the copy
@ may land on it.
routine choose_cache_timing
        adr     r0, choose_cache_timing
        subs    r0, payload_address, r0
        bls     1f
        ldr     r1, deferral_window_size
        cmp     r0, r1
        orrlo   payload_address, payload_address, #CACHES_DEFERRED_FLAG
        blo     startup_resume
1:      bl      caches_enable

@ The placement test. A moved copy begins here, and finds that it can stay.
routine startup_resume
        far_address sp, distance_to_stack_top, r0
        load_payload_size r6
        bic     r1, payload_address, #CACHES_DEFERRED_FLAG
        add     r6, r1, r6                      @ the payload's end

        adds    r0, sp, #ARENA_SIZE + SECTION_TABLE_SIZE
        mvncs   r0, #0                          @ no payload lies above 4 GiB
        cmp     r1, r0
        bhs     startup_run_in_place            @ payload and table lie above all that is ours
        adr     r0, startup_run_in_place
        cmp     r6, r0
        bls     startup_run_in_place            @ the payload ends below all that is still to run

@ In: r6 = the payload's end. Continues at startup_resume of the copy.
routine move_image_above_payload
source          .req r5
distance        .req r6
        add     r0, r6, #RELOCATION_GAP
        bic     r0, r0, #RELOCATION_ALIGNMENT - 1
        adr     source, startup_resume
        bic     source, source, #COPY_BLOCK_SIZE - 1
        sub     distance, r0, source

        @ The next hypercall comes after the kernel has been unpacked over this copy's HYP stub.
        test_hyp_mode spsr, r0
        bne     1f
        near_address r0, hyp_vector_table
        add     r0, r0, distance
        bl      hyp_call_load_vectors

        @ From the top down, since the two copies may overlap. It takes every free register:
        @ lr reads, r6 writes, and at the end they are the distance apart again.
1:      far_address lr, distance_to_file_end, r0
        add     lr, lr, #COPY_BLOCK_SIZE - 1
        bic     lr, lr, #COPY_BLOCK_SIZE - 1
        add     r6, lr, distance
2:      ldmdb   lr!, {r0-r3, r9-r12}
        stmdb   r6!, {r0-r3, r9-r12}
        cmp     lr, source
        bne     2b

        mov     r0, r6
        sub     distance, r6, source
        add     r1, sp, distance
        bl      caches_clean_range

        adr     r0, startup_resume
        add     pc, r0, distance
        .unreq  source
        .unreq  distance

@ Where the UEFI path joins. In: the register plan of startup.inc. Never returns.
routine startup_run_in_place
load_delta      .req r0
        adr     r1, link_address_table
        ldmia   r1, {r0, r2, r3, r9, r10}
        subs    load_delta, r1, r0
        beq     2f
        add     r2, r2, load_delta              @ the BSS
        add     r3, r3, load_delta
        add     r9, r9, load_delta              @ global_offset_table
        add     r10, r10, load_delta
1:      ldr     r1, [r9]
        add     r1, r1, load_delta
        str     r1, [r9], #4
        cmp     r9, r10
        blo     1b
        .unreq  load_delta

        @ The last step may reach into the bottom of the stack, which holds nothing yet.
2:      mov     r0, #0
3:      .rept   4
        str     r0, [r2], #4
        .endr
        cmp     r2, r3
        blo     3b

        tst     payload_address, #CACHES_DEFERRED_FLAG
        bic     payload_address, payload_address, #CACHES_DEFERRED_FLAG
        blne    caches_enable

        mov     r0, payload_address
        mov     r1, sp
        add     r2, sp, #ARENA_SIZE
        mov     r3, machine_number
        bl      unpack_payload

        load_payload_size r1
        mov     r0, payload_address
        add     r1, payload_address, r1
        bl      caches_clean_range
        bl      caches_disable

@ Enters the kernel, by way of a hypervisor call if the image was entered in HYP mode.
@ The data cache is off and only the kernel was written back, so no memory is read from here on.
routine payload_handover
        test_hyp_mode spsr, r0
        bne     payload_entry_jump
        near_address r0, handover_hyp_vector_table
        bl      hyp_call_load_vectors           @ if still in HYP mode, this enters the kernel
        armv7   hvc 0
        b       .

@ Link addresses. The first word, against the table's run-time address, gives the load delta.
        .global link_address_table
link_address_table:
        .word   link_address_table
        .word   bss_start
        .word   bss_end
        .word   global_offset_table
        .word   global_offset_table_end
        .size   link_address_table, . - link_address_table

distance_to_stack_top:
        .word   STARTUP_STACK_TOP - .
distance_to_file_end:
        .word   image_file_end - .
distance_to_size_word:
        .word   payload_size_word - .
deferral_window_size:
        .word   bss_end + PLACEMENT_HEADROOM - choose_cache_timing
