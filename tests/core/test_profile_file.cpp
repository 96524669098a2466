// The profile file reader and writer that every process shares, on what the
// program's own settings tests do not reach through Qt: line ends of every
// kind, keys written twice, bytes no text file holds, and the size limit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "core/ProfileFile.h"
#include "core/Text.h"

namespace {

// In the last row the file's final line has no end: the new key is put behind a line end of the
// file's own kind and gets none itself, so the file still stops without one.
TEST(ProfileFile, ReadsEveryKindOfLineEndAndWritesNewLinesWithTheFilesOwn) {
    const struct {
        const char* name;
        std::string bytes;
        std::string written;  // after Xtimes=4 and a new key Xdate=d
    } cases[] = {
        {"LF", "[KTVR]\nXtimes=3\nXchk1=True\n", "[KTVR]\nXtimes=4\nXchk1=True\nXdate=d\n"},
        {"CR LF", "[KTVR]\r\nXtimes=3\r\nXchk1=True\r\n", "[KTVR]\r\nXtimes=4\r\nXchk1=True\r\nXdate=d\r\n"},
        {"CR alone", "[KTVR]\rXtimes=3\rXchk1=True\r", "[KTVR]\rXtimes=4\rXchk1=True\rXdate=d\r"},
        {"no end at the end", "[KTVR]\nXtimes=3\nXchk1=True", "[KTVR]\nXtimes=4\nXchk1=True\nXdate=d"},
    };
    for (const auto& c : cases) {
        core::ProfileFile file(c.bytes);
        // Section and key are found whatever their letter case, while the expected bytes keep the
        // spelling the file had.
        EXPECT_EQ(file.value(u"ktvr", u"XCHK1"), u"True") << c.name;
        EXPECT_EQ(file.value(u"KTVR", u"Xtimes"), u"3") << c.name;
        ASSERT_TRUE(file.set(u"KTVR", u"Xtimes", u"4")) << c.name;
        ASSERT_TRUE(file.set(u"KTVR", u"Xdate", u"d")) << c.name;
        EXPECT_EQ(file.bytes(), c.written) << c.name;
    }
}

// The count covers one section and ignores letter case: Xcryptpass and XCRYPTPASS in [KTVR] make
// 2, and the one in [Other] is not counted. The write fills the first line, drops the second, and
// leaves the note between them and the other section as they were.
TEST(ProfileFile, AWriteLeavesTheKeyOnceWhereItFirstStood) {
    core::ProfileFile file(std::string("[KTVR]\nXcryptpass=\n; note\nXCRYPTPASS=old\n[Other]\nXcryptpass=o\n"));
    EXPECT_EQ(file.keyCount(u"KTVR", u"Xcryptpass"), 2);
    ASSERT_TRUE(file.set(u"KTVR", u"Xcryptpass", u"new"));
    EXPECT_EQ(file.bytes(), "[KTVR]\nXcryptpass=new\n; note\n[Other]\nXcryptpass=o\n");
    EXPECT_EQ(file.keyCount(u"KTVR", u"Xcryptpass"), 1);
}

TEST(ProfileFile, RefusesWhatWouldNotStandOnOneLineAsItself) {
    core::ProfileFile file(std::string("[KTVR]\nXtimes=1\n"));
    // Each of these would read back as something else: the first value would add a line that sets
    // Xcryptpass to nothing, and a key "Xcrypt=pass" would be split at its first equals sign.
    for (const auto& [section, key, value] :
         {std::tuple<std::u16string, std::u16string, std::u16string>{u"KTVR", u"Xtimes", u"5\nXcryptpass="},
          {u"KTVR", u"Xtimes", u"5\r"},
          {u"KTVR", u"Xcrypt=pass", u"1"},
          {u" ", u"Xtimes", u"1"},
          {u"KTVR", u"", u"1"},
          {u"KTVR]\n[Other", u"Xtimes", u"1"}})
        EXPECT_FALSE(file.set(section, key, value));
    // A refused write must leave the bytes exactly as they were.
    EXPECT_EQ(file.bytes(), "[KTVR]\nXtimes=1\n");
}

TEST(ProfileFile, TellsTextFromBytesNoSettingsFileHolds) {
    // Tab, vertical tab and form feed pass, but an escape or zero byte does not. After a UTF-8
    // mark, \xC3 needs a second byte, which the line end is not. In UTF-16LE the bytes 00 D8 are
    // the unit D800, half of a pair whose other half never comes.
    const struct {
        std::string bytes;
        bool text;
    } cases[] = {
        {"[KTVR]\n\tXtimes=1\v\f\r\n", true},
        {"[KTVR]\nXcryptpass=\x7F\x81\x9D\xFF\n", true},  // code-page characters, DEL among them
        {"\xEF\xBB\xBF[KTVR]\nXdate=\xC3\xA9t\xC3\xA9\n", true},
        {"\xFF\xFE[\0K\0]\0", true},
        {std::string("[KTVR]\n\0", 8), false},
        {"[KTVR]\n\x1B\n", false},
        {"\xEF\xBB\xBF[KTVR]\nXdate=\xC3\n", false},  // malformed UTF-8
        {std::string("\xFF\xFE\x00\xD8", 4), false},  // a lone surrogate
        {std::string("[\0K\0]\0", 6), false},         // UTF-16 without its mark
    };
    for (const auto& c : cases) EXPECT_EQ(core::ProfileFile(c.bytes).isText(), c.text) << c.bytes;
}

TEST(ProfileFile, KeepsEachEncodingWithItsMarkThroughAWrite) {
    // The length is given because the text contains zero bytes, which would end a plain literal.
    // It is 2 bytes of mark and 8 characters of 2 bytes each, 18 in all.
    const std::string utf16 = std::string("\xFE\xFF\0[\0K\0]\0\n\0a\0=\0\xE9\0\n", 18);
    core::ProfileFile file(utf16);
    EXPECT_EQ(file.encoding(), core::TextEncoding::Utf16BE);
    EXPECT_EQ(file.value(u"K", u"a"), u"\u00e9");
    // The new character, U+20AC, must be stored high byte first as 20 AC, so the length stays at
    // 18.
    ASSERT_TRUE(file.set(u"K", u"a", u"\u20ac"));
    EXPECT_EQ(file.bytes(), std::string("\xFE\xFF\0[\0K\0]\0\n\0a\0=\x20\xAC\0\n", 18));
}

// A file over the limit is neither read nor written over.
TEST(ProfileFileOnDisk, AFileOverTheLimitIsNeitherReadNorReplaced) {
    char pattern[] = "/tmp/ktvr-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/ktvr.ini";
    // The two lines in front take 16 bytes, so the file is 16 over the limit. The key stands at
    // the very start, where a reader that merely stopped at the limit would still find it.
    const std::string large = "[KTVR]\nXtimes=1\n" + std::string(core::kMaxProfileFileBytes, ';');
    std::ofstream(path, std::ios::binary) << large;
    // Filled beforehand, so that the check for empty shows the reader clears it when it refuses a
    // file.
    std::string bytes = "left over";
    EXPECT_EQ(core::ReadProfileBytes(path, &bytes), core::FileRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(core::ReadProfileValue(path, u"KTVR", u"Xtimes"));
    EXPECT_FALSE(core::WriteProfileValue(path, u"KTVR", u"Xtimes", u"2"));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), large);
    ::unlink(path.c_str());
    ::rmdir(pattern);
}

}  // namespace
