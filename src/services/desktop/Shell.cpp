#include "services/desktop/Shell.h"

#include <QProcess>

namespace platform {
namespace {

class DesktopShell final : public ShellService {
public:
    int openDocument(const QString& document, const QString& workingFolder) override {
        // The document is xdg-open's one argument: a full path or a web
        // address, never read as an option.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {document}, workingFolder) ? kShellOpened
                                                                                              : kShellFileNotFound;
    }
    bool startProgram(const QString& path) override {
        if (path.isEmpty()) return false;
        return QProcess::startDetached(path, {}, QStringLiteral("/"));
    }
};

ShellService* g_shell = nullptr;

}  // namespace

ShellService& shell() {
    static DesktopShell real;
    return g_shell ? *g_shell : real;
}

void setShell(ShellService* service) { g_shell = service; }

}  // namespace platform
