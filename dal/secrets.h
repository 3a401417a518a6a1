#pragma once

#include "dal/paramlist.h"

#include <QString>

namespace dal {

// The text with every occurrence of the secret replaced by "***", and nothing else changed: a
// message that merely mentions a password ("using password: YES") or a user name holding
// "password=" keeps every character. Drivers echo connection strings ("PWD={...}") and at times
// the bare value; a secret shorter than three characters is only replaced where it stands as the
// value of a password key, since blanking every "a" would garble the text.
QString maskSecret(QString text, const QString &secret);

// maskSecret for every password line of the connection's parameters.
QString scrubSecrets(QString message, const ParamList &params);

} // namespace dal
