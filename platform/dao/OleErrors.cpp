/*
 * Raises the automation error for a member called through an empty reference.
 */
#include "platform/dao/OleErrors.h"

namespace dao {

void RaiseEmptyReference() { throw EOleError(kEmptyReferenceMessage); }

}  // namespace dao
