#include "settings/Secrets.h"

#include <sodium.h>  // for sodium_memzero, crypto_generichash, randombytes_buf

namespace settings {
namespace {
void ready() {
    static const bool done = sodium_init() >= 0;
    (void)done;
}
}  // namespace

void WipeText(QString& text) {
    // Static texts (literals) are read-only and hold no secret.
    if (!text.isEmpty() && text.data_ptr().isMutable())
        sodium_memzero(const_cast<QChar*>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeBytes(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        sodium_memzero(const_cast<char*>(bytes.constData()), size_t(bytes.size()));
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
