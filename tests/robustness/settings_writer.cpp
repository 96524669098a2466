// Helper of kill_during_write.sh: writes the settings file in a loop, checks
// what a kill left of it, and does the start-up clean-up.
// Usage: settings_writer write|check|start FOLDER
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "services/settings/ProgramFolder.h"
#include "services/settings/Settings.h"

namespace {

// Two values of the stored password's form, written in turn.
QString hashNumber(int n) {
    // Each value is filled with a single letter: 0 gives 22 'A' and 43 'a', anything else 'B' and
    // 'b'. A cut value or a mix of the two therefore equals neither.
    return QStringLiteral("$argon2id$v=19$m=3072,t=24,p=1$") + QString(22, QLatin1Char(n ? 'B' : 'A')) +
           QLatin1Char('$') + QString(43, QLatin1Char(n ? 'b' : 'a'));
}

// Returns 0 for a whole or absent file, or 1 after printing what is wrong.
int check() {
    QFile f(settings::SettingsFilePath());
    if (!f.exists()) return 0;  // killed before the first write
    if (!f.open(QIODevice::ReadOnly)) {
        std::puts("unreadable");
        return 1;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    int sections = 0, times = 0, hashes = 0;
    for (const QByteArray& l : lines) {
        // A file ending in a newline gives an empty last piece after the split.
        if (l.isEmpty()) continue;
        if (l == "[KTVR]") ++sections;
        else if (l.startsWith("Xtimes=")) {
            bool number = false;
            // Skips the 7 characters of "Xtimes="; with nothing after them the conversion fails
            // and the line counts as torn.
            l.mid(7).toLongLong(&number);
            if (!number) return std::puts("torn Xtimes"), 1;
            ++times;
        } else if (l.startsWith("Xcryptpass=")) {
            const QString v = QString::fromLatin1(l.mid(11));
            if (v != hashNumber(0) && v != hashNumber(1)) return std::puts("torn Xcryptpass"), 1;
            ++hashes;
        } else {
            // A key cut before its '=', such as "Xcry", matches no prefix and ends up here.
            return std::printf("stray line: %s\n", l.constData()), 1;
        }
    }
    // Keys may be missing, since a kill can fall between the first write of Xtimes and that of
    // Xcryptpass, but the section must be there exactly once.
    if (sections != 1 || times > 1 || hashes > 1) return std::puts("sections or keys doubled"), 1;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    platform::setProgramFolder(QString::fromLocal8Bit(argv[2]));
    const QByteArray mode = argv[1];
    if (mode == "write") {
        // Runs until the process is killed; odd rounds store the 'B' value, even ones the 'A'
        // value.
        for (long long i = 1;; ++i) {
            settings::WriteSetting(settings::Xtimes, QString::number(i));
            settings::WriteSetting(settings::Xcryptpass, hashNumber(int(i % 2)));
        }
    }
    if (mode == "check") return check();
    if (mode == "start") {
        settings::RemoveStaleTemporaryCopies();
        const QStringList left =
            QDir(QString::fromLocal8Bit(argv[2])).entryList({QStringLiteral("ktvr.ini.*")}, QDir::Files | QDir::Hidden);
        return left.isEmpty() ? 0 : 1;
    }
    return 2;
}
