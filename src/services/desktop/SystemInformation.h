#pragma once
// Where the desktop's system information program is, for the About box's
// "System Info..." button: the first of the programs that show the hardware
// and what runs (hardinfo, KDE's info centre, the system monitors of GNOME and
// Xfce) found on the PATH.
#include <QString>
#include <QStringList>

namespace platform {

class SystemInformationService {
public:
    virtual ~SystemInformationService() = default;
    // The program's full file name, or empty when the desktop has none.
    virtual QString programPath() = 0;
};

SystemInformationService& systemInformation();
void setSystemInformation(SystemInformationService* service);  // nullptr restores the real one

// The first of `candidates` found on the PATH, as a full file name, or empty.
QString FindSystemInformationProgram(const QStringList& candidates);

}  // namespace platform
