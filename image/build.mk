# Everything of the image but the kernel, ready for tools/make-image to link.

IMAGE_PARTS := $(BUILD)/arm

ARM_CC := arm-none-eabi-gcc
ARM_CXX := arm-none-eabi-g++ -std=gnu++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics -Wshadow
ARM_LD := arm-none-eabi-ld --fatal-warnings --no-warn-rwx-segments
ARM_OBJCOPY := arm-none-eabi-objcopy

ARM_ARCHITECTURE := -march=armv4 -marm
ARM_OPTIMISATION := -Os
ARM_FLAGS = $(ARM_ARCHITECTURE) $(ARM_OPTIMISATION) -g \
    -ffreestanding -fno-short-enums -fno-unwind-tables -ffunction-sections -fdata-sections
# Source paths are relative to the checkout. Only the second of these reaches the assembler.
ARM_FLAGS += $(foreach kind,file debug,-f$(kind)-prefix-map=$(call shell_word,$(CURDIR))=.)
# Every reference is relative to the program counter.
ARM_FLAGS += -fpic -include lib/hidden_visibility.h
# Address 0 is RAM on many boards.
ARM_FLAGS += -fno-delete-null-pointer-checks
# libfdt wants int32_t to be int, which this compiler makes long.
ARM_FLAGS += -U__INT32_TYPE__ -D__INT32_TYPE__=int -U__UINT32_TYPE__ -D__UINT32_TYPE__=unsigned

sources_in = $(sort $(wildcard $(1:%=%/*.cpp) $(1:%=%/*.S)))

# The boot-loader path, which runs on every core.
UNPACKER_OBJECTS := $(call objects,$(IMAGE_PARTS),$(call sources_in,image startup decompress lib)) \
    $(call libfdt_objects,$(IMAGE_PARTS)) $(call xz_objects,$(IMAGE_PARTS))

# Up to its LPAE check the stub may be on an old core, which it has to turn down politely. It is
# ARMv5T there, the first architecture whose calls and returns interwork with Thumb firmware.
# What runs only after the check is on ARMv7 or later, and is Thumb-2, which is a third smaller.
THUMB_SOURCES := \
    $(addprefix uefi/core/,devicetree.cpp exit_boot_services.cpp handover.cpp pci_bus_master.cpp \
        runtime_map.cpp) \
    $(addprefix uefi/features/,files.cpp framebuffer_info.cpp graphics.cpp initrd.cpp key_wait.cpp \
        random_seed.cpp secure_boot.cpp tpm_event_log.cpp)
EARLY_OBJECTS := $(call objects,$(IMAGE_PARTS),\
    $(filter-out $(THUMB_SOURCES),$(call sources_in,uefi/core uefi/features)))
THUMB_OBJECTS := $(call objects,$(IMAGE_PARTS),$(THUMB_SOURCES))
$(filter %.cpp.o,$(EARLY_OBJECTS)): private ARM_ARCHITECTURE := -march=armv5t -marm
$(THUMB_OBJECTS): private ARM_ARCHITECTURE := -march=armv7-a -mthumb -mno-unaligned-access

# Of an inline function the linker keeps the first copy, so the oldest architecture comes first.
STUB_OBJECTS := $(EARLY_OBJECTS) $(THUMB_OBJECTS)

# Nearly all of a boot is spent in these. The flags were chosen with "make bench"; the tuning
# changes which ARMv4 instructions are picked, not the instruction set.
$(IMAGE_PARTS)/xz/xz_dec_lzma2.c.o: private ARM_OPTIMISATION := \
    -O3 -finline-limit=200 -fno-schedule-insns -fno-tree-vectorize -mtune=cortex-a9
$(IMAGE_PARTS)/xz/xz_dec_bcj.c.o: private ARM_OPTIMISATION := -O2
$(IMAGE_PARTS)/decompress/crc32.cpp.o: private ARM_OPTIMISATION := -O2

$(eval $(call object_rules,$(IMAGE_PARTS),ARM,image/build.mk))

$(IMAGE_PARTS)/unpacker.o: $(UNPACKER_OBJECTS)
$(IMAGE_PARTS)/stub.o: $(STUB_OBJECTS)
$(IMAGE_PARTS)/unpacker.o $(IMAGE_PARTS)/stub.o:
	$(Q)$(ARM_LD) --relocatable --unique='.text.*' --unique='.rodata.*' $^ -o $@

$(IMAGE_PARTS)/image.ld: image/image.ld image/layout.h | packages
	@mkdir -p $(@D)
	$(Q)$(ARM_CC) -E -P -undef -x c -iquote . $< -o $@

.PHONY: image-parts
image-parts: $(addprefix $(IMAGE_PARTS)/,unpacker.o stub.o image.ld)
	$(list_compile_commands)
