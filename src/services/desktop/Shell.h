#pragma once
// Opening documents and starting programs, as the desktop does it: a file or
// a web address opens in the application the user's desktop associates with
// it (xdg-open), and a program starts on its own. Neither is waited for.
#include <QString>

namespace platform {

class ShellService {
public:
    virtual ~ShellService() = default;
    // Starts opening `document` (a full file path or a web address) with its
    // associated application, in `workingFolder`. Above 32 when the opening
    // was started; 32 or less when it could not be.
    virtual int openDocument(const QString& document, const QString& workingFolder) = 0;
    // Starts the program at `path` as a process of its own. False when it
    // could not be started.
    virtual bool startProgram(const QString& path) = 0;
};

ShellService& shell();
void setShell(ShellService* service);  // nullptr restores the real one

// Values the opening returns.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellFileNotFound = 2;

}  // namespace platform
