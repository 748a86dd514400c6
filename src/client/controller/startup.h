#pragma once

// What the start-up does to the application state before the first frame.

#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/preferences.h"
#include "controller/ui_ports.h"
#include "models/brightness.h"
#include "state/global_state.h"

struct AppStateStart {
  int windowsMajorVersion = 0;
  Brightness brightness = Brightness::light;
  // The expected kernel digest built into the client.
  QString coreSha256;
  QString version;
  // The system's accent colour and palette.
  SystemColorSource colors = SystemColorSource::platform();
};

// Fills GlobalState (the initial runtime state, the system's colours, the stored settings through
// `preferences().loadConfig()`), loads the messages of the stored language,
// connects the state sources and installs the HTTP override. The result tells the caller what it must tell the user
// (unreadable settings kept in a backup, an unavailable store).
Preferences::ConfigLoad initAppState(const AppStateStart& start);

// The sources the common services read the state through: the client's log
// lines reach the log cell (once a controller exists), the user agent and the
// kernel digest come from GlobalState, and the client's HTTP follows the
// proxy's running state and mixed port.
void connectStateSources();

// Whether the start-up clean-up of profile files (those no profile of the
// settings names) may run: only when the settings were read from the store as
// stored, and while no backup of unreadable settings or of a damaged store lies
// beside it. Defaults in place of unreadable settings name no profile, and the
// profiles a backup names are not known: then nothing is deleted.
[[nodiscard]] bool storeCleanUpAllowed(const Preferences::ConfigLoad& load, const QStringList& backupFiles);

// Clearing data: the settings of a new installation, through the cells, so
// that every watcher sees them and no cell keeps an old record.
void resetAppSettings();

// The client's own folders that its writes put files in: the home directory,
// the profiles folder, the provider folders and the check files' folder.
[[nodiscard]] QStringList interruptedWriteFolders();

// Removes, from `folders` inside `root`, the temporary files that writes
// interrupted by a killed process left there (only the write's own temporary
// names), and from the check files' folder the check files a killed check left
// (only their exact names): only in real folders, never behind a link
// (platform::removeOwnFiles). The removed paths.
QStringList removeOwnLeftovers(const QString& root, const QStringList& folders);

// Removes what writes and checks interrupted by a killed process left in the
// client's own folders (removeOwnLeftovers); the removed paths. Run once the
// single-instance lock is held and before anything writes: a write under way
// has such a file too. A few folder listings: it runs in place. `moreFolders`
// are further folders of the client's own (the icon cache, which this layer
// does not know), each listed alone.
QStringList cleanUpInterruptedWrites(const QStringList& moreFolders = {});

// The window's single-instance lock, taken before anything else starts
// (Window::claimInstance). None when this start goes on; otherwise the code it
// ends with, once what it must tell (a client without a window runs, the lock
// file cannot be opened) was shown in `dialogs`' failure box.
[[nodiscard]] QCoro::Task<std::optional<int>> claimWindowInstance(DialogPort& dialogs);
