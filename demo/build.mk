# The demo kernel. It borrows the stub's formatter, compiled again because it has to run on ARMv4.

DEMO_KERNEL := $(BUILD)/demo/kernel.bin
DEMO_SOURCES := $(call sources_in,demo) uefi/core/formatter.cpp uefi/core/digits.cpp
DEMO_OBJECTS := $(call objects,$(BUILD)/demo,$(DEMO_SOURCES)) \
    $(filter $(IMAGE_PARTS)/lib/% $(IMAGE_PARTS)/libfdt/%,$(UNPACKER_OBJECTS))

$(eval $(call object_rules,$(BUILD)/demo,ARM,image/build.mk))

$(BUILD)/demo/kernel.elf: demo/kernel.ld $(DEMO_OBJECTS)
	$(Q)$(ARM_LD) --gc-sections -T $^ -o $@

$(DEMO_KERNEL): $(BUILD)/demo/kernel.elf demo/seal
	$(Q)$(ARM_OBJCOPY) -O binary $< $@.unsealed
	$(Q)demo/seal $@.unsealed >$@

.PHONY: demo-kernel
demo-kernel: $(DEMO_KERNEL)
