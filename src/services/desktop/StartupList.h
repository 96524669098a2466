#pragma once
// The list of programs the desktop session starts when the user logs in. The
// options window's Save puts the program in it or takes it out; nothing else
// in the list is touched.
#include <QString>

namespace platform {

class StartupList {
public:
    virtual ~StartupList() = default;
    // Finds where the list is kept. The options window does this each time it
    // is created; a list whose place is fixed has nothing to find.
    virtual void locate() {}
    // Makes the list name `programPath`. False when the change did not reach
    // the disk.
    virtual bool add(const QString& programPath) = 0;
    // Makes the list no longer name `programPath`, leaving every other entry
    // as it was. False when the change did not reach the disk.
    virtual bool remove(const QString& programPath) = 0;
};

// The freedesktop.org autostart folder: one desktop entry of our own,
// ktvr.desktop, in $XDG_CONFIG_HOME/autostart (~/.config/autostart when the
// variable is not set).
class XdgAutostart : public StartupList {
public:
    // An empty `configFolder` means the user's configuration folder, looked up
    // at each use.
    explicit XdgAutostart(QString configFolder = QString());
    QString entryPath() const;
    bool add(const QString& programPath) override;
    bool remove(const QString& programPath) override;

    // The text of the desktop entry that starts `programPath`.
    static QByteArray desktopEntry(const QString& programPath);

private:
    QString configFolder_;
};

// The list the program uses: the autostart folder on Linux.
StartupList& startupList();
void setStartupList(StartupList* list);  // tests; nullptr restores the real one

}  // namespace platform
