#pragma once

#include <QtTest>

// Which platform code the build holds. Platform code comes in pairs of files, one for the
// systems that have the thing and a portable fall-back for the rest; a build of the portable
// fall-backs (TRELMO_PORTABLE_FALLBACKS) compiles the fall-backs on Linux in place of the
// Linux, POSIX and X11 files. A test of what only those files do skips without them, saying
// what is missing:
//     SKIP_WITHOUT_LINUX_CODE("serial flags for low latency");
// The shell tests ask has_platform_code (support/shelltest.sh).
namespace PlatformCode {
inline constexpr bool linuxCode = TRELMO_LINUX_CODE;
inline constexpr bool posixCode = TRELMO_POSIX_CODE;
} // namespace PlatformCode

#define SKIP_WITHOUT_PLATFORM_CODE(has, system, what)                                              \
    do {                                                                                           \
        if constexpr (!(has))                                                                      \
            QSKIP("This build has no " system " code for " what ".");                              \
    } while (false)
#define SKIP_WITHOUT_LINUX_CODE(what)                                                              \
    SKIP_WITHOUT_PLATFORM_CODE(PlatformCode::linuxCode, "Linux", what)
#define SKIP_WITHOUT_POSIX_CODE(what)                                                              \
    SKIP_WITHOUT_PLATFORM_CODE(PlatformCode::posixCode, "POSIX", what)
