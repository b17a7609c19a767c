# 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). The
# target's libraries are Debian's own :arm64 packages installed through
# multiarch, in /usr/lib/aarch64-linux-gnu beside the host's; the compiler
# already searches there, so no sysroot is set.
#   cmake -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# scripts/test-arm64.sh installs the packages, builds and runs the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Only the :arm64 libraries may be found: a host library in /usr/lib/x86_64-linux-gnu
# would fail at link time far from its cause.
set(CMAKE_SYSTEM_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Test discovery and ctest run the binaries through user-mode emulation; the
# loader and C library are the multiarch ones under /lib/aarch64-linux-gnu
# (qemu looks them up at their usual paths, so no -L prefix).
find_program(STAMPEDE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(STAMPEDE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STAMPEDE_QEMU_AARCH64})
endif()
