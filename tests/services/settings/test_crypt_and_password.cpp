// The password as stored: the legacy CryptString encoding and the salted hash
// that replaces it.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "services/settings/AnsiCodePage.h"
#include "services/settings/ProgramFolder.h"
#include "services/settings/CryptString.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

using settings::CryptString;
using settings::StoredPassword;
using settings::StoreResult;
using testing_support::AppFixture;

namespace {

// Checks how a password is kept in the settings: first the legacy CryptString encoding by itself,
// then the StoredPassword that reads either form back. StorePassword writes a salted hash under
// Xcryptpass, read() takes the value from there, and form(), isSet(), isDamaged() and matches()
// tell what was found. fromStoredText() judges a given text in the same way without the file. The
// tests also look at the message boxes the fixture has recorded; these add up within a test, so
// the order of calls decides what a later count or list holds.
class Crypt : public AppFixture {};

TEST_F(Crypt, EncodingOfPrintableAsciiRoundTripsReversed) {
    QString all;
    for (int c = 32; c <= 126; ++c) all.append(QChar(c));
    // The highest code in the text, 126, becomes 126 * 2 + 3 = 255, the last value that fits in
    // eight bits, so this range goes right up to the limit of the encoding.
    const QString encoded = CryptString(all, true);
    ASSERT_EQ(encoded.size(), all.size());
    // The blank went in first and comes out last, as 32 * 2 + 3 = 67: this pins the reversal,
    // which a round trip alone would not show.
    EXPECT_EQ(platform::ansiCode(encoded.back()), 32 * settings::kCryptMultiplier + settings::kCryptAddend);
    EXPECT_EQ(CryptString(encoded, false), all);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Crypt, EmptyTextGivesEmptyTextWithoutMessage) {
    EXPECT_EQ(CryptString(QString(), true), QString());
    EXPECT_EQ(CryptString(QString(), false), QString());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(Crypt, FailureShowsMessageWithoutTheTextAndDropsThePartialResult) {
    // The characters before the È encode without trouble, so an empty result shows that they are
    // thrown away and not returned as a shorter password.
    EXPECT_EQ(CryptString(QStringLiteral("ab\u00c8cd"), true), QString());  // È is 200: past 255 once encoded
    ASSERT_EQ(boxes.shown.size(), 1);
    // The places for the arguments stay blank in the message, so the password text never appears
    // on the screen.
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("FAILED: CryptString(, )"));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("ktvr"));

    // Each "a" would encode to 97 * 2 + 3 = 197, which fits; the length of 32768, one more than a
    // signed 16-bit number holds, is what fails here.
    EXPECT_EQ(CryptString(QString(32768, QLatin1Char('a')), true), QString());
    EXPECT_EQ(boxes.shown.size(), 2);
}

struct DecodeCase {
    int stored;    // code of the stored character
    int expected;  // decoded code, or -1 for a failure
};

class CryptDecode : public AppFixture, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(CryptDecode, RoundsHalfToEvenAndFailsBelowTheRange) {
    const DecodeCase& c = GetParam();
    // With a single character the reversal has no effect, so the result shows the arithmetic
    // alone.
    const QString out = CryptString(QString(platform::ansiChar(c.stored)), false);
    // A failure shows twice: as an empty result and as one message box. An empty result without a
    // box is what empty input gives.
    if (c.expected < 0) {
        EXPECT_EQ(out, QString());
        EXPECT_EQ(boxes.shown.size(), 1);
    } else {
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(platform::ansiCode(out[0]), c.expected);
    }
}

// With code * 2 + 3: 8 -> 2.5 -> 2, 10 -> 3.5 -> 4, 9 -> 3, 1 -> -1 fails.
INSTANTIATE_TEST_SUITE_P(Cases, CryptDecode,
                         ::testing::Values(DecodeCase{9, 3}, DecodeCase{8, 2}, DecodeCase{10, 4}, DecodeCase{1, -1},
                                           DecodeCase{0, -1}, DecodeCase{255, 126}));

class Password : public AppFixture {};

