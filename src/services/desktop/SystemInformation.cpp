#include "services/desktop/SystemInformation.h"

#include <QStandardPaths>

namespace platform {
namespace {

// System information first (hardinfo, KDE's info centre), then the system
// monitors of GNOME and Xfce, which show the hardware and what runs.
const QStringList kSystemInformationPrograms = {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
                                                QStringLiteral("gnome-system-monitor"),
                                                QStringLiteral("xfce4-taskmanager")};

// Looked up at each question: a program installed meanwhile is found.
class DesktopSystemInformation final : public SystemInformationService {
public:
    QString programPath() override { return FindSystemInformationProgram(kSystemInformationPrograms); }
};

SystemInformationService* g_systemInformation = nullptr;

}  // namespace

QString FindSystemInformationProgram(const QStringList& candidates) {
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

SystemInformationService& systemInformation() {
    static DesktopSystemInformation real;
    return g_systemInformation ? *g_systemInformation : real;
}

void setSystemInformation(SystemInformationService* service) { g_systemInformation = service; }

}  // namespace platform
