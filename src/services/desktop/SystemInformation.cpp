#include "services/desktop/Registry.h"

#include <QStandardPaths>
#include <QStringList>

#include <cstring>

namespace platform {
namespace {

const QString kSysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");

// System information first (hardinfo, KDE's info centre), then the system
// monitors of GNOME and Xfce, which show the hardware and what runs.
const QStringList kSystemInformationPrograms = {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
                                                QStringLiteral("gnome-system-monitor"),
                                                QStringLiteral("xfce4-taskmanager")};

// One key ("…\MSINFO") with one value ("PATH"): the program found now.
class DesktopRegistry final : public RegistryService {
public:
    long RegOpenKeyEx(HKEY root, const QString& subKey, quint32, quint32, HKEY* key) override {
        *key = 0;
        if (root != HKEY_LOCAL_MACHINE || subKey.compare(kSysInfoKey, Qt::CaseInsensitive) != 0)
            return ERROR_FILE_NOT_FOUND;
        const QString program = FindSystemInformationProgram(kSystemInformationPrograms);
        if (program.isEmpty()) return ERROR_FILE_NOT_FOUND;
        path_ = program.toLocal8Bit() + '\0';
        *key = kOpenKey;
        return ERROR_SUCCESS;
    }
    long RegQueryValueEx(HKEY key, const QString& valueName, quint32* type, char* data, quint32* length) override {
        if (key != kOpenKey || valueName.compare(QStringLiteral("PATH"), Qt::CaseInsensitive) != 0)
            return ERROR_FILE_NOT_FOUND;
        *type = REG_SZ;
        const quint32 room = *length;
        *length = quint32(path_.size());
        if (quint32(path_.size()) > room) return ERROR_MORE_DATA;
        std::memcpy(data, path_.constData(), path_.size());
        return ERROR_SUCCESS;
    }
    long RegCloseKey(HKEY) override { return ERROR_SUCCESS; }

private:
    static constexpr HKEY kOpenKey = 1;
    QByteArray path_;
};

RegistryService* g_registry = nullptr;

}  // namespace

QString FindSystemInformationProgram(const QStringList& candidates) {
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

RegistryService& registry() {
    static DesktopRegistry real;
    return g_registry ? *g_registry : real;
}

void setRegistry(RegistryService* service) { g_registry = service; }

}  // namespace platform
