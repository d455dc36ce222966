#pragma once

#include "serial/com_port.h"

namespace velinta {

// A TMainThreadPost that queues the job on the Qt event loop of the application's main thread.
// Jobs posted while no QCoreApplication exists are dropped; a port whose deliveries are dropped
// this way simply receives nothing until it is destroyed.
TMainThreadPost QtMainThreadPost();

}  // namespace velinta
