#pragma once

// How a store is opened. A read-only open takes no lock, repairs nothing and writes nothing, so it
// can read a diary while the running window holds it.
enum class OpenMode { ReadWrite, ReadOnly };
