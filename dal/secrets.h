#pragma once

#include "dal/paramlist.h"

#include <QString>

namespace dal {

// Removes the connection's password from a message a driver produced: drivers echo connection
// strings ("PWD=...") and occasionally the value itself. Values shorter than three characters are
// only removed where they follow a password key, since blanking every "a" would garble the text.
QString scrubSecrets(QString message, const ParamList &params);

} // namespace dal
