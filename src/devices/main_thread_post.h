#pragma once

#include "serial/com_port.h"

namespace velinta {

// A TMainThreadPost that queues the job on the Qt event loop of the application's main thread;
// jobs run in the order they were posted, also inside modal loops. Jobs posted while no
// QCoreApplication exists are dropped: a port whose deliveries are dropped this way receives
// nothing until it is destroyed. Safe to call and to use from any thread.
//
// The job travels in an event of its own, published with a release operation that the receiver
// acquires before it reads the event, rather than in a Qt functor call: Qt's queue hands objects
// over with its own atomics, which ThreadSanitizer cannot see in an uninstrumented Qt, and that
// would bury real races of the hand-over under false reports.
TMainThreadPost QtMainThreadPost();

}  // namespace velinta
