// Bits of the processor's status and control registers, for C++ and assembly.
#pragma once

// CPSR and SPSR
#define PSR_MODE_MASK 0x1F
#define PSR_MODE_PRIVILEGE_BITS 0x03 // both clear in User mode only
#define PSR_MODE_SUPERVISOR 0x13
#define PSR_MODE_HYP 0x1A
#define PSR_F (1 << 6) // FIQ masked
#define PSR_I (1 << 7) // IRQ masked
#define PSR_A (1 << 8) // asynchronous aborts masked

// SCTLR, and HSCTLR where it has the bit
#define SCTLR_M (1 << 0)       // MMU or protection unit
#define SCTLR_A (1 << 1)       // alignment faults
#define SCTLR_C (1 << 2)       // data or unified cache
#define SCTLR_W (1 << 3)       // write buffer
#define SCTLR_P (1 << 4)       // 32-bit exception handlers on old cores; since then always one
#define SCTLR_D (1 << 5)       // 32-bit data addresses on old cores
#define SCTLR_CP15BEN (1 << 5) // the same bit on CPUID-scheme cores: CP15 barrier operations
#define SCTLR_ITD (1 << 7)     // IT instruction disabled
#define SCTLR_SED (1 << 8)     // SETEND instruction disabled
#define SCTLR_I (1 << 12)      // instruction cache
#define SCTLR_RR (1 << 14)     // round-robin replacement
#define SCTLR_WXN (1 << 19)    // writable memory is execute-never
#define SCTLR_UWXN (1 << 20)   // the same for memory that User mode may write
#define SCTLR_U (1 << 22)      // unaligned data access
#define SCTLR_TRE (1 << 28)    // TEX remap
#define SCTLR_TE (1 << 30)     // exceptions are taken in Thumb state

// Identification registers
#define MIDR_ARCHITECTURE_MASK 0x000F0000 // all ones in the CPUID scheme
#define ID_MMFR0_VMSA_MASK 0x0000000F
#define ID_MMFR1_UNIFIED_CACHE_MASK 0x000F0000 // whole-cache operations, which ARMv7 has dropped
#define ID_PFR1_GIC_MASK 0xF0000000

// CTR up to ARMv6
#define CTR_DATA_LINE_SHIFT 12
#define CTR_DATA_LINE_MASK 3
#define CTR_DATA_SIZE_AND_A_HALF (1 << 14)
#define CTR_DATA_SIZE_SHIFT 18
#define CTR_DATA_SIZE_MASK 7
// CTR from ARMv7 on
#define CTR_SMALLEST_LINE_SHIFT 16
#define CTR_SMALLEST_LINE_MASK 15

#define TTBCR_N_MASK 7
#define TTBCR_PD0 (1 << 4)
#define TTBCR_EAE 0x80000000

#define DACR_ALL_MANAGER 0xFFFFFFFF
#define DACR_DOMAIN_0_CLIENT 0xFFFFFFFD // the others are managers

#define HDCR_HPMN_MASK 0x1F
#define ICC_HSRE_SRE (1 << 0)
#define ICC_HSRE_ENABLE (1 << 3)