TEST_F(Password, StoresASaltedHashThatOnlyTheExactTextMatches) {
    ASSERT_EQ(settings::StorePassword(QStringLiteral("s3cret pass")), StoreResult::Stored);
    const QString stored = setting(settings::Xcryptpass);
    // This prefix names the Argon2id scheme in the hash's own text form, which also carries the
    // cost and the salt needed to check a password later.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));

    const StoredPassword p = StoredPassword::read();
    EXPECT_EQ(p.form(), StoredPassword::Form::Hash);
    EXPECT_TRUE(p.matches(QStringLiteral("s3cret pass")));
    EXPECT_FALSE(p.matches(QStringLiteral("S3cret pass")));
    // Blanks at the end count: the entry is not trimmed before it is compared.
    EXPECT_FALSE(p.matches(QStringLiteral("s3cret pass ")));
    EXPECT_FALSE(p.matches(QString()));

    ASSERT_EQ(settings::StorePassword(QStringLiteral("s3cret pass")), StoreResult::Stored);
    // Since the same password gives another text each time, two stored values cannot be compared
    // to learn whether the passwords are equal; matches() has to be asked.
    EXPECT_NE(setting(settings::Xcryptpass), stored);  // a new salt each time
}

TEST_F(Password, LegacyEncodedValueStillUnlocksUntilReplacedByAHash) {
    // Written directly, because StorePassword would store a hash and the legacy form would never
    // be read.
    settings::WriteSetting(settings::Xcryptpass, CryptString(QStringLiteral("old pass"), true));
    StoredPassword p = StoredPassword::read();
    EXPECT_EQ(p.form(), StoredPassword::Form::Legacy);
    EXPECT_TRUE(p.matches(QStringLiteral("old pass")));
    EXPECT_FALSE(p.matches(QStringLiteral("Old pass")));

    ASSERT_EQ(settings::StorePassword(QStringLiteral("new")), StoreResult::Stored);
    p = StoredPassword::read();
    EXPECT_EQ(p.form(), StoredPassword::Form::Hash);
    EXPECT_TRUE(p.matches(QStringLiteral("new")));
    EXPECT_FALSE(p.matches(QStringLiteral("old pass")));
}

// No password in the file is no "empty password": nothing matches it, not
// even the empty entry. Only an empty value, the owner's choice, is that.
TEST_F(Password, MissingValueMatchesNothingAndIsNotReportedToTheOneSettingIt) {
    for (const QString& text : {QString(), QStringLiteral("[KTVR]\nXtimes=1\n"), QStringLiteral("[Other]\n")}) {
        // The null text stands for writing nothing, so the first round reads the settings as the
        // fixture left them; the other two have the section without the key, and another section
        // only.
        if (!text.isNull()) writeSettings(text);
        const StoredPassword p = StoredPassword::read(true);
        EXPECT_TRUE(p.isDamaged()) << text.toStdString();
        EXPECT_FALSE(p.matches(QString())) << text.toStdString();
        EXPECT_FALSE(p.matches(QStringLiteral("x"))) << text.toStdString();
    }
    // Reporting was asked for with read(true), yet a missing value shows no box.
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Here the key is present with nothing after it: not set, not the same as missing, and matched
    // by the empty entry alone.
    writeSettings(QStringLiteral("[KTVR]\nXcryptpass=\n"));
    const StoredPassword none = StoredPassword::read(true);
    EXPECT_FALSE(none.isSet());
    EXPECT_TRUE(none.matches(QString()));
    EXPECT_FALSE(none.matches(QStringLiteral("x")));
}

