#pragma once
// The secure store's first use is slow on Linux: its library loads, opens a bus connection of
// its own and negotiates a session, some tens of milliseconds in all. warmUpSecureStore() does
// that on a worker thread, started before the first frame, and holds the session's first read
// of the store (holdRestore) until it is done, or for a moment at most. Elsewhere it does
// nothing. Call once, on the UI thread, after the QApplication exists.
void warmUpSecureStore();
