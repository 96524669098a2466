// What the settings file says the lock password is, and which typed texts
// match it. The lock screen, the password window, the program's entry and the
// lock keeper all read it through this one reader, so this table is what all
// of them take: a file either gives one clear password, or it is damaged and
// nothing opens it (never "no password").
#include <gtest/gtest.h>

#include <sodium.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/ProfileFile.h"
#include "core/StoredPassword.h"
#include "core/Text.h"

using core::PasswordForm;
using core::PasswordProblem;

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

std::string LegacyOf(const std::string& password) {
    std::u16string encoded;
    EXPECT_TRUE(core::LegacyEncode(core::FromUtf8(password), true, &encoded));
    return core::ToUtf8(encoded);
}

// The fixture text with its tokens filled in: {H} the hash of kPassword
// (one pass), {H64}/{H65} with that many passes, {H:from>to} the hash with
// one change, {Hcut} without its last character, {Hbits} with a non-zero
// unused bit at its end, {L} the old encoding of kLegacyPassword.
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
    Replace(text, "{L}", LegacyOf(kLegacyPassword));
    return text;
}

// How the fixture's text (UTF-8 in the table) is written: as the program
// writes it (the code page), marked UTF-8 or UTF-16 as another editor may have
// saved it, UTF-16 without its mark, or byte for byte.
enum class Enc { Ansi, Utf8Bom, Utf16LE, Utf16BE, Utf16BEOddByte, Utf16LENoMark, Raw };

enum class Kind { File, Directory, Fifo, NoPermission, Missing, DanglingLink, LinkToFile };