TEST_F(Password, UnreadableValueMatchesNothingNotEvenTheEmptyEntry) {
    // Code 1 decodes to (1 - 3) / 2 = -1 and fails, although the letters after it would decode;
    // the second value has the hash prefix but no usable hash behind it.
    for (const QString& bad : {QString(QChar(1)) + QStringLiteral("abc"), QStringLiteral("$argon2id$garbage")}) {
        settings::WriteSetting(settings::Xcryptpass, bad);
        const StoredPassword p = StoredPassword::read();
        // Set and damaged together: a value is there, so it must not pass for "no password".
        EXPECT_TRUE(p.isSet());
        EXPECT_TRUE(p.isDamaged());
        EXPECT_FALSE(p.matches(QString()));
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
    // When asked for: the decoding failure, and for a damaged hash a hint.
    StoredPassword::fromStoredText(QString(QChar(1)), true);
    StoredPassword::fromStoredText(QStringLiteral("$argon2id$garbage"), true);
    EXPECT_EQ(boxes.prompts(),
              (QStringList{QStringLiteral("FAILED: CryptString(, )"),
                           QStringLiteral("The stored password cannot be read. To set a new one, leave the old "
                                          "password empty.")}));
}

// Damaged values must never be taken for a password nobody can type, nor
// freeze a comparison: each is unreadable (the lock refuses, and the password
// window lets the password be set again).
TEST_F(Password, DamagedValuesAreUnreadableNeverAPasswordNobodyCanType) {
    const QString good = settings::HashPassword(QStringLiteral("tulip"));
    // The replacements below search for these very parts. If the cost settings change, a search
    // finds nothing, the value stays good and its row fails, so the rows must be changed along
    // with this line.
    ASSERT_TRUE(good.startsWith(QStringLiteral("$argon2id$v=19$m=3072,t=24,p=1$")));
    // Works on a copy, because replace() alters the string it is called on and each row has to
    // start from the undamaged hash.
    auto replaced = [&good](const char* from, const char* to) {
        QString damaged = good;
        return damaged.replace(QString::fromLatin1(from), QString::fromLatin1(to));
    };
    // Values that lose the exact hash prefix can still pass the legacy arithmetic: in the random
    // text "7" is code 55 and gives (55 - 3) / 2 = 26, a control code that no one types. Decoding
    // without a failure is therefore not enough to count as a legacy password.
    const std::pair<const char*, QString> damaged[] = {
        {"label argon2i", replaced("$argon2id$", "$argon2i$")},
        {"four lanes", replaced("p=1", "p=4")},
        {"huge memory", replaced("m=3072", "m=3072000000")},
        {"endless passes", replaced("t=24", "t=20000")},
        {"leading zero", replaced("t=24", "t=024")},
        {"extra characters", good + QStringLiteral("xyz")},
        {"short hash", good.left(good.size() - 1)},
        {"lost its dollar", good.mid(1)},
        {"upper-cased", good.toUpper()},
        {"random text", QStringLiteral("qZ7#kd!0\u00e9")},
        {"control characters", QString(QChar(9)) + QStringLiteral("x")},
    };
    for (const auto& [name, value] : damaged) {
        // No report is asked for here, so the loop leaves no boxes behind, which the exact list of
        // prompts at the end depends on.
        const StoredPassword p = StoredPassword::fromStoredText(value);
        EXPECT_TRUE(p.isDamaged()) << name << ": " << value.toStdString();
        EXPECT_FALSE(p.matches(QStringLiteral("tulip"))) << name;
    }
    // The good one, and the legacy form of a password that can be typed.
    EXPECT_EQ(StoredPassword::fromStoredText(good).form(), StoredPassword::Form::Hash);
    EXPECT_TRUE(StoredPassword::fromStoredText(good).matches(QStringLiteral("tulip")));
    EXPECT_EQ(StoredPassword::fromStoredText(CryptString(QStringLiteral("Old pass 1"), true)).form(),
              StoredPassword::Form::Legacy);
    // Told when asked: as a damaged value, with how to set it again.
    StoredPassword::fromStoredText(good.mid(1), true);
    // Without its first dollar the hash is no longer known as one, but none of its characters is
    // low enough to make the decoding fail, so the hint appears and not the CryptString message.
    EXPECT_EQ(boxes.prompts(), QStringList{QStringLiteral("The stored password cannot be read. To set a new one, "
                                                          "leave the old password empty.")});
}

TEST_F(Password, RefusesWhatCannotBeStoredBeforeWritingAnything) {
    // CheckStorable writes nothing; Stored is its answer for a text that may be stored. The
    // longest such text has 254 characters, and 255 are refused below.
    EXPECT_EQ(settings::CheckStorable(QString(254, QLatin1Char('a'))), StoreResult::Stored);
    // The legacy encoding could not hold this text, as ß is 223 and 223 * 2 + 3 = 449 is past 255;
    // the hash has no such limit.
    EXPECT_EQ(settings::CheckStorable(QStringLiteral("pa\u00df w\u00f6rd \u20ac")), StoreResult::Stored);
    EXPECT_EQ(settings::StorePassword(QString(255, QLatin1Char('a'))), StoreResult::TooLong);
    EXPECT_EQ(settings::StorePassword(QStringLiteral("tab\there")), StoreResult::BadCharacter);
    // Read after both refusals: the key is still empty, so a refused password leaves no trace in
    // the settings.
    EXPECT_EQ(setting(settings::Xcryptpass), QString());
}

TEST_F(Password, FailedWriteIsReported) {
    // This subfolder is never created, so the settings have no place to be written and the failure
    // must come back as a result.
    platform::setProgramFolder(folder.filePath("missing"));
    EXPECT_EQ(settings::StorePassword(QStringLiteral("abc")), StoreResult::WriteFailed);
}

}  // namespace
