#!/usr/bin/env bash
# Prints how long one password check takes at the cost new hashes are made
# with (3 MiB, 24 passes) and at the largest cost a stored hash may ask for
# (memory times passes of 256 MiB; beyond it the stored password is damaged),
# as medians of a few checks, and the peak memory of each.
# Usage: bench/hash_cost.sh [checks]   (needs g++ and libsodium-dev)
set -euo pipefail
checks="${1:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/cost.cpp" <<'CPP'
#include <sodium.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
int main(int argc, char** argv) {
    if (sodium_init() < 0) return 1;
    const unsigned long long passes = std::strtoull(argv[1], nullptr, 10);
    const size_t kib = std::strtoull(argv[2], nullptr, 10);
    const int checks = std::atoi(argv[3]);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, "password", 8, passes, kib * 1024) != 0) return 1;
    std::vector<double> ms;
    for (int i = 0; i < checks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (crypto_pwhash_str_verify(hash, "password", 8) != 0) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("m=%zu KiB, t=%llu (cost %llu): %.1f ms a check (median of %d), peak memory %.1f MiB\n", kib, passes,
                kib * passes, ms[ms.size() / 2], checks, usage.ru_maxrss / 1024.0);
}
CPP
g++ -O2 -o "$work/cost" "$work/cost.cpp" $(pkg-config --cflags --libs libsodium)
echo "Password check cost on $(nproc) cores:"
"$work/cost" 24 3072 "$checks"      # new hashes
"$work/cost" 64 4096 "$checks"      # the largest accepted, as many passes as allowed
"$work/cost" 4 65536 "$checks"      # the largest accepted, as much memory as allowed
