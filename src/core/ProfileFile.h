#pragma once
// Profile (INI) files, byte for byte: the settings file is kept in one, and
// the program, its entry and its lock keeper all read it through this code,
// so that they can never disagree on what it says.
//
// A file is lines of "[section]" headers and "key=value" entries. Names match
// without regard to letter case (SameName); names and values are trimmed of
// blanks. Lines end in LF, CR LF or CR alone. Files the program writes are
// 8-bit (the code page); a file another editor saved with a byte-order mark
// (UTF-8, UTF-16 LE or BE) is read in its own encoding and written back in
// it, mark included. A write replaces one key's line and keeps every other
// line as it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The largest profile file read at all. The program's own are a few hundred
// bytes; anything larger is damaged, and is never read further than this.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;

// The longest value the program reads, in UTF-16 units: a longer one is cut.
inline constexpr std::size_t kMaxValueUnits = 254;

enum class TextEncoding { CodePage, Utf8, Utf16LE, Utf16BE };

class ProfileFile {
public:
    ProfileFile() = default;
    // The file's whole contents.
    explicit ProfileFile(std::string_view fileBytes);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    // The file's bytes as they would be written.
    std::string bytes() const;
    TextEncoding encoding() const { return encoding_; }

    // Only what a text file holds: no NUL or other control character but tab,
    // the line ends, vertical tab and form feed, and well-formed text in the
    // file's encoding. Random bytes, a UTF-16 file without its mark and a
    // binary file are not.
    bool isText() const { return isText_; }

    // How many sections have this name.
    int sectionCount(std::u16string_view section) const;
    // How many `key` entries the first section of that name holds.
    int keyCount(std::u16string_view section, std::u16string_view key) const;
    // The first `key` of the first such section, trimmed; none when either
    // is missing. A later section of the same name is not looked at.
    std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;

    // Replaces the first `key` of the first such section and drops any later
    // one there; adds the key at the end of the section, or the section at
    // the end of the file, when missing. False, with nothing changed, for a
    // name or value that cannot stand on one line as itself (empty names, a
    // line end, '=' in a key).
    bool set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

private:
    // Lines are held as the code page's bytes, or as UTF-8 for any marked file.
    std::u16string decode(std::string_view piece) const;
    std::string encode(std::u16string_view text) const;
    // The name of a "[section]" line, or none for any other line.
    std::optional<std::u16string> sectionName(const std::string& line) const;
    // For a "key=value" line, the key; otherwise none.
    std::optional<std::u16string> keyName(const std::string& line) const;
    // The first line after the header of the first such section, or -1;
    // and one past that section's last line.
    int findSection(std::u16string_view section) const;
    int sectionEnd(int first) const;

    std::vector<std::string> lines_;
    std::string eol_ = "\n";
    bool endsWithEol_ = true;
    bool isText_ = true;
    TextEncoding encoding_ = TextEncoding::CodePage;
};

enum class FileRead {
    Read,
    Missing,     // nothing at that name (a link to nowhere is no file either: Unreadable)
    Unreadable,  // no right to read it, or a folder, a pipe, a device (never waited on)
    TooLarge,    // over kMaxProfileFileBytes
};

// Reads a regular file whole, links followed, at most kMaxProfileFileBytes.
// `bytes` is wiped first; on anything but Read it is left empty.
FileRead ReadProfileBytes(const std::string& path, std::string* bytes);

// Replaces the file as a whole: a temporary file in the same folder, flushed
// to disk, renamed over the old one. The new file keeps the old one's owner,
// group and mode; a new file is for its owner alone (0600). A failure at any
// point leaves the old file.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// One value of a profile file on disk: none when the file cannot be read (or
// is too large), or holds no such key.
std::optional<std::u16string> ReadProfileValue(const std::string& path, std::u16string_view section,
                                               std::u16string_view key);

// Writes or replaces one key, creating the file and the section as needed.
// False when the value did not reach the file: the old file is then as it was.
// A file that cannot be read, or is too large, is never written over.
bool WriteProfileValue(const std::string& path, std::u16string_view section, std::u16string_view key,
                       std::u16string_view value);

}  // namespace core
