#pragma once
// Passwords typed or decoded are wiped where they lie once they have served:
// the program keeps no copy of one in memory longer than it needs it.
#include <QByteArray>
#include <QString>
#include <array>

namespace settings {

// Overwrites the characters where they are stored (a copy shared with
// another string, a text box's included) and empties the string.
void WipeText(QString& text);
void WipeBytes(QByteArray& bytes);

// Clears what handling a secret leaves outside the buffers it was kept in:
// the processor's vector registers, which copying and hashing pass it
// through (a thread started later inherits them, and a signal or a library
// function's first call writes them out to memory), and the stack below the
// caller, where the deeper calls of the handling left their locals. Called
// once a secret has been compared or wiped.
void WipeWorkingState();

// A keyed digest of a text: what is compared when a text has to be
// recognised again later, so that the text itself need not be kept.
class TextDigest {
public:
    using Value = std::array<unsigned char, 32>;
    TextDigest();  // with a key of its own, made at random
    ~TextDigest();
    TextDigest(const TextDigest&) = delete;
    TextDigest& operator=(const TextDigest&) = delete;
    Value of(const QString& text) const;
    static bool same(const Value& a, const Value& b);

private:
    unsigned char key_[32];
};

}  // namespace settings
