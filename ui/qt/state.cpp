// The toolkit's one state (see state.h).
#include "ui/qt/state.h"

namespace tk {
State state;
}  // namespace tk
