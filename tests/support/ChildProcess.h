#pragma once

#include <QString>

#include <functional>

// Work run in a second process, for the locks that only another process meets.
namespace ChildProcess {

// Runs `body` in a forked child whose exit status is what `body` returns (3 when it throws);
// the test fails unless that status is 0.
void verifyExitsZero(const std::function<int()> &body);
// For use inside the child: 0 when `open` fails with the BoxError of a lock held by another running
// copy, naming `lockPath`; 1 when it opens, 2 on another BoxError, 3 on any other failure.
int lockRefusal(const std::function<void()> &open, const QString &lockPath);

} // namespace ChildProcess
