#pragma once

// Why a write of the client's failed, in the current language, from what the
// system told (platform::writeFileAtomically). Used on the user-interface thread.

#include <QString>

#include "platform/atomic_file.h"

// The cause alone ("there is not enough space on the disk"), for a sentence of
// its own: the client's words for a full disk and for a write not allowed, the
// system's words for anything else.
[[nodiscard]] QString fileWriteCauseText(const platform::FileWriteResult& result);

// "<file> could not be written: <cause>"; `file` names the file as the user knows it.
[[nodiscard]] QString fileWriteFailureText(const QString& file, const platform::FileWriteResult& result);
