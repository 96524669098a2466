#pragma once
// A property the fuzzed code must keep: when it does not, the input is a
// finding, so the run ends as a crash that libFuzzer saves.
#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                          \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            __VA_OPT__(std::fprintf(stderr, "%s\n", qPrintable(QString(__VA_ARGS__)));)     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)
