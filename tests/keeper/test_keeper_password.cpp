// The keeper's password check against the program's own. The keeper takes the
// password only when the program cannot; whatever the settings file holds,
// the keeper must take exactly the texts the lock screen would take.
#include <gtest/gtest.h>

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "AppFixture.h"
#include "keeper/StoredPassword.h"
#include "platform/AnsiCodePage.h"
#include "settings/CryptString.h"
#include "settings/Password.h"
#include "settings/Settings.h"

using keeper::PasswordForm;
using testing_support::AppFixture;

namespace {

// The password of the hashed fixtures: not ASCII, so its hash is of UTF-8.
const std::string kPassword = "Grüße €1";
const std::string kLegacyPassword = "Open sesame 42";

// Hashes at libsodium's least memory: well-formed, and quick to check.
std::string HashOf(const std::string& password, unsigned long long passes) {
    if (sodium_init() < 0) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), passes, crypto_pwhash_MEMLIMIT_MIN) != 0) return {};
    return out;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The fixture text with its tokens filled in: {H} the hash of kPassword
// (one pass), {H64}/{H65} with that many passes, {H:from>to} the hash with
// one change, {Hcut} without its last character, {Hbits} with a non-zero
// unused bit at its end, {L} the legacy encoding of kLegacyPassword.
std::string Expand(std::string text) {
    const std::string hash = HashOf(kPassword, 1);
    EXPECT_FALSE(hash.empty());
    for (std::size_t at; (at = text.find("{H:")) != std::string::npos;) {
        const std::size_t arrow = text.find('>', at), close = text.find('}', at);
        std::string damaged = hash;
        Replace(damaged, text.substr(at + 3, arrow - at - 3), text.substr(arrow + 1, close - arrow - 1));
        text.replace(at, close - at + 1, damaged);
    }
    Replace(text, "{H64}", HashOf(kPassword, 64));
    Replace(text, "{H65}", HashOf(kPassword, 65));
    Replace(text, "{Hcut}", hash.substr(0, hash.size() - 1));
    // The last Base64 digit of a 32-byte hash carries two unused bits: set one.
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Replace(text, "{Hbits}", hash.substr(0, hash.size() - 1) + digits[digits.find(hash.back()) | 1]);
    Replace(text, "{H}", hash);
    Replace(text, "{L}", settings::CryptString(QString::fromStdString(kLegacyPassword), true).toStdString());
    return text;
}

// How the fixture's text is written: as the program writes it (Windows-1252),
// marked UTF-8 or UTF-16 as another editor may have saved it, or byte for byte.
enum class Enc { Ansi, Utf8Bom, Utf16LE, Utf16BE, Utf16BEOddByte, Raw };

enum class Kind { File, Directory, Fifo, NoPermission, Missing, DanglingLink, LinkToFile };

struct Fixture {
    std::string name;
    Enc enc;
    std::string text;
    PasswordForm form;                    // what both must read
    std::optional<std::string> password;  // the one text that matches, if any
    Kind kind = Kind::File;
};

QByteArray FileBytes(const Fixture& f) {
    const std::string text = Expand(f.text);
    if (f.enc == Enc::Raw) return QByteArray::fromStdString(text);
    QString s = QString::fromStdString(text);
    s.replace(QChar(0xE000), QChar(0xD800));  // U+E000 stands for a lone surrogate
    switch (f.enc) {
        case Enc::Ansi: return platform::toAnsi(s);
        case Enc::Utf8Bom: return "\xEF\xBB\xBF" + s.toUtf8();
        default: {
            const bool little = f.enc == Enc::Utf16LE;
            QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (QChar c : s) {
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                out.append(little ? lo : hi);
                out.append(little ? hi : lo);
            }
            if (f.enc == Enc::Utf16BEOddByte) out += '\0';
            return out;
        }
    }
}

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const char* Name(PasswordForm f) {
    switch (f) {
        case PasswordForm::None: return "None";
        case PasswordForm::Hash: return "Hash";
        case PasswordForm::Legacy: return "Legacy";
        case PasswordForm::Unreadable: return "Unreadable";
    }
    return "?";
}

