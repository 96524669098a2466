#pragma once
// A property the fuzzed code must keep: when it does not, the input is a
// finding, so the run ends as a crash that libFuzzer saves. An optional
// second argument is printed with it (anything with a text form: a QString
// through qPrintable, a std::string through c_str).
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            __VA_OPT__(std::fprintf(stderr, "%s\n", (__VA_ARGS__));)                              \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
