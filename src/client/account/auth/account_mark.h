#pragma once

// Which account a stored subscription came from. The mark is a one-way
// digest of the account's e-mail address (trimmed, in lower case): it tells
// two accounts apart without keeping the address, the session or anything
// secret of the account. A session whose account no answer names (one an
// older version stored, against a panel that leaves the e-mail out) is
// marked by a digest of the session itself instead. The session store keeps
// the signed-in account's mark (AuthService::accountMark); the account's
// import and updates put it on the profile that holds its subscription
// (Profile::owner).

#include <QString>

#include "models/profile.h"

namespace AccountMark {

// The mark of the account signed in with `email`.
[[nodiscard]] QString forEmail(const QString& email);

// The mark of the account that holds `session` (its auth data), for a session
// whose e-mail is not known: a digest of the session, never equal to an
// e-mail's mark, from which the session cannot be read back.
[[nodiscard]] QString forSession(const QString& session);

// The profile's subscription came from the account signed in now. A profile
// without a mark (one of the user's own, or one an older version stored) is
// no account's.
[[nodiscard]] bool ofSignedIn(const Profile& profile);

// The profile may run: any profile but the subscription of an account that
// is not the one signed in now (nobody signed in included), which waits until
// that account signs in or the signed-in account's own import has replaced
// it. A profile without a mark is the user's own (a local file, one added
// from an address, one an older version stored) and runs signed in or not.
[[nodiscard]] bool runnable(const Profile& profile);

}  // namespace AccountMark
