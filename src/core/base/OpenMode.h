#pragma once

// How a store is opened. A read-only open takes no lock, repairs nothing and writes nothing, so it
// can read a diary while the running window holds it. Beside a window, the database is opened for
// writing as one more connection (SQLite's write-ahead log and busy timeout let the window and a
// command take turns), while the preference boxes are read as a read-only open reads them: no lock
// is taken and no box is written, so the window keeps its boxes.
enum class OpenMode { ReadWrite, ReadOnly, BesideWindow };
