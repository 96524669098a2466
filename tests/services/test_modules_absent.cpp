// Speech, sounds and the network without their modules: this test program
// lies in a folder with no modules beside it, as a program folder would
// whose modules were lost. Each service must act as it does without its
// device or engine: nothing heard, a failed fetch, and no crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "services/desktop/AudioOutput.h"
#include "services/runtime/Background.h"
#include "services/desktop/Sound.h"
#include "services/desktop/Speech.h"
#include "services/network/UrlFetch.h"
#include "services/modules/ModuleAbi.h"
#include "services/modules/ModuleLoader.h"
#include "services/modules/NetModule.h"

namespace {

using namespace services::modules;

// Waits until the worker has run every job queued before this call.
bool WorkerDone() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> waited = done->get_future();
    platform::runInBackground([done] { done->set_value(); });
    return waited.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(ModulesAbsent, NoneLiesBesideThisTestProgram) {
    for (const char* file : {SpeechModule::kFile, SoundModule::kFile, NetModule::kFile})
        ASSERT_FALSE(QFile::exists(QString::fromStdString(ModuleFolder()) + QLatin1Char('/') + QLatin1String(file)))
            << file;
}

TEST(ModulesAbsent, SpeechRendersNothingAndSpeakingReturns) {
    int rate = -7;
    EXPECT_TRUE(platform::renderSpeech(QStringLiteral("Password Accepted."), &rate).empty());
    EXPECT_EQ(rate, -7);  // untouched: there is no engine to give one
    platform::speech().speak(QStringLiteral("Password Accepted."));
    EXPECT_TRUE(WorkerDone());
}

TEST(ModulesAbsent, SoundsAreSilentWithNoOutput) {
    platform::QuietSoundLibraries();
    EXPECT_FALSE(platform::AudioOutputAvailable());
    const short samples[64] = {};
    EXPECT_FALSE(platform::PlaySamples(samples, 64, 22050));
    QTemporaryDir dir;
    QFile wav(dir.filePath(QStringLiteral("ok.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    platform::sound().playFileAsync(wav.fileName());
    platform::sound().playFileAsync(dir.filePath(QStringLiteral("missing.wav")));
    EXPECT_TRUE(WorkerDone());
}

TEST(ModulesAbsent, FetchFailsNamingTheMissingModule) {
    // The address would be refused anyway over https only; the rules allow
    // it, so the failure is the module's absence, not the address.
    platform::NetworkFetch fetch{platform::FetchRules{{QStringLiteral("http")}, 2000, 4096, 5}};
    const platform::FetchResult result = fetch.fetch(QUrl(QStringLiteral("http://127.0.0.1:9/ktvr.txt")));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_TRUE(result.error.contains(QLatin1String(NetModule::kFile))) << result.error.toStdString();
    EXPECT_FALSE(platform::urlFetch().fetch(QUrl(QStringLiteral("https://ktvr.example.org/x"))).ok);
}

// A module file that is there but cannot serve counts as missing.
struct BrokenCase {
    const char* name;
    const char* copiedModule;  // a built module copied into the fixture, or null
    const char* contents;      // else the file's bytes, or null for no file
    const char* entry;
    int version;
};

class BrokenModule : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModule, IsNotLoaded) {
    const BrokenCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ktvr-module.so"));
    if (c.copiedModule)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KTVR_MODULES_DIR "/") + QLatin1String(c.copiedModule), path));
    else if (c.contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
    }
    EXPECT_EQ(LoadModuleFile(path.toStdString(), c.entry, c.version), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenModule,
    ::testing::Values(BrokenCase{"NoFile", nullptr, nullptr, SpeechModule::kEntry, SpeechModule::kVersion},
                      BrokenCase{"NotALibrary", nullptr,
                                 "\x7f"
                                 "ELF but not one",
                                 SpeechModule::kEntry, SpeechModule::kVersion},
                      BrokenCase{"EmptyFile", nullptr, "", SoundModule::kEntry, SoundModule::kVersion},
                      // Another module under this one's name: no such entry.
                      BrokenCase{"OtherModule", SpeechModule::kFile, nullptr, NetModule::kEntry, NetModule::kVersion},
                      // A module of another build of the program.
                      BrokenCase{"OtherVersion", SpeechModule::kFile, nullptr, SpeechModule::kEntry,
                                 SpeechModule::kVersion + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFile, TheBuiltModulesLoadByTheirFullPathOnly) {
    const std::string dir = KTVR_MODULES_DIR;
    EXPECT_NE(LoadModuleFile(dir + "/" + SpeechModule::kFile, SpeechModule::kEntry, SpeechModule::kVersion), nullptr);
    EXPECT_NE(LoadModuleFile(dir + "/" + NetModule::kFile, NetModule::kEntry, NetModule::kVersion), nullptr);
    // A bare name would search the library path: never taken.
    EXPECT_EQ(LoadModuleFile(SpeechModule::kFile, SpeechModule::kEntry, SpeechModule::kVersion), nullptr);
}

}  // namespace
