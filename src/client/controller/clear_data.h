#pragma once

// "Clear Data" of the developer page: everything the client keeps for the user
// goes, and the client ends as a new installation would stand. The preference
// store is emptied (settings and the account's keys alike) and the settings in
// memory become a new installation's (the controller's handleClear); the kernel
// is set up with them at once, through the one set-up queue, so that no set-up
// of the former profile writes config.yaml or reads a profile file afterwards;
// then the profile files and their provider folders are deleted, inside the
// home directory only, and the account's login held in memory is forgotten,
// which takes the window back to the account gate's sign-in page. A running
// proxy is stopped first (the system proxy cleared with it), and the notices
// about the proxy go. A link in the home directory is removed, never
// followed: what it leads to stays, and the user is told where.
// config.yaml then holds what the new settings write; when the kernel did not
// take that set-up, config.yaml is deleted instead.
//
// A store that cannot be emptied (a full disk) changes nothing else and is told.

#include <qcoro/qcorotask.h>

class AppController;

// Never fails: a file that cannot be deleted is logged and told, with why, in
// a notice that stays until the user closes it.
QCoro::Task<> clearAllData(AppController& controller);
