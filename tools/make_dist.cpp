// Writes the files the program folder is installed with: ktvr.ini holding the
// initial password (as a salted hash) and the seconds allowed to type it,
// unless the folder has one already, and ok.wav, a short chime made here.
// Both are the same bytes at every build. Usage: make_dist FOLDER [INITIAL_PASSWORD]
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>

#include "core/StoredPassword.h"
#include "services/settings/ProgramFolder.h"
#include "services/settings/Password.h"
#include "services/settings/Settings.h"

namespace {

// The salt of the initial password's hash in the installed ktvr.ini: fixed,
// so that every build of the same source writes the same file (a fresh salt
// made each package differ). The initial password is public (the README and
// the password window's help name it) and is to be changed at once; the
// password a user sets is hashed with a fresh salt as always.
constexpr char kInitialPasswordSalt[] = "KTVR initial pwd";
static_assert(sizeof kInitialPasswordSalt - 1 == core::kHashSaltBytes);

void put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, int(v & 0xFFFF));
    put16(b, int(v >> 16));
}

// Two rising tones, 16-bit mono PCM, faded in and out.
QByteArray chime() {
    const int rate = 22050;
    QByteArray pcm;
    const double tones[] = {880.0, 1318.5};
    const int each = rate * 9 / 100;
    for (double f : tones) {
        for (int i = 0; i < each; ++i) {
            const double fade = std::min(1.0, std::min(i, each - i) / (rate * 0.01));
            put16(pcm, int(std::lround(12000 * fade * std::sin(2 * M_PI * f * i / rate))));
        }
    }
    QByteArray wav("RIFF");
    put32(wav, 36 + pcm.size());
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, 1);  // mono
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.append("data");
    put32(wav, pcm.size());
    return wav + pcm;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_dist FOLDER [INITIAL_PASSWORD]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString password = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("marigold");
    QDir().mkpath(folder);
    platform::setProgramFolder(folder);

    // A settings file already there holds a user's password and options:
    // it is kept as it is (only its time is brought up to date).
    QFile ini(settings::SettingsFilePath());
    if (ini.exists()) {
        if (!ini.open(QIODevice::ReadWrite) ||
            !ini.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime)) {
            std::fprintf(stderr, "make_dist: cannot touch %s\n", qPrintable(ini.fileName()));
            return 1;
        }
    } else {
        if (settings::CheckStorable(password) != settings::StoreResult::Stored) {
            std::fprintf(stderr, "make_dist: the initial password cannot be stored\n");
            return 1;
        }
        const QByteArray utf8 = password.toUtf8();
        const std::string hash = core::HashPasswordWithSalt(
            std::string_view(utf8.constData(), std::size_t(utf8.size())), kInitialPasswordSalt);
        if (hash.empty() || !settings::WriteSetting(settings::Xcryptpass, QString::fromStdString(hash)) ||
            !settings::WriteSetting(settings::Xtimepass, QStringLiteral("30"))) {
            std::fprintf(stderr, "make_dist: cannot write %s\n", qPrintable(ini.fileName()));
            return 1;
        }
    }
    QFile wav(QDir(folder).filePath(QStringLiteral("ok.wav")));
    if (!wav.open(QIODevice::WriteOnly) || wav.write(chime()) < 0) {
        std::fprintf(stderr, "make_dist: cannot write ok.wav\n");
        return 1;
    }
    return 0;
}
