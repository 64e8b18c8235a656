# Real-mode MS-DOS build: flat .COM programs from the same sources, compiled
# by the machine's own g++ as 16-bit code (32-bit operands: needs a 386).
#   make -f platform/dos/dos.mk          # build/dos/ZEFPACK.COM, ZEFUNPAC.COM
# DOS names have at most eight characters before the dot: zefunpack is
# ZEFUNPAC.COM there.
# Only scalar code from format/ goes in; no fast kernels are built here.
# g++ whatever CXX says: the flags below are g++'s.
DOS_CXX ?= g++
OUT ?= build/dos
OBJ := $(OUT)/obj

DOS_FLAGS := -m16 -march=i386 -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti \
  -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector \
  -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections \
  -mpreferred-stack-boundary=2 --param=min-pagesize=0 \
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror
LINK_FLAGS := -m16 -nostdlib -static -no-pie -Wl,--nmagic -Wl,--gc-sections \
  -Wl,--build-id=none -Wl,--no-warn-rwx-segments \
  -Wl,-T,platform/dos/com.ld
# The host's C++ library headers need the host's C library: use the
# compiler's own C headers and the small stand-ins in platform/dos/include.
INCLUDES := -nostdinc -isystem $(shell $(DOS_CXX) -print-file-name=include) \
  -isystem platform/dos/include -Iplatform -Iplatform/dos -Iformat -IUNIX_UTL

# The format's scalar code only, listed by name: fast kernels built for other
# processors never enter the DOS programs, and the dispatcher offers the
# scalar set alone when it is not built for x86-64.
FORMAT_SRC := format/header_scan.cpp format/lines_scalar.cpp format/lines_dispatch.cpp
RUNTIME := platform/dos/crt0.S platform/dos/start_dos.cpp platform/dos/sys_dos.cpp \
  platform/dos/find_dos.cpp platform/dos/mem.cpp platform/stream.cpp $(FORMAT_SRC)
ZEFPACK_SRC := UNIX_UTL/zefpack/zefpack.cpp
ZEFUNPACK_SRC := UNIX_UTL/zefunpack/zefunpack.cpp UNIX_UTL/zefunpack/unpack.cpp \
  UNIX_UTL/zefunpack/decode.cpp
RUN_SRC := tests/dos/run.cpp

objs = $(patsubst %,$(OBJ)/%.o,$(1))
PROGRAMS := $(OUT)/ZEFPACK.COM $(OUT)/ZEFUNPAC.COM

.PHONY: all programs test-helper
all: programs test-helper
programs: $(PROGRAMS)
test-helper: $(OUT)/test/RUN.COM

$(OBJ)/%.cpp.o: %.cpp
	@mkdir -p $(dir $@)
	@echo "  CXX16 $<"
	@$(DOS_CXX) $(DOS_FLAGS) $(INCLUDES) -MMD -MP -c $< -o $@

$(OBJ)/%.S.o: %.S
	@mkdir -p $(dir $@)
	@echo "  AS16  $<"
	@$(DOS_CXX) -m16 -c $< -o $@

# A program may take at most 12 KiB on disk.
define link
	@mkdir -p $(dir $@)
	@$(DOS_CXX) $(LINK_FLAGS) $(filter %.o,$^) -o $(OBJ)/$(notdir $@).elf
	@objcopy -O binary $(OBJ)/$(notdir $@).elf $@
	@size=$$(wc -c < $@); echo "$@: $$size bytes"; \
	  if [ $$size -gt 12288 ]; then echo "$@ exceeds 12 KiB" >&2; rm -f $@; exit 1; fi
endef

$(OUT)/ZEFPACK.COM: $(call objs,$(RUNTIME) $(ZEFPACK_SRC)) platform/dos/com.ld
	$(link)
$(OUT)/ZEFUNPAC.COM: $(call objs,$(RUNTIME) $(ZEFUNPACK_SRC)) platform/dos/com.ld
	$(link)
$(OUT)/test/RUN.COM: $(call objs,$(RUNTIME) $(RUN_SRC)) platform/dos/com.ld
	$(link)

-include $(shell find $(OBJ) -name '*.d' 2>/dev/null)