struct Fixture {
    std::string name;
    Enc enc;
    std::string text;
    PasswordForm form;                    // what the reader must make of it
    std::optional<std::string> password;  // the one text that matches, if any
    Kind kind = Kind::File;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

std::string FileBytes(const Fixture& f) {
    const std::string text = Expand(f.text);
    if (f.enc == Enc::Raw) return text;
    std::u16string s = core::FromUtf8(text);
    for (char16_t& c : s)
        if (c == 0xE000) c = 0xD800;  // U+E000 stands for a lone surrogate
    switch (f.enc) {
        case Enc::Ansi: return core::ToCodePage(s);
        case Enc::Utf8Bom: return "\xEF\xBB\xBF" + text;
        default: {
            const bool little = f.enc == Enc::Utf16LE || f.enc == Enc::Utf16LENoMark;
            std::string out = f.enc == Enc::Utf16LENoMark ? "" : little ? "\xFF\xFE" : "\xFE\xFF";
            for (const char16_t c : s) {
                const char hi = char(c >> 8), lo = char(c & 0xFF);
                out += little ? lo : hi;
                out += little ? hi : lo;
            }
            if (f.enc == Enc::Utf16BEOddByte) out += '\0';
            return out;
        }
    }
}

const char* Name(PasswordForm f) {
    switch (f) {
        case PasswordForm::None: return "None";
        case PasswordForm::Hash: return "Hash";
        case PasswordForm::Legacy: return "Legacy";
        case PasswordForm::Damaged: return "Damaged";
    }
    return "?";
}

std::string Times(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Bytes that look random, the same every run, with NUL bytes among them.
std::string NoiseBytes(std::size_t n) {
    std::string out(n, '\0');
    unsigned state = 12345;
    for (char& b : out) b = char((state = state * 1103515245 + 12345) >> 16);
    return out;
}

// The settings file as the program ships it.
const std::string kShipped = "[KTVR]\nXchk1=False\nXchk2=False\nXchk3=True\nXtimepass=30\nXtimes=0\nXcryptpass={H}\n";

std::vector<Fixture> Fixtures() {
    using F = PasswordForm;
    const std::string key = "[KTVR]\nXcryptpass=";
    const std::string q = "q";  // a legacy character: 'q' (113) decodes to '7'
    std::string crOnly = kShipped;
    Replace(crOnly, "\n", "\r");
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
        {"CrOnlyLineEnds", Enc::Ansi, crOnly, F::Hash, kPassword},
        {"MixedLineEnds", Enc::Ansi, "[KTVR]\rXchk1=True\r\nXcryptpass={H}\nXtimes=1\r", F::Hash, kPassword},
        // No section, no key, or either of them twice: no clear password.
        {"NoBreakSpaceBeforeHeader", Enc::Ansi, "\u00A0[KTVR]\nXcryptpass={H}\n", F::Damaged, std::nullopt},
        {"TwoKeys", Enc::Ansi, "[KTVR]\nXcryptpass={H}\nxcryptpass=\n", F::Damaged, std::nullopt},
        {"EmptyKeyAboveTheRealOne", Enc::Ansi, "[KTVR]\nXCRYPTPASS=\nXcryptpass={H}\n", F::Damaged, std::nullopt},
        {"TwoSections", Enc::Ansi, "[KTVR]\nXcryptpass={H}\n[KTVR]\nXcryptpass={L}\n", F::Damaged, std::nullopt},
        {"KeyOnlyInSecondSection", Enc::Ansi, "[KTVR]\nXchk1=True\n[ktvr]\nXcryptpass={H}\n", F::Damaged, std::nullopt},
        {"EmptyHeaderEndsSection", Enc::Ansi, "[KTVR]\n[]\nXcryptpass={H}\n", F::Damaged, std::nullopt},
        {"CommentedKey", Enc::Ansi, "[KTVR]\n ;Xcryptpass={H}\nXcryptpass\n", F::Damaged, std::nullopt},
        {"KeyBeforeSection", Enc::Ansi, "Xcryptpass={H}\n[KTVR]\nXchk1=True\n", F::Damaged, std::nullopt},
        {"NoKey", Enc::Ansi, "[KTVR]\nXtimes=3\n", F::Damaged, std::nullopt},
        {"EmptyFile", Enc::Raw, "", F::Damaged, std::nullopt},
        // The owner chose no password: one section, one key, nothing in it.
        {"EmptyValue", Enc::Ansi, key + "\n", F::None, ""},
        {"OnlySpaces", Enc::Utf8Bom, key + " \u3000\u00A0\u0085\t\n", F::None, ""},
        // Bytes no settings file holds.
        {"NulBytes", Enc::Raw, std::string(4096, '\0'), F::Damaged, std::nullopt},
        {"RandomBytes", Enc::Raw, NoiseBytes(4096), F::Damaged, std::nullopt},
        {"NulInKeyName", Enc::Raw, std::string("[KTVR]\nXcrypt\0pass={H}\n", 23) + "\n", F::Damaged, std::nullopt},
        {"NulAfterTheValue", Enc::Raw, key + "{H}\n" + std::string(1, '\0'), F::Damaged, std::nullopt},
        {"Utf16WithoutMark", Enc::Utf16LENoMark, key + "{H}\n", F::Damaged, std::nullopt},
        {"EscapeInAComment", Enc::Ansi, ";\x1b[31m\n" + key + "{H}\n", F::Damaged, std::nullopt},
        // A byte-order mark starting the value is dropped as the value is
        // decoded; anywhere else it is a character.
        {"MarkStartsValue", Enc::Utf8Bom, key + "\uFEFF{H}\n", F::Hash, kPassword},
        {"MarkAfterSpace", Enc::Utf8Bom, key + " \uFEFF{H}\n", F::Damaged, std::nullopt},
        {"MarkInAnsiFile", Enc::Raw, key + "\xEF\xBB\xBF{H}\n", F::Damaged, std::nullopt},
        // Hashes: only what crypto_pwhash_str writes, within the program's bounds.
        {"MostPasses", Enc::Ansi, key + "{H64}\n", F::Hash, kPassword},
        {"TooManyPasses", Enc::Ansi, key + "{H65}\n", F::Damaged, std::nullopt},
        {"HashCut", Enc::Ansi, key + "{Hcut}\n", F::Damaged, std::nullopt},
        {"HashUnusedBitsSet", Enc::Ansi, key + "{Hbits}\n", F::Damaged, std::nullopt},
        {"HashTooMuchMemory", Enc::Ansi, key + "{H:m=8,>m=65537,}\n", F::Damaged, std::nullopt},
        {"HashTooCostly", Enc::Ansi, key + "{H:m=8,t=1,>m=16384,t=17,}\n", F::Damaged, std::nullopt},
        {"HashTooLittleMemory", Enc::Ansi, key + "{H:m=8,>m=7,}\n", F::Damaged, std::nullopt},
        {"HashLeadingZero", Enc::Ansi, key + "{H:t=1,>t=01,}\n", F::Damaged, std::nullopt},
        {"HashArgon2i", Enc::Ansi, key + "{H:$argon2id$>$argon2i$}\n", F::Damaged, std::nullopt},
        {"HashTwoLanes", Enc::Ansi, key + "{H:p=1$>p=2$}\n", F::Damaged, std::nullopt},
        {"HashInvalidUtf8", Enc::Raw, "\xEF\xBB\xBF" + key + "{H}\xC3\n", F::Damaged, std::nullopt},
        // Old values: code-page codes, decoded, typeable only.
        {"Legacy", Enc::Ansi, key + "{L}\n", F::Legacy, kLegacyPassword},
        {"LegacyUtf16BE", Enc::Utf16BE, key + "{L}\n", F::Legacy, kLegacyPassword},
        {"LegacyCodePageAnsi", Enc::Ansi, key + "Ç€Å\n", F::Legacy, "a>b"},
        {"LegacyCodePageUtf8", Enc::Utf8Bom, key + "Ç€Å\n", F::Legacy, "a>b"},
        {"LegacyCodePageUtf16", Enc::Utf16LE, key + "Ç€Å\n", F::Legacy, "a>b"},
        // UTF-8 bytes read as the code page; the last, 0x85, is an ellipsis, no space.
        {"LegacyUtf8WithoutMark", Enc::Raw, key + "Ç€Å\n", F::Legacy, "A`T@pB`"},
        {"LegacySpacesTrimmed", Enc::Ansi, key + "\u00A0{L}\u00A0\n", F::Legacy, kLegacyPassword},
        {"LegacyUnicodeSpacesTrimmed", Enc::Utf8Bom, key + "\u2003{L}\u0085\n", F::Legacy, kLegacyPassword},
        {"LegacyDecodesToControl", Enc::Ansi, key + "A{L}\n", F::Damaged, std::nullopt},
        {"LegacyOutsideCodePage", Enc::Utf8Bom, key + "{L}\u0101\n", F::Damaged, std::nullopt},
        {"LegacyLoneSurrogate", Enc::Utf16LE, key + "{L}\uE000\n", F::Damaged, std::nullopt},
        // The value is trimmed, then cut to 254 UTF-16 units.
        {"CutKeepsFirst254", Enc::Ansi, key + Times(q, 250) + "{L}\n", F::Legacy, "e 42" + Times("7", 250)},
        {"CutBeforeNonBmp", Enc::Utf8Bom, key + Times(q, 254) + "\U0001F600\n", F::Legacy, Times("7", 254)},
        {"CutThroughNonBmp", Enc::Utf8Bom, key + Times(q, 253) + "\U0001F600\n", F::Damaged, std::nullopt},
        {"SpacesAtCutStay", Enc::Ansi, key + Times(q, 252) + "  q\n", F::Damaged, std::nullopt},
        {"SpacesAtEndGo", Enc::Ansi, key + Times(q, 252) + "    \n", F::Legacy, Times("7", 252)},
        // What is not a readable file, or no file at all.
        {"Directory", Enc::Ansi, "", F::Damaged, std::nullopt, Kind::Directory},
        {"Fifo", Enc::Ansi, "", F::Damaged, std::nullopt, Kind::Fifo},
        {"NoPermission", Enc::Ansi, key + "{H}\n", F::Damaged, std::nullopt, Kind::NoPermission},
        {"DanglingLink", Enc::Ansi, "", F::Damaged, std::nullopt, Kind::DanglingLink},
        {"Missing", Enc::Ansi, "", F::Damaged, std::nullopt, Kind::Missing},
        {"LinkToFile", Enc::Ansi, key + "{H}\n", F::Hash, kPassword, Kind::LinkToFile},
    };
}

// A folder of its own for each test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ktvr-core-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/ktvr.ini";
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }
    void write(const std::string& to, const std::string& bytes) {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    std::string read(const std::string& from) {
        std::ifstream in(from, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string folder, path;
};

class StoredPasswordTable : public TempFolder, public ::testing::WithParamInterface<Fixture> {
protected:
    void make(const Fixture& f) {
        switch (f.kind) {
            case Kind::File: write(path, FileBytes(f)); break;
            case Kind::Directory: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
            case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
            case Kind::NoPermission:
                write(path, FileBytes(f));
                ASSERT_EQ(::chmod(path.c_str(), 0), 0);
                break;
            case Kind::Missing: break;
            case Kind::DanglingLink: ASSERT_EQ(::symlink("nowhere.ini", path.c_str()), 0); break;
            case Kind::LinkToFile:
                write(folder + "/elsewhere.ini", FileBytes(f));
                ASSERT_EQ(::symlink("elsewhere.ini", path.c_str()), 0);
                break;
        }
    }
};

TEST_P(StoredPasswordTable, GivesTheFormAndMatchesExactlyThePassword) {
    const Fixture& f = GetParam();
    if (f.kind == Kind::NoPermission && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ASSERT_NO_FATAL_FAILURE(make(f));

    const core::StoredPassword stored = core::ReadStoredPassword(path);
    EXPECT_STREQ(Name(stored.form()), Name(f.form));
    EXPECT_EQ(stored.problem() == PasswordProblem::None, f.form != PasswordForm::Damaged);

    std::vector<std::string> typed = {"", "wrong", "äöü€", kPassword, kLegacyPassword};
    if (f.password && !f.password->empty())
        typed.insert(typed.end(), {*f.password, *f.password + " ", *f.password + '\0', f.password->substr(1)});
    for (const std::string& t : typed)
        EXPECT_EQ(core::PasswordMatches(stored, t), f.password && t == *f.password) << "typed \"" << t << '"';
}

INSTANTIATE_TEST_SUITE_P(SettingsFiles, StoredPasswordTable, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return info.param.name; });

// Why a password is damaged, so that the refusal can say what to do.
TEST_F(TempFolder, SaysWhyAPasswordIsDamaged) {
    const std::string hash = HashOf(kPassword, 1);
    const struct {
        const char* bytes;
        PasswordProblem problem;
    } cases[] = {
        {"", PasswordProblem::SectionMissing},
        {"[KTVR]\nXtimes=1\n", PasswordProblem::KeyMissing},
        {"[KTVR]\n[KTVR]\n", PasswordProblem::SectionRepeated},
        {"[KTVR]\nXcryptpass=\nXcryptpass=\n", PasswordProblem::KeyRepeated},
        {"[KTVR]\nXcryptpass=$argon2id$x\n", PasswordProblem::ValueDamaged},
        {"[KTVR]\x01\nXcryptpass=\n", PasswordProblem::NotText},
    };
    EXPECT_EQ(core::ReadStoredPassword(path).problem(), PasswordProblem::NoFile);
    for (const auto& c : cases) {
        write(path, c.bytes);
        EXPECT_EQ(core::ReadStoredPassword(path).problem(), c.problem) << c.bytes;
    }
}

// Never more than the limit is read: a larger file is damaged, whatever it holds.
TEST_F(TempFolder, ReadsUpToItsLimitAndRefusesLarger) {
    for (const std::size_t size : {core::kMaxProfileFileBytes, core::kMaxProfileFileBytes + 1}) {
        std::string bytes = Expand("[KTVR]\nXcryptpass={H}\n;");
        bytes += std::string(size - bytes.size() - 1, 'x') + "\n";
        ASSERT_EQ(bytes.size(), size);
        write(path, bytes);
        const core::StoredPassword stored = core::ReadStoredPassword(path);
        const bool within = size <= core::kMaxProfileFileBytes;
        EXPECT_STREQ(Name(stored.form()), within ? "Hash" : "Damaged") << size;
        EXPECT_EQ(stored.problem(), within ? PasswordProblem::None : PasswordProblem::TooLarge);
        EXPECT_EQ(core::PasswordMatches(stored, kPassword), within) << size;
        EXPECT_FALSE(core::PasswordMatches(stored, "")) << size;
        EXPECT_EQ(core::ReadProfileValue(path, u"KTVR", u"Xcryptpass").has_value(), within) << size;
    }
}

// The cost a stored hash asks for is bounded as memory times passes, so that
// no check holds the lock screen for long.
TEST(StoredHashCost, IsBoundedAsMemoryTimesPasses) {
    const std::string hash = HashOf(kPassword, 1);
    const struct {
        const char* params;
        PasswordForm form;
    } cases[] = {
        {"m=3072,t=24,", PasswordForm::Hash},       // the program's own
        {"m=4096,t=64,", PasswordForm::Hash},       // at the bound, as many passes as allowed
        {"m=4097,t=64,", PasswordForm::Damaged},    // just over it
        {"m=8,t=65,", PasswordForm::Damaged},       // more passes than any hash the program writes
        {"m=65536,t=4,", PasswordForm::Hash},       // at the bound, as much memory as allowed
        {"m=65536,t=5,", PasswordForm::Damaged},    // just over it
        {"m=65537,t=1,", PasswordForm::Damaged},    // more memory than allowed
        {"m=262144,t=64,", PasswordForm::Damaged},  // the largest the program took before: 50 s a check
    };
    for (const auto& c : cases) {
        std::string value = hash;
        Replace(value, "m=8,t=1,", c.params);
        EXPECT_STREQ(Name(core::StoredPassword::FromStoredValue(core::FromUtf8(value)).form()), Name(c.form))
            << c.params;
    }
}

// The installed settings file's hash, from a fixed salt: the same text at
// every build, a hash like any other, and matched by its password alone.
TEST(FixedSaltHash, IsTheSameEachTimeAndAnOrdinaryStoredHash) {
    const std::string salt = "0123456789abcdef";
    const std::string hash = core::HashPasswordWithSalt("marigold", salt);
    EXPECT_EQ(core::HashPasswordWithSalt("marigold", salt), hash);
    EXPECT_NE(core::HashPasswordWithSalt("marigold", "0123456789abcdeF"), hash);
    EXPECT_NE(core::HashPassword("marigold"), hash);  // a fresh salt each time there
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=3072,t=24,p=1$MDEyMzQ1Njc4OWFiY2RlZg$", 0), 0u) << hash;
    const core::StoredPassword stored = core::StoredPassword::FromStoredValue(core::FromUtf8(hash));
    EXPECT_STREQ(Name(stored.form()), Name(PasswordForm::Hash));
    EXPECT_TRUE(core::PasswordMatches(stored, "marigold"));
    EXPECT_FALSE(core::PasswordMatches(stored, "marigolD"));
    for (const char* wrong : {"", "0123456789abcde", "0123456789abcdef0"})
        EXPECT_EQ(core::HashPasswordWithSalt("marigold", wrong), std::string()) << wrong;
}

// Setting a password is the way out of a damaged file: the file it leaves reads.
TEST_F(TempFolder, ADamagedFileIsMovedAsideBeforeANewPasswordIsStored) {
    const std::string hash = HashOf("tulip", 1);
    const struct {
        const char* name;
        std::string bytes;
        bool movedAside;
    } cases[] = {
        {"sound", "[KTVR]\nXchk1=True\nXcryptpass=old\n", false},
        {"no section", "[Other]\na=b\n", false},
        {"key twice", "[KTVR]\nXcryptpass=\nXcryptpass=x\n", false},
        {"section twice", "[KTVR]\n[ktvr]\nXcryptpass=\n", true},
        {"NUL bytes", std::string(64, '\0'), true},
        {"too large", std::string(core::kMaxProfileFileBytes + 1, ';'), true},
    };
    for (const auto& c : cases) {
        ::unlink((path + ".damaged").c_str());
        write(path, c.bytes);
        ASSERT_TRUE(core::SetAsideDamagedSettingsFile(path)) << c.name;
        EXPECT_EQ(read(path + ".damaged") == c.bytes, c.movedAside) << c.name;
        ASSERT_TRUE(core::WriteProfileValue(path, u"KTVR", u"Xcryptpass", core::FromUtf8(hash))) << c.name;
        const core::StoredPassword stored = core::ReadStoredPassword(path);
        EXPECT_EQ(stored.form(), PasswordForm::Hash) << c.name;
        EXPECT_TRUE(core::PasswordMatches(stored, "tulip")) << c.name;
    }
    // No file at all: the password makes one.
    ::unlink(path.c_str());
    ASSERT_TRUE(core::SetAsideDamagedSettingsFile(path));
    ASSERT_TRUE(core::WriteProfileValue(path, u"KTVR", u"Xcryptpass", core::FromUtf8(hash)));
    EXPECT_TRUE(core::PasswordMatches(core::ReadStoredPassword(path), "tulip"));
}

}  // namespace
