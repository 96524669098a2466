#include "services/settings/Secrets.h"

#include <sodium.h>  // for crypto_generichash, randombytes_buf

#include "core/Wipe.h"

namespace settings {
namespace {
void ready() {
    static const bool done = sodium_init() >= 0;
    (void)done;
}

// Deeper than any call that handles a secret (the password hash, Qt's text
// handling) goes below its caller.
constexpr size_t kStackToWipe = 64 * 1024;

__attribute__((noinline)) void WipeStackBelowCaller() {
    unsigned char area[kStackToWipe];
    core::Wipe(area, sizeof area);
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

__attribute__((noinline)) void ClearVectorRegisters() {
#if defined(__x86_64__)
    // With AVX, legacy SSE instructions leave the upper halves as they were:
    // VZEROALL clears registers 0 to 15 whole (AVX-512's too).
    if (__builtin_cpu_supports("avx")) {
        __asm__ __volatile__("vzeroall" ::
                                 : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                                   "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    } else {
        __asm__ __volatile__(
            "xorps %%xmm0, %%xmm0\n\txorps %%xmm1, %%xmm1\n\txorps %%xmm2, %%xmm2\n\txorps %%xmm3, %%xmm3\n\t"
            "xorps %%xmm4, %%xmm4\n\txorps %%xmm5, %%xmm5\n\txorps %%xmm6, %%xmm6\n\txorps %%xmm7, %%xmm7\n\t"
            "xorps %%xmm8, %%xmm8\n\txorps %%xmm9, %%xmm9\n\txorps %%xmm10, %%xmm10\n\txorps %%xmm11, %%xmm11\n\t"
            "xorps %%xmm12, %%xmm12\n\txorps %%xmm13, %%xmm13\n\txorps %%xmm14, %%xmm14\n\txorps %%xmm15, %%xmm15" ::
                : "memory", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                  "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    }
    // AVX-512's sixteen further registers, which the compiler never uses
    // here (so nothing of this function's own is held in them).
    if (__builtin_cpu_supports("avx512f")) {
        __asm__ __volatile__(
            "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
            "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
            "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
            "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
            "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
            "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
            "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
            "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
                : "memory");
    }
#endif
}

}  // namespace

void WipeWorkingState() {
    WipeStackBelowCaller();
    // Last: the wipe above goes through them too.
    ClearVectorRegisters();
}

void WipeText(QString& text) {
    // Static texts (literals) are read-only and hold no secret.
    if (!text.isEmpty() && text.data_ptr().isMutable())
        core::Wipe(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeBytes(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        core::Wipe(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
    bytes.clear();
}

TextDigest::TextDigest() {
    ready();
    // The key never reaches swap (where the system allows locking it).
    sodium_mlock(key_, sizeof key_);
    randombytes_buf(key_, sizeof key_);
}

TextDigest::~TextDigest() { sodium_munlock(key_, sizeof key_); }  // wipes it too

TextDigest::Value TextDigest::of(const QString& text) const {
    QByteArray utf8 = text.toUtf8();
    Value out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                       size_t(utf8.size()), key_, sizeof key_);
    WipeBytes(utf8);
    return out;
}

bool TextDigest::same(const Value& a, const Value& b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace settings
