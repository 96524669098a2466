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
