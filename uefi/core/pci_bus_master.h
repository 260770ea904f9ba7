#pragma once

// Stops DMA from behind every PCI bridge, so that no device can write to memory between the
// firmware's going and the kernel's setting up its IOMMU. No failure stops the boot.
extern "C" void stop_bridge_bus_mastering();