const char* Name(settings::StoredPassword::Form f) {
    using F = settings::StoredPassword::Form;
    switch (f) {
        case F::None: return "None";
        case F::Hash: return "Hash";
        case F::Legacy: return "Legacy";
        case F::Unreadable: return "Unreadable";
    }
    return "?";
}

std::vector<Fixture> Fixtures() {
    using F = PasswordForm;
    const std::string key = "[KTVR]\nXcryptpass=";
    const std::string q = "q";  // a legacy character: 'q' (113) decodes to '7'
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    return {
        // Where the value is found, in each encoding a file may have.
        {"Ansi", Enc::Ansi, "[KTVR]\nXchk1=True\nXcryptpass={H}\nXtimes=3\n", F::Hash, kPassword},
        {"Utf8MarkCrlf", Enc::Utf8Bom, "[KTVR]\r\nXchk1=True\r\nXcryptpass={H}\r\n", F::Hash, kPassword},
        {"Utf16LE", Enc::Utf16LE, "[KTVR]\r\nXcryptpass={H}\r\n", F::Hash, kPassword},
        {"Utf16BE", Enc::Utf16BE, "[Other]\nXcryptpass=x\n[KTVR]\nXcryptpass={H}\n", F::Hash, kPassword},
        {"Utf16OddLastByteIsNoUnit", Enc::Utf16BEOddByte, key + "{H}", F::Hash, kPassword},
        {"NamesInOtherCaseAndSpaced", Enc::Ansi, "\t [ kTvR ] ; note\n  XCRYPTPASS \t=  {H} \t\n", F::Hash, kPassword},
        {"KelvinSignAndLongS", Enc::Utf8Bom, "[\u212ATVR]\nXcryptpa\u017F\u017F={H}\n", F::Hash, kPassword},
        {"HeaderWithoutBracket", Enc::Ansi, "[KTVR\nXcryptpass={H}\n", F::Hash, kPassword},
        {"FormFeedAroundHeader", Enc::Ansi, "\v\f[KTVR]\f\nXcryptpass={H}", F::Hash, kPassword},
        {"NoBreakSpaceBeforeHeader", Enc::Ansi, "\u00A0[KTVR]\nXcryptpass={H}\n", F::None, ""},
        {"FirstOfTwoKeys", Enc::Ansi, "[KTVR]\nXcryptpass={H}\nxcryptpass=\n", F::Hash, kPassword},
        {"FirstOfTwoSections", Enc::Ansi, "[KTVR]\nXcryptpass={H}\n[KTVR]\nXcryptpass={L}\n", F::Hash, kPassword},
        {"KeyOnlyInSecondSection", Enc::Ansi, "[KTVR]\nXchk1=True\n[ktvr]\nXcryptpass={H}\n", F::None, ""},
        {"EmptyHeaderEndsSection", Enc::Ansi, "[KTVR]\n[]\nXcryptpass={H}\n", F::None, ""},
        {"CommentedKey", Enc::Ansi, "[KTVR]\n ;Xcryptpass={H}\nXcryptpass\n", F::None, ""},
        {"KeyBeforeSection", Enc::Ansi, "Xcryptpass={H}\n[KTVR]\nXchk1=True\n", F::None, ""},
        {"EmptyValue", Enc::Ansi, key + "\n", F::None, ""},
        {"OnlySpaces", Enc::Utf8Bom, key + " \u3000\u00A0\u0085\t\n", F::None, ""},
        {"EmptyFile", Enc::Raw, "", F::None, ""},
        // A byte-order mark starting the value is dropped as the value is
        // decoded; anywhere else it is a character.
        {"MarkStartsValue", Enc::Utf8Bom, key + "\uFEFF{H}\n", F::Hash, kPassword},
        {"MarkAfterSpace", Enc::Utf8Bom, key + " \uFEFF{H}\n", F::Unreadable, std::nullopt},
        {"MarkInAnsiFile", Enc::Raw, key + "\xEF\xBB\xBF{H}\n", F::Unreadable, std::nullopt},
        // Hashes: only what crypto_pwhash_str writes, within the program's bounds.
        {"MostPasses", Enc::Ansi, key + "{H64}\n", F::Hash, kPassword},
        {"TooManyPasses", Enc::Ansi, key + "{H65}\n", F::Unreadable, std::nullopt},
        {"HashCut", Enc::Ansi, key + "{Hcut}\n", F::Unreadable, std::nullopt},
        {"HashUnusedBitsSet", Enc::Ansi, key + "{Hbits}\n", F::Unreadable, std::nullopt},
        {"HashTooMuchMemory", Enc::Ansi, key + "{H:m=8,>m=262145,}\n", F::Unreadable, std::nullopt},
        {"HashTooLittleMemory", Enc::Ansi, key + "{H:m=8,>m=7,}\n", F::Unreadable, std::nullopt},
        {"HashLeadingZero", Enc::Ansi, key + "{H:t=1,>t=01,}\n", F::Unreadable, std::nullopt},
        {"HashArgon2i", Enc::Ansi, key + "{H:$argon2id$>$argon2i$}\n", F::Unreadable, std::nullopt},
        {"HashTwoLanes", Enc::Ansi, key + "{H:p=1$>p=2$}\n", F::Unreadable, std::nullopt},
        {"HashInvalidUtf8", Enc::Raw, "\xEF\xBB\xBF" + key + "{H}\xC3\n", F::Unreadable, std::nullopt},
        // Legacy values: Windows-1252 codes, decoded, typeable only.
        {"Legacy", Enc::Ansi, key + "{L}\n", F::Legacy, kLegacyPassword},
        {"LegacyUtf16BE", Enc::Utf16BE, key + "{L}\n", F::Legacy, kLegacyPassword},
        {"LegacyCodePageAnsi", Enc::Ansi, key + "Ç€Å\n", F::Legacy, "a>b"},
        {"LegacyCodePageUtf8", Enc::Utf8Bom, key + "Ç€Å\n", F::Legacy, "a>b"},
        {"LegacyCodePageUtf16", Enc::Utf16LE, key + "Ç€Å\n", F::Legacy, "a>b"},
        // UTF-8 bytes read as Windows-1252; the last, 0x85, is an ellipsis, no space.
        {"LegacyUtf8WithoutMark", Enc::Raw, key + "Ç€Å\n", F::Legacy, "A`T@pB`"},
        {"LegacySpacesTrimmed", Enc::Ansi, key + "\u00A0{L}\u00A0\n", F::Legacy, kLegacyPassword},
        {"LegacyUnicodeSpacesTrimmed", Enc::Utf8Bom, key + "\u2003{L}\u0085\n", F::Legacy, kLegacyPassword},
        {"LegacyDecodesToControl", Enc::Ansi, key + "A{L}\n", F::Unreadable, std::nullopt},
        {"LegacyOutsideCodePage", Enc::Utf8Bom, key + "{L}\u0101\n", F::Unreadable, std::nullopt},
        {"LegacyLoneSurrogate", Enc::Utf16LE, key + "{L}\uE000\n", F::Unreadable, std::nullopt},
        // The value is trimmed, then cut to 254 UTF-16 units.
        {"CutKeepsFirst254", Enc::Ansi, key + times(q, 250) + "{L}\n", F::Legacy, "e 42" + times("7", 250)},
        {"CutBeforeNonBmp", Enc::Utf8Bom, key + times(q, 254) + "\U0001F600\n", F::Legacy, times("7", 254)},
        {"CutThroughNonBmp", Enc::Utf8Bom, key + times(q, 253) + "\U0001F600\n", F::Unreadable, std::nullopt},
        {"SpacesAtCutStay", Enc::Ansi, key + times(q, 252) + "  q\n", F::Unreadable, std::nullopt},
        {"SpacesAtEndGo", Enc::Ansi, key + times(q, 252) + "    \n", F::Legacy, times("7", 252)},
        // What is not a readable file.
        {"Directory", Enc::Ansi, "", F::Unreadable, std::nullopt, Kind::Directory},
        {"Fifo", Enc::Ansi, "", F::Unreadable, std::nullopt, Kind::Fifo},
        {"NoPermission", Enc::Ansi, key + "{H}\n", F::Unreadable, std::nullopt, Kind::NoPermission},
        {"DanglingLink", Enc::Ansi, "", F::Unreadable, std::nullopt, Kind::DanglingLink},
        {"Missing", Enc::Ansi, "", F::None, "", Kind::Missing},
        {"LinkToFile", Enc::Ansi, key + "{H}\n", F::Hash, kPassword, Kind::LinkToFile},
    };
}

