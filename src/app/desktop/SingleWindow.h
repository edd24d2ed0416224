#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// One window per diary. The window listens on a local socket named after its diary and its user; a
// second start on the same diary asks it to come to the front and leaves, instead of opening the
// diary twice.
namespace SingleWindow {

// The socket of the window on the diary whose boxes live in `documentsDir`, for this user: in the
// user's runtime folder (else the temporary folder), named by a hash of the user and the folder's
// canonical path, so two diaries never share it and the name tells nothing of either.
QString socketPath(const QString &documentsDir);

// For a second start: asks the window listening at `path` to come to the front. True once that window
// has confirmed; false when none answers (it is still starting, or a command holds the diary) or the
// socket belongs to another user. Waits a few seconds at most, before any window of its own exists.
bool askToRaise(const QString &path);

// The running window's end: answers each "raise" by bringing the window to the front (shown,
// unminimised, raised and activated). Logs "raise received" (info of lcDesktop).
class Listener final : public QObject
{
public:
    // Listens at `path`. Only made while holding the diary's locks: a socket found there was left by a
    // run that ended without closing it (a crash) and is taken over. When listening fails, a warning
    // says why and the window works on without it.
    Listener(const QString &path, QObject *parent = nullptr);
    ~Listener() override;

    // The window to bring to the front; a request that came before it is carried out now.
    void setWindow(QWidget *window);

private:
    void serve();
    void bringToFront();

    QLocalServer *m_server;
    QPointer<QWidget> m_window;
    bool m_pending = false;
};

} // namespace SingleWindow
