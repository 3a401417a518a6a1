/*
 * Keeps the data set as a plain pointer, not as QObject parent.
 */
#include "adapters/tdsublist.h"

namespace adapters {

TDSubList::TDSubList(dal::DataSet *AOwner) : FOwner(AOwner) {}

} // namespace adapters
