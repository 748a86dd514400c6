#pragma once

// "Clear Data" of the developer page: everything the client keeps for the user
// goes. The preference store is emptied (settings and the account's keys alike)
// and the settings in memory become a new installation's (the controller's
// handleClear); the profile files, their provider folders and config.yaml are
// deleted, inside the home directory only; and the account's login held in
// memory is forgotten.

#include <qcoro/qcorotask.h>

class AppController;

// Never fails: a file that cannot be deleted is logged.
QCoro::Task<> clearAllData(AppController& controller);
