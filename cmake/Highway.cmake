# SPDX-License-Identifier: GPL-3.0-or-later
# Highway, the SIMD library of the voice lanes, built from its source as a
# static, position-independent library that the engine links, so that the
# plug-in needs no libhwy on the machine that loads it. The tree comes from
# scripts/fetch-external.sh (scripts/build-project.sh runs it).
#
# Only the library itself is built: the contrib code the lanes use
# (contrib/math) is header-only and comes with the library's include
# directory, so neither the contrib libraries nor Highway's tests, examples
# or install rules are wanted. Highway's own warning and code flags apply to
# its own sources only; the project's flags (-O2, -ffp-contract=off, no fast
# math) reach them as they reach ours, and the lanes' kernel is compiled in
# our sources, so the library decides which target runs, never a result.

set(ZEMBREL_HIGHWAY_ROOT ${PROJECT_SOURCE_DIR}/external/highway-1.0.3)
if(NOT EXISTS ${ZEMBREL_HIGHWAY_ROOT}/.fetch-complete)
  message(FATAL_ERROR "Zembrel: Highway is not in ${ZEMBREL_HIGHWAY_ROOT} yet. "
    "Run scripts/fetch-external.sh (or scripts/build-project.sh, which runs it) "
    "and configure again.")
endif()

# Cache entries of their own type, so that Highway's cache defaults do not
# replace them.
set(HWY_FORCE_STATIC_LIBS ON CACHE INTERNAL "Highway as a static library")
set(HWY_ENABLE_CONTRIB OFF CACHE INTERNAL "No Highway contrib libraries")
set(HWY_ENABLE_EXAMPLES OFF CACHE INTERNAL "No Highway examples")
set(HWY_ENABLE_INSTALL OFF CACHE INTERNAL "Highway is linked in, not installed")
set(HWY_ENABLE_TESTS OFF CACHE INTERNAL "No Highway tests")
# Highway includes CTest for its tests; without its dashboard targets
# (Experimental, Nightly, ...), which are no use here.
set_property(GLOBAL PROPERTY CTEST_TARGETS_ADDED 1)

# EXCLUDE_FROM_ALL: only the library the engine links gets built. SYSTEM:
# its headers are system headers for our targets, as the packaged ones were.
add_subdirectory(${ZEMBREL_HIGHWAY_ROOT} ${CMAKE_BINARY_DIR}/highway EXCLUDE_FROM_ALL SYSTEM)
add_library(hwy::hwy ALIAS hwy)
