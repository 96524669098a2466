/*
 * Wraps a core password record in a shared pointer to const and turns its problem into the text a
 * user sees. The record comes from the settings file, from a stored value alone, or from one read
 * earlier. report() speaks to someone about to set a password and stays silent when there is none
 * to find, while refusal() has a text for each problem because a lock was turned down. Storing
 * runs the other way: check, hash, set a damaged file aside, write.
 */
#include "services/settings/Password.h"

#include <QFile>

#include "core/Text.h"
#include "services/runtime/MessageBox.h"
#include "services/settings/CryptString.h"
#include "services/settings/Secrets.h"
#include "services/settings/Settings.h"

namespace settings {
namespace {

std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

const QString kSetAgain =
    QStringLiteral("The stored password cannot be read. To set a new one, leave the old password empty.");

}  // namespace

// Starts with a default core record rather than a null pointer, since form(), problem() and
// matches() dereference stored_ without testing it.
StoredPassword::StoredPassword() : stored_(std::make_shared<core::StoredPassword>()) {}

StoredPassword::StoredPassword(core::StoredPassword stored)
    : stored_(std::make_shared<core::StoredPassword>(std::move(stored))) {}

StoredPassword::Form StoredPassword::form() const {
    switch (stored_->form()) {
        case core::PasswordForm::None: return Form::None;
        case core::PasswordForm::Hash: return Form::Hash;
        case core::PasswordForm::Legacy: return Form::Legacy;
        case core::PasswordForm::Damaged: return Form::Damaged;
    }
    // Reached only by a value outside the cases above. Damaged is the cautious answer: None would
    // make isSet() false, as if the owner had chosen no password.
    return Form::Damaged;
}

StoredPassword StoredPassword::read(bool reportFailure) {
    StoredPassword p(core::ReadStoredPassword(NativePath(SettingsFilePath())));
    if (reportFailure) p.report();
    return p;
}

StoredPassword StoredPassword::fromStoredText(const QString& stored, bool reportFailure) {
    std::u16string value = stored.toStdU16String();
    StoredPassword p(core::StoredPassword::FromStoredValue(value));
    // Wipes the UTF-16 copy made here; the caller's own string still holds the stored value.
    core::Wipe(value);
    if (reportFailure) p.report();
    return p;
}

StoredPassword StoredPassword::fromKept(std::shared_ptr<const core::StoredPassword> kept) {
    StoredPassword p;
    // Shares the record with whoever kept it instead of copying it. A null pointer leaves p with
    // the default record from its constructor, so stored_ stays valid.
    if (kept) p.stored_ = std::move(kept);
    return p;
}

void StoredPassword::report() const {
    using core::PasswordProblem;
    switch (problem()) {
        case PasswordProblem::None:
        // No password in the file at all: there is nothing to tell the one
        // who is about to set one.
        case PasswordProblem::NoFile:
        case PasswordProblem::SectionMissing:
        case PasswordProblem::KeyMissing: return;
        case PasswordProblem::Unreadable:
            platform::Alert(QStringLiteral("KTVR cannot read its settings file (%1). Please make sure it is a file "
                                           "that you can read and write.")
                                .arg(SettingsFilePath()));
            return;
        case PasswordProblem::ValueDamaged: {
            // A value in the old encoding that does not decode shows the
            // decoding's own failure.
            QString ignored;
            const QString stored = QString::fromStdU16String(stored_->storedValue());
            // A value starting with "$argon2" is a hash, not the old encoding, so it skips the
            // decoding and gets the general message. For other values the trial call runs first,
            // and CryptString follows only after a failure, for the message it shows and not for
            // its result.
            if (!stored.startsWith(QStringLiteral("$argon2")) && !TryCryptString(stored, false, &ignored)) {
                CryptString(stored, false);
                return;
            }
            // After a decoding that worked, this text may be a password, so it is wiped before the
            // message box can keep the function waiting.
            WipeText(ignored);
            platform::Alert(kSetAgain);
            return;
        }
        case PasswordProblem::TooLarge:
        case PasswordProblem::NotText:
        case PasswordProblem::SectionRepeated:
        case PasswordProblem::KeyRepeated: platform::Alert(kSetAgain); return;
    }
}

QString StoredPassword::refusal() const {
    using core::PasswordProblem;
    const QString file = SettingsFilePath();
    switch (problem()) {
        case PasswordProblem::Unreadable:
            return QStringLiteral(
                       "KTVR cannot read its settings file (%1), so the system was not locked. Please "
                       "make sure it is a file that you can read and write.")
                .arg(file);
        case PasswordProblem::NoFile:
            return QStringLiteral(
                       "KTVR has no settings file (%1), so the system was not locked. Please set a "
                       "password (Commands, Password) and leave the old password empty.")
                .arg(file);
        case PasswordProblem::SectionMissing:
        case PasswordProblem::KeyMissing:
            return QStringLiteral(
                       "The settings file (%1) holds no password, so the system was not locked. Please "
                       "set a password (Commands, Password) and leave the old password empty.")
                .arg(file);
        // These share the general text after the switch. Neither this switch nor the one in
        // report() has a default, so a compiler that warns about unhandled enumerators points at
        // both when a problem is added.
        case PasswordProblem::None:
        case PasswordProblem::TooLarge:
        case PasswordProblem::NotText:
        case PasswordProblem::SectionRepeated:
        case PasswordProblem::KeyRepeated:
        case PasswordProblem::ValueDamaged: break;
    }
    return QStringLiteral(
               "The stored password cannot be read, so the system was not locked. Please set your "
               "password again (Commands, Password) and leave the old password empty. (Settings file: %1)")
        .arg(file);
}

bool StoredPassword::matches(const QString& typed) const { return PasswordMatches(*stored_, typed); }

bool PasswordMatches(const core::StoredPassword& stored, const QString& typed) {
    QByteArray text = typed.toUtf8();
    // The view points into the buffer of `text`, so the wipe has to wait until the comparison is
    // over. `typed` has its own buffer and remains the caller's to wipe.
    const bool match = core::PasswordMatches(stored, std::string_view(text.constData(), std::size_t(text.size())));
    WipeBytes(text);
    return match;
}

StoreResult CheckStorable(const QString& password) {
    // size() counts UTF-16 units, not visible characters: 127 emoji of two units each make 254 and
    // pass, 128 make 256 and are refused. An empty password passes both checks.
    if (password.size() > kMaxPasswordLength) return StoreResult::TooLong;
    for (QChar c : password)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_NotAssigned)
            return StoreResult::BadCharacter;
    return StoreResult::Stored;
}

QString HashPassword(const QString& password) {
    QByteArray text = password.toUtf8();
    const std::string hash = core::HashPassword(std::string_view(text.constData(), std::size_t(text.size())));
    WipeBytes(text);
    return QString::fromStdString(hash);
}

StoreResult StorePassword(const QString& password) {
    const StoreResult check = CheckStorable(password);
    // The check and the hash come before anything touches the disk, so a refused password leaves
    // the settings file as it was.
    if (check != StoreResult::Stored) return check;
    const QString hash = HashPassword(password);
    // An empty hash is taken as a failure; written out, it would replace the stored password with
    // an empty value.
    if (hash.isEmpty()) return StoreResult::WriteFailed;
    if (!core::SetAsideDamagedSettingsFile(NativePath(SettingsFilePath()))) return StoreResult::WriteFailed;
    return WriteSetting(Xcryptpass, hash) ? StoreResult::Stored : StoreResult::WriteFailed;
}

}  // namespace settings