class KeeperAgrees : public AppFixture, public ::testing::WithParamInterface<Fixture> {
protected:
    void make(const Fixture& f) {
        const QString path = settingsPath();
        const QByteArray native = QFile::encodeName(path);
        auto write = [&f](const QString& to) {
            QFile file(to);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(FileBytes(f));
        };
        switch (f.kind) {
            case Kind::File: write(path); break;
            case Kind::Directory: ASSERT_TRUE(QDir().mkpath(path)); break;
            case Kind::Fifo: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
            case Kind::NoPermission:
                write(path);
                ASSERT_EQ(::chmod(native.constData(), 0), 0);
                break;
            case Kind::Missing: break;
            case Kind::DanglingLink: ASSERT_EQ(::symlink("nowhere.ini", native.constData()), 0); break;
            case Kind::LinkToFile:
                write(folder.filePath(QStringLiteral("elsewhere.ini")));
                ASSERT_EQ(::symlink("elsewhere.ini", native.constData()), 0);
                break;
        }
    }
};

TEST_P(KeeperAgrees, OnTheFormAndEveryTypedText) {
    const Fixture& f = GetParam();
    if (f.kind == Kind::NoPermission && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ASSERT_NO_FATAL_FAILURE(make(f));

    const QByteArray path = QFile::encodeName(settingsPath());
    const keeper::StoredPassword kept = keeper::ReadStoredPassword(path.constData());
    const settings::StoredPassword program = settings::StoredPassword::read();
    EXPECT_STREQ(Name(kept.form), Name(program.form()));
    EXPECT_STREQ(Name(kept.form), Name(f.form));

    std::vector<std::string> typed = {"", "wrong", "äöü€", kPassword, kLegacyPassword};
    if (f.password && !f.password->empty())
        typed.insert(typed.end(), {*f.password, *f.password + " ", *f.password + '\0', f.password->substr(1)});
    for (const std::string& t : typed) {
        const bool keeperTakes = keeper::PasswordMatches(kept, t.data(), t.size());
        EXPECT_EQ(keeperTakes, program.matches(QString::fromStdString(t))) << "typed \"" << t << '"';
        EXPECT_EQ(keeperTakes, f.password && t == *f.password) << "typed \"" << t << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, KeeperAgrees, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return info.param.name; });

// The program reads a settings file of any size. The keeper stops at a
// limit, and a larger file reads as one it cannot read: never as a file
// without a password.
class KeeperFileSize : public AppFixture {};

TEST_F(KeeperFileSize, ReadsUpToItsLimitAndRefusesLarger) {
    for (const std::size_t size : {keeper::kMaxSettingsFileBytes, keeper::kMaxSettingsFileBytes + 1}) {
        QByteArray bytes = QByteArray::fromStdString(Expand("[KTVR]\nXcryptpass={H}\n"));
        bytes += ';';
        bytes += QByteArray(qsizetype(size) - bytes.size() - 1, 'x');
        bytes += '\n';
        ASSERT_EQ(std::size_t(bytes.size()), size);
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        const QByteArray path = QFile::encodeName(settingsPath());
        const keeper::StoredPassword kept = keeper::ReadStoredPassword(path.constData());
        const bool within = size <= keeper::kMaxSettingsFileBytes;
        EXPECT_STREQ(Name(kept.form), within ? "Hash" : "Unreadable") << size;
        EXPECT_EQ(keeper::PasswordMatches(kept, kPassword.data(), kPassword.size()), within) << size;
        EXPECT_FALSE(keeper::PasswordMatches(kept, "", 0)) << size;
        EXPECT_EQ(settings::StoredPassword::read().form(), settings::StoredPassword::Form::Hash) << size;
    }
}

}  // namespace
