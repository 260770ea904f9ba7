#pragma once

#include <cstdint>

extern "C" {
uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr(); // undefined outside HYP mode
uint32_t read_midr();
uint32_t read_id_mmfr0(); // only in the CPUID scheme
}
