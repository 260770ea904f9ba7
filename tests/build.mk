# The tests. They are run from the top of the repository.

.PHONY: test test-host test-boot test-fuzz bench fuzz

SANITIZERS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SUPPORT_SOURCES := $(wildcard tests/support/*.cpp)

# The product's sources that a 64-bit host can run. The C library stands in for our own.
PORTABLE_SOURCES := $(wildcard uefi/core/*.cpp uefi/features/*.cpp) startup/ram_base.cpp \
    lib/character_class.cpp lib/number.cpp
FAKE_SOURCES := $(wildcard tests/host/fake/*.cpp)

# ---- On the host

HOST := $(BUILD)/host
HOST_CC := gcc
HOST_CXX := g++ -std=gnu++20
HOST_FLAGS := -g1 -Og $(SANITIZERS)
$(eval $(call object_rules,$(HOST),HOST,tests/build.mk))

GTEST := -lgmock -lgtest_main -lgtest

$(HOST)/host-tests: $(call libfdt_objects,$(HOST)) $(call xz_objects,$(HOST)) \
    $(call objects,$(HOST),$(wildcard tests/host/*.cpp decompress/*.cpp) $(FAKE_SOURCES) \
        $(SUPPORT_SOURCES) $(PORTABLE_SOURCES) image/global_offset_table.cpp)
	$(Q)$(HOST_CXX) $(HOST_FLAGS) $^ $(GTEST) -o $@

test-host: $(HOST)/host-tests
	$(Q)$< --gtest_brief=1

# ---- The real image, in emulators

GUEST := $(BUILD)/guest
GUEST_PROGRAMS := $(patsubst tests/guest/%.S,$(GUEST)/%.bin,$(wildcard tests/guest/*.S))

$(GUEST_PROGRAMS): $(GUEST)/%.bin: $(IMAGE_PARTS)/tests/guest/%.S.o
	@mkdir -p $(@D)
	$(Q)$(ARM_OBJCOPY) -O binary $< $@

# A UEFI application that turns Secure Boot on: the image with another entry point and no kernel.
$(IMAGE_PARTS)/tests/guest/enrol_keys.cpp.o: private ARM_ARCHITECTURE := -march=armv5t -marm
$(GUEST)/enrol_keys.efi: $(IMAGE_PARTS)/tests/guest/enrol_keys.cpp.o \
    $(filter-out %/entry.cpp.o,$(STUB_OBJECTS)) $(IMAGE_PARTS)/unpacker.o $(IMAGE_PARTS)/image.ld
	@mkdir -p $@.parts
	$(Q)cp $(IMAGE_PARTS)/unpacker.o $(IMAGE_PARTS)/image.ld $@.parts
	$(Q)$(ARM_LD) --relocatable $(filter %.cpp.o %.S.o,$^) -o $@.parts/stub.o
	$(Q)tools/link-image $@.parts tests/guest/guest.h 0 $@

BOOT_INPUTS := image-parts $(DEMO_KERNEL) $(GUEST_PROGRAMS)
EMULATOR_OBJECTS := $(call libfdt_objects,$(HOST)) \
    $(call objects,$(HOST),$(wildcard tests/boot/machines/*.cpp) $(SUPPORT_SOURCES))
$(HOST)/tests/boot/machines/simulated_core.cpp.o: private HOST_FLAGS += -O2

$(HOST)/boot-tests: $(EMULATOR_OBJECTS) $(call objects,$(HOST),$(wildcard tests/boot/*.cpp))
	$(Q)$(HOST_CXX) $(HOST_FLAGS) $^ $(GTEST) -lunicorn -o $@

# In shards, side by side.
BOOT_SHARDS := 0 1 2 3
.PHONY: $(BOOT_SHARDS:%=test-boot-%)
test-boot: $(BOOT_SHARDS:%=test-boot-%)
$(BOOT_SHARDS:%=test-boot-%): test-boot-%: $(HOST)/boot-tests $(BOOT_INPUTS) $(GUEST)/enrol_keys.efi
	$(Q)GTEST_TOTAL_SHARDS=$(words $(BOOT_SHARDS)) GTEST_SHARD_INDEX=$* $< --gtest_brief=1

$(HOST)/bench: $(EMULATOR_OBJECTS) $(call objects,$(HOST),tests/bench/bench.cpp)
	$(Q)$(HOST_CXX) $(HOST_FLAGS) $^ -lunicorn -o $@

bench: $(HOST)/bench $(BOOT_INPUTS)
	$(Q)$<

# ---- Fuzzers

FUZZ := $(BUILD)/fuzz
FUZZ_CC := clang
FUZZ_CXX := clang++ -std=gnu++20
FUZZ_FLAGS := -g -O1 $(SANITIZERS) -fsanitize=fuzzer-no-link
FUZZ_SECONDS := 600
FUZZERS := $(basename $(notdir $(wildcard tests/fuzz/*.cpp)))
$(eval $(call object_rules,$(FUZZ),FUZZ,tests/build.mk))

# libfdt loads words from wherever a damaged header points.
$(FUZZ)/libfdt/%.o: private FUZZ_FLAGS += -fno-sanitize=alignment

# Coverage of the fake would only lead the search astray.
$(FUZZ)/tests/%.o: private FUZZ_FLAGS := -g -O1 $(SANITIZERS)

$(FUZZERS:%=$(FUZZ)/%): $(FUZZ)/%: $(FUZZ)/tests/fuzz/%.cpp.o $(call libfdt_objects,$(FUZZ)) \
    $(call objects,$(FUZZ),$(FAKE_SOURCES) $(SUPPORT_SOURCES) $(PORTABLE_SOURCES))
	$(Q)$(FUZZ_CXX) $(SANITIZERS) -fsanitize=fuzzer $^ -o $@

.PHONY: $(FUZZERS:%=fuzz-%) $(FUZZERS:%=test-fuzz-%)
fuzz: $(FUZZERS:%=fuzz-%)
$(FUZZERS:%=fuzz-%): fuzz-%: $(FUZZ)/%
	$(Q)tests/fuzz/run $< -max_total_time=$(FUZZ_SECONDS)

test-fuzz: $(FUZZERS:%=test-fuzz-%)
$(FUZZERS:%=test-fuzz-%): test-fuzz-%: $(FUZZ)/%
	$(Q)tests/fuzz/run $< -seed=1 -runs=5000

# ---- Everything

.PHONY: test-format
test-format: | packages
	$(Q)clang-format --dry-run --Werror $(FORMATTED_SOURCES)

test: test-format test-host test-boot test-fuzz
	$(list_compile_commands)
	@echo "All tests passed."
