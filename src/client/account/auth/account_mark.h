#pragma once

// Which account a stored subscription came from. The mark is a one-way
// digest of the account's e-mail address (trimmed, in lower case): it tells
// two accounts apart without keeping the address, the session or anything
// secret of the account. The session store keeps the signed-in account's mark
// (AuthService::accountMark); the account's import and updates put it on the
// profile that holds its subscription (Profile::owner).

#include <QString>

#include "models/profile.h"

namespace AccountMark {

// The mark of the account signed in with `email`.
[[nodiscard]] QString forEmail(const QString& email);

// The profile's subscription came from the account signed in now. A profile
// without a mark (stored by an older version, or one of the user's own) is
// no account's.
[[nodiscard]] bool ofSignedIn(const Profile& profile);

// The signed-in account may run the profile: a local file (no subscription
// of any account), or a subscription that came from that account. A
// subscription of another account, or one whose account is not known, waits
// until the signed-in account's own import has replaced it.
[[nodiscard]] bool runnable(const Profile& profile);

}  // namespace AccountMark
