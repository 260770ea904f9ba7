#pragma once

// If the boot parameters are a devicetree, prints its "/chosen", and the UEFI configuration tables
// if it leads to any.
void report_boot_data(const void* boot_parameters);
