#pragma once
// The start-up list of Windows kept in win.ini: the key "load" of section
// "windows" names the programs to start, separated by blanks. The win.ini
// that receives our entry is the first one a search of the drive finds.
#include "platform/StartupList.h"

namespace platform {

class WinIniStartupList : public StartupList {
public:
    // `startFolder` is where the search for win.ini begins.
    explicit WinIniStartupList(QString startFolder = QStringLiteral("c:\\"));

    // Sets WinIniPath from a search of the drive. When nothing is found it is
    // the bare name, which the profile service looks up in the Windows folder;
    // when the search fails it keeps the value it had.
    void locate() override;
    bool add(const QString& programPath) override;
    bool remove(const QString& programPath) override;

    // The win.ini that receives the entry; empty until a search has worked.
    QString WinIniPath;

private:
    QString startFolder_;
};

// The load list `value` with `programPath` appended after a blank, or as it
// was when it names the program already.
QString LoadListWith(const QString& value, const QString& programPath);
// The load list `value` without any mention of `programPath`, the other
// entries kept as they stood.
QString LoadListWithout(const QString& value, const QString& programPath);

}  // namespace platform
