#pragma once

namespace pivrel {

// Starts every thread of Qt's global thread pool now and keeps them for the
// life of the process. Qt spreads the smooth scaling of a large picture over
// that pool; a pool thread started later, when the process is out of
// descriptors, cannot make its event loop's wake-up descriptor and GLib ends
// the process. Call once, on the user-interface thread, after the application
// object is made.
void KeepQtPoolThreads();

} // namespace pivrel
