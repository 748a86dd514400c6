#include "common/process_setup.h"

namespace lumvik {

void prepareProcess() {}

}  // namespace lumvik
